#pragma once

// The bytes of a result file on their way to a reader: from a file, standard input or memory,
// decompressed as their first bytes say, with the offsets that an error message names.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tamrisk {

// Where the bytes come from.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Up to `size` bytes into `buffer`: how many, 0 at the end. False, with the reason, when
    // reading failed.
    virtual bool Read(char* buffer, std::size_t size, std::size_t* got, std::string* why) = 0;
    // Whether the bytes are a regular file's: reading ahead on another thread then costs no wait
    // that a cancel could not end (a pipe may hold a read as long as its writer likes).
    virtual bool IsRegularFile() const { return false; }
};

// A file, or standard input for "-". Not opened until the first read.
class FileSource : public ByteSource {
  public:
    explicit FileSource(std::string path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    bool Read(char* buffer, std::size_t size, std::size_t* got, std::string* why) override;
    bool IsRegularFile() const override { return m_regular; }

  private:
    std::string m_path;
    int m_fd = -1;
    bool m_opened = false;
    bool m_regular = false;
};

// Bytes held by the caller, who keeps them alive while they are read.
class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    bool Read(char* buffer, std::size_t size, std::size_t* got, std::string* why) override;

  private:
    std::string_view m_bytes;
};

// Why a read stopped: at which byte, and what was wrong there. `inContent` says the offset
// counts the decompressed content rather than the file's own bytes.
struct InputFault {
    std::uint64_t offset = 0;
    bool inContent = false;
    std::string reason;
};

// Thrown by the readers' steps; each reader catches it at its interface.
struct InputFaultError {
    InputFault fault;
};

// "NAME: byte N: reason" (or "byte N of the decompressed content").
std::string DescribeFault(const std::string& name, const InputFault& fault);

// The raw bytes of a source with look-ahead, as a reader of file headers needs them.
class RawInput {
  public:
    explicit RawInput(ByteSource& source);

    // At least `n` bytes from the current position unless the source ends first; all that are
    // buffered, which may be fewer at the end.
    std::string_view Peek(std::size_t n);
    void Consume(std::size_t n);
    // The buffered bytes, reading more when none are; empty at the end.
    std::string_view Available();
    // The file offset of the current position.
    std::uint64_t Offset() const { return m_offset; }

  private:
    bool Fill();

    ByteSource& m_source;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::uint64_t m_offset = 0;
    bool m_ended = false;
};

// How a content is stored in its file.
enum class Compression { kNone, kGzip, kZstd };

// The compression that the file's first bytes announce: gzip's and zstd's magic numbers, else
// none.
Compression SniffCompression(std::string_view head);

// A content, piece by piece.
class ContentPieces {
  public:
    virtual ~ContentPieces() = default;
    // The next piece; empty at the content's end (which only comes once a compressed stream is
    // complete and checked). A piece stays valid until the next call. Faults throw
    // InputFaultError.
    virtual std::string_view Next() = 0;
    // Whether the content was compressed: its offsets then are not the file's.
    virtual bool Compressed() const = 0;
};

// The decompressed content of a raw input, piece by piece. Errors (a damaged or cut-off stream,
// a wrong check value, bytes after the end) throw InputFaultError with the file offset.
class ContentStream : public ContentPieces {
  public:
    struct Limits {
        // Largest zstd window accepted, as a power of two: a frame may not ask for more memory.
        int zstdWindowLog = 27;
        // Every zstd frame must carry a checksum of its content.
        bool requireChecksum = false;
        // Only one compressed stream (one gzip member, one zstd frame), nothing after it.
        bool single = false;
    };
    ContentStream(RawInput& raw, Compression compression, const Limits& limits);
    ~ContentStream() override;
    ContentStream(const ContentStream&) = delete;
    ContentStream& operator=(const ContentStream&) = delete;

    std::string_view Next() override;
    bool Compressed() const override { return m_compression != Compression::kNone; }
    // Bytes of the file read so far.
    std::uint64_t RawOffset() const { return m_raw.Offset(); }
    Compression Kind() const { return m_compression; }

  private:
    struct Codec;
    std::string_view NextPlain();
    std::string_view NextCompressed();
    // The checks at the start of each zstd frame or gzip member.
    void BeginFrame();
    // Decompresses what the raw input holds; returns the bytes made.
    std::size_t DecodeZstd();
    std::size_t DecodeGzip();
    [[noreturn]] void Fail(const std::string& reason) const;

    RawInput& m_raw;
    Compression m_compression;
    Limits m_limits;
    std::unique_ptr<Codec> m_codec;
    std::vector<char> m_out;
    bool m_ended = false;
};

// Another content's pieces, read on a thread of its own a few mebibytes ahead of the reader, so
// that reading the file and decompressing it keep pace with the parsing instead of taking turns
// with it. A fault of the content reaches the reader at the piece where it arose.
class ReadAhead : public ContentPieces {
  public:
    explicit ReadAhead(ContentPieces& inner);
    ~ReadAhead() override;  // stops the thread and waits for it
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    std::string_view Next() override;
    bool Compressed() const override { return m_inner.Compressed(); }

  private:
    void Run();

    ContentPieces& m_inner;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_ready;
    std::string m_current;
    std::string m_spare;  // a chunk the reader is done with, for the next one
    std::exception_ptr m_fault;
    bool m_ended = false;
    bool m_stop = false;
    std::thread m_thread;
};

// A stream's pieces as a reader takes them: read ahead when the source is a regular file.
class ContentFeed {
  public:
    ContentFeed(ContentStream& stream, const ByteSource& source) : m_stream(stream) {
        if (source.IsRegularFile()) {
            m_ahead.emplace(stream);
        }
    }
    ContentPieces& Pieces() { return m_ahead ? static_cast<ContentPieces&>(*m_ahead) : m_stream; }

  private:
    ContentStream& m_stream;
    std::optional<ReadAhead> m_ahead;
};

// Runs a reader's `read()` and turns what stops it (a fault of the input, a lack of memory) into
// `fault`. True when it read everything.
template <typename Read>
bool CatchInputFaults(Read&& read, InputFault* fault) {
    try {
        read();
        return true;
    } catch (const InputFaultError& e) {
        *fault = e.fault;
    } catch (const std::bad_alloc&) {
        *fault = {0, false, "not enough memory to read it"};
    } catch (const std::length_error&) {
        *fault = {0, false, "too large to read"};
    }
    return false;
}

// Reads a content forward and hands out whole spans of it, so that a reader can take a field
// that crosses the pieces the decompressor gives. Offsets count the content.
class ContentReader {
  public:
    explicit ContentReader(ContentPieces& stream) : m_stream(stream) {}

    // The next `n` bytes, consumed; throws with `what` when the content ends first. A span stays
    // valid until the next call.
    std::string_view Take(std::size_t n, const char* what);
    // Whether any content is left.
    bool AtEnd();
    std::uint64_t Offset() const { return m_offset; }
    [[noreturn]] void Fail(const std::string& reason) const;
    [[noreturn]] void FailAt(std::uint64_t offset, const std::string& reason) const;

  private:
    bool Fill(std::size_t n);

    ContentPieces& m_stream;
    std::string m_buffer;
    std::size_t m_begin = 0;
    std::uint64_t m_offset = 0;
};

}  // namespace tamrisk
