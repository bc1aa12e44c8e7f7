/*
 * Turns the bytes of a file or of memory into decompressed content, in layers that pull from one
 * another. A ByteSource fills RawInput's buffer, ContentStream decodes pieces out of that buffer,
 * and ContentReader joins pieces into spans of the length asked for; ReadAhead runs a producer of
 * pieces on a thread of its own. An empty piece means the end, so no layer may return one earlier.
 * Sources report failure by returning false, while the layers above throw InputFaultError with the
 * byte offset. Views point into the layers' buffers and last only until a later call refills them.
 */
#include "document/ResultInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tamrisk {

namespace {

// Starting size of the raw buffer, which can grow, and fixed size of the gzip output buffer, which
// bounds a piece.
constexpr std::size_t kRawChunk = 256 * 1024;
constexpr unsigned char kGzipMagic[] = {0x1f, 0x8b};
constexpr unsigned char kZstdMagic[] = {0x28, 0xb5, 0x2f, 0xfd};

bool StartsWith(std::string_view head, const unsigned char* magic, std::size_t size) {
    return head.size() >= size && std::memcmp(head.data(), magic, size) == 0;
}

}  // namespace

FileSource::FileSource(std::string path) : m_path(std::move(path)) {}

FileSource::~FileSource() {
    // Descriptors 0 to 2 are the standard streams, so having read "-" does not close standard
    // input for the process.
    if (m_fd > STDERR_FILENO) {
        close(m_fd);
    }
}

// The file is opened at the first read, so a failure to open reaches the caller through `why` like
// any read error.
bool FileSource::Read(char* buffer, std::size_t size, std::size_t* got, std::string* why) {
    if (!m_opened) {
        // Set before the attempt, so that a failed open is not repeated: later calls end at the
        // check of m_fd below.
        m_opened = true;
        m_fd = m_path == "-" ? STDIN_FILENO : open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            *why = std::strerror(errno);
            return false;
        }
        struct stat st;
        // Opening a folder read-only succeeds on POSIX systems, so it has to be recognised here to
        // get a clear reason.
        if (fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            *why = "is a folder";
            return false;
        }
        m_regular = fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode);
    }
    if (m_fd < 0) {
        *why = "cannot be read";
        return false;
    }
    for (;;) {
        ssize_t n = read(m_fd, buffer, size);
        if (n >= 0) {
            *got = static_cast<std::size_t>(n);
            return true;
        }
        // EINTR means a signal came before any byte was read; nothing is lost by reading again.
        if (errno != EINTR) {
            *why = std::strerror(errno);
            return false;
        }
    }
}

// The view shrinks by what was copied, so once it is empty a call gives 0 bytes, which callers
// take as the end.
bool MemorySource::Read(char* buffer, std::size_t size, std::size_t* got, std::string*) {
    const std::size_t n = std::min(size, m_bytes.size());
    std::memcpy(buffer, m_bytes.data(), n);
    m_bytes.remove_prefix(n);
    *got = n;
    return true;
}

// Offset 120 in the content of "a.json" with the reason "bad" gives "a.json: byte 120 of the
// decompressed content: bad".
std::string DescribeFault(const std::string& name, const InputFault& fault) {
    std::string text = name + ": byte " + std::to_string(fault.offset);
    if (fault.inContent) {
        text += " of the decompressed content";
    }
    return text + ": " + fault.reason;
}

RawInput::RawInput(ByteSource& source) : m_source(source), m_buffer(kRawChunk) {}

// Adds the bytes of one read behind the unread ones. Moving or growing the buffer invalidates the
// views given out before.
bool RawInput::Fill() {
    if (m_ended) {
        return false;
    }
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    // A full buffer must grow, here from 262144 to 524288 bytes the first time: a read of size
    // zero would give 0 bytes and pass for the end.
    if (m_end == m_buffer.size()) {
        m_buffer.resize(m_buffer.size() * 2);
    }
    std::size_t got = 0;
    std::string why;
    if (!m_source.Read(m_buffer.data() + m_end, m_buffer.size() - m_end, &got, &why)) {
        // m_offset counts consumed bytes, so the unread ones are added: 100 consumed and 20
        // waiting put the fault at byte 120.
        throw InputFaultError{{m_offset + (m_end - m_begin), false, "cannot be read: " + why}};
    }
    if (got == 0) {
        m_ended = true;
        return false;
    }
    m_end += got;
    return true;
}

// At the end of the source the view is shorter than n, so callers have to check its size.
std::string_view RawInput::Peek(std::size_t n) {
    while (m_end - m_begin < n && Fill()) {
    }
    return {m_buffer.data() + m_begin, std::min(n, m_end - m_begin)};
}

// Moves the positions only, so a view of these bytes stays readable until the next Fill. n must
// not exceed what the last view held, as nothing checks it here.
void RawInput::Consume(std::size_t n) {
    m_begin += n;
    m_offset += n;
}

// Reads only when nothing is left over, so an empty result means the source has ended.
std::string_view RawInput::Available() {
    if (m_begin == m_end) {
        Fill();
    }
    return {m_buffer.data() + m_begin, m_end - m_begin};
}

Compression SniffCompression(std::string_view head) {
    if (StartsWith(head, kZstdMagic, sizeof kZstdMagic)) {
        return Compression::kZstd;
    }
    if (StartsWith(head, kGzipMagic, sizeof kGzipMagic)) {
        return Compression::kGzip;
    }
    return Compression::kNone;
}

// The decoder state of one stream. `frames` counts completed frames or members, which tells a
// proper end from a file without content; gzipOpen is set only after inflateInit2 succeeded, so
// inflateEnd never meets an unprepared state.
struct ContentStream::Codec {
    ZSTD_DCtx* zstd = nullptr;
    z_stream gzip{};
    bool gzipOpen = false;
    bool inFrame = false;  // a zstd frame or gzip member begun and not yet complete
    int frames = 0;

    ~Codec() {
        if (zstd) {
            ZSTD_freeDCtx(zstd);
        }
        if (gzipOpen) {
            inflateEnd(&gzip);
        }
    }
};

ContentStream::ContentStream(RawInput& raw, Compression compression, const Limits& limits)
    : m_raw(raw), m_compression(compression), m_limits(limits), m_codec(std::make_unique<Codec>()) {
    if (compression == Compression::kZstd) {
        m_codec->zstd = ZSTD_createDCtx();
        if (!m_codec->zstd) {
            throw std::bad_alloc();
        }
        // A frame that needs a larger window is refused by the decoder, which bounds the memory a
        // file can make it allocate.
        ZSTD_DCtx_setParameter(m_codec->zstd, ZSTD_d_windowLogMax, limits.zstdWindowLog);
        m_out.resize(ZSTD_DStreamOutSize());
    } else if (compression == Compression::kGzip) {
        // 16 + 15: a gzip wrapper around a deflate stream of any window.
        if (inflateInit2(&m_codec->gzip, 16 + 15) != Z_OK) {
            throw std::bad_alloc();
        }
        m_codec->gzipOpen = true;
        m_out.resize(kRawChunk);
    }
}

ContentStream::~ContentStream() = default;

// The offset is in the file as stored, not in the decompressed content, hence `false`.
void ContentStream::Fail(const std::string& reason) const {
    throw InputFaultError{{m_raw.Offset(), false, reason}};
}

std::string_view ContentStream::Next() {
    if (m_ended) {
        return {};
    }
    std::string_view piece;
    switch (m_compression) {
        case Compression::kNone:
            piece = NextPlain();
            break;
        case Compression::kGzip:
        case Compression::kZstd:
            piece = NextCompressed();
            break;
    }
    m_ended = piece.empty();
    return piece;
}

std::string_view ContentStream::NextPlain() {
    // The raw buffer's own bytes: they stay where they are until the next read of the raw input,
    // which only the next call makes.
    std::string_view bytes = m_raw.Available();
    m_raw.Consume(bytes.size());
    return bytes;
}

// Decodes until there is output. A call may use up input, such as a header, and produce nothing;
// returning then would look like the end.
std::string_view ContentStream::NextCompressed() {
    Codec& c = *m_codec;
    for (;;) {
        // The input may end only between frames, and after at least one.
        if (m_raw.Available().empty()) {
            if (c.inFrame) {
                Fail("the file ends early: its compressed content is cut off");
            }
            if (c.frames == 0) {
                Fail("no compressed content");
            }
            return {};
        }
        if (!c.inFrame) {
            BeginFrame();
            c.inFrame = true;
        }
        const std::size_t produced =
            m_compression == Compression::kZstd ? DecodeZstd() : DecodeGzip();
        if (produced > 0) {
            return {m_out.data(), produced};
        }
    }
}

void ContentStream::BeginFrame() {
    Codec& c = *m_codec;
    if (m_compression == Compression::kGzip) {
        if (c.frames > 0) {
            // Another member may follow, as gzip writes concatenated files; nothing else.
            if (m_limits.single || SniffCompression(m_raw.Peek(2)) != Compression::kGzip) {
                Fail("bytes after the end of the compressed content");
            }
            // After a member's end inflate stays finished until reset. The zstd context needs no
            // such step, as it begins the next frame by itself.
            inflateReset(&c.gzip);
        }
        return;
    }
    if (c.frames > 0 && m_limits.single) {
        Fail("bytes after the end of the compressed content");
    }
    if (m_limits.requireChecksum) {
        // The frame header descriptor follows the magic number; bit 2 is the checksum.
        std::string_view head = m_raw.Peek(5);
        if (head.size() < 5) {
            Fail("the file ends early: its compressed content is cut off");
        }
        if (!StartsWith(head, kZstdMagic, sizeof kZstdMagic)) {
            Fail("not zstd-compressed content");
        }
        // A descriptor of 0x24 passes, 0x20 is refused. The check runs for each frame, as
        // BeginFrame does.
        if ((static_cast<unsigned char>(head[4]) & 0x04) == 0) {
            Fail("the compressed content carries no checksum");
        }
    }
}

std::size_t ContentStream::DecodeZstd() {
    Codec& c = *m_codec;
    const std::string_view in = m_raw.Available();
    ZSTD_inBuffer input{in.data(), in.size(), 0};
    ZSTD_outBuffer output{m_out.data(), m_out.size(), 0};
    const std::size_t ret = ZSTD_decompressStream(c.zstd, &output, &input);
    // Consumed before the error check, so that a fault's offset includes what the decoder took in
    // this call.
    m_raw.Consume(input.pos);
    if (ZSTD_isError(ret)) {
        if (ZSTD_getErrorCode(ret) == ZSTD_error_checksum_wrong) {
            Fail("wrong checksum: the file is damaged");
        }
        Fail(std::string("damaged compressed content (") + ZSTD_getErrorName(ret) + ")");
    }
    // 0 means the frame is decoded and all its output handed over; other values that are no error
    // only hint at how much input to give next.
    if (ret == 0) {
        c.inFrame = false;
        ++c.frames;
    }
    return output.pos;
}

std::size_t ContentStream::DecodeGzip() {
    Codec& c = *m_codec;
    const std::string_view in = m_raw.Available();
    c.gzip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    // zlib counts in 32 bits, so a call is offered at most 1 GiB; the rest stays in the raw buffer
    // for the next one.
    c.gzip.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), 1u << 30));
    c.gzip.next_out = reinterpret_cast<Bytef*>(m_out.data());
    c.gzip.avail_out = static_cast<uInt>(m_out.size());
    const int ret = inflate(&c.gzip, Z_NO_FLUSH);
    // next_in shows how far inflate got. Bytes behind a member's end stay unread, for BeginFrame
    // to examine.
    m_raw.Consume(
        static_cast<std::size_t>(reinterpret_cast<const char*>(c.gzip.next_in) - in.data()));
    if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT) {
        Fail(std::string("damaged compressed content (") + (c.gzip.msg ? c.gzip.msg : "gzip") +
             ")");
    }
    if (ret == Z_MEM_ERROR) {
        throw std::bad_alloc();
    }
    if (ret == Z_STREAM_END) {
        c.inFrame = false;
        ++c.frames;
    }
    return m_out.size() - c.gzip.avail_out;
}

// `inner` belongs to the thread from here on: it must outlive this object and must not be called
// from elsewhere meanwhile.
ReadAhead::ReadAhead(ContentPieces& inner) : m_inner(inner), m_thread([this] { Run(); }) {}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(m_mutex);
        // Changed under the lock, so the thread cannot miss the wake-up between testing its
        // condition and going to sleep.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void ReadAhead::Run() {
    // Pieces are gathered into chunks of about 512 KiB; at most two wait for the reader, so that
    // reading ahead costs a few MiB whatever the content's size. Chunks the reader is done with
    // are filled again rather than made anew.
    constexpr std::size_t kChunk = std::size_t{512} << 10;
    constexpr std::size_t kWaiting = 2;
    std::string chunk;
    for (;;) {
        std::string_view piece;
        bool end = false;
        try {
            // Called without the lock, so the reader can take finished chunks while the next piece
            // is decoded.
            piece = m_inner.Next();
            end = piece.empty();
        } catch (...) {
            std::lock_guard lock(m_mutex);
            // What was decoded before the failure is queued ahead of it, without waiting for room,
            // so the reader gets those bytes before the exception.
            if (!chunk.empty()) {
                m_ready.push_back(std::move(chunk));
            }
            m_fault = std::current_exception();
            m_ended = true;
            m_wake.notify_all();
            return;
        }
        chunk.append(piece);
        if (!end && chunk.size() < kChunk) {
            continue;
        }
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return m_stop || m_ready.size() < kWaiting; });
        if (m_stop) {
            return;
        }
        if (!chunk.empty()) {
            m_ready.push_back(std::move(chunk));
            chunk = std::move(m_spare);
            chunk.clear();
        }
        // Set under the same lock as the last chunk is queued, so the reader cannot find the queue
        // empty and wait for a notice that never comes.
        m_ended = end;
        m_wake.notify_all();
        if (end) {
            return;
        }
    }
}

// Waiting chunks go first; the end, or the exception kept by the thread, shows only once the queue
// is empty.
std::string_view ReadAhead::Next() {
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [&] { return !m_ready.empty() || m_ended; });
    if (m_ready.empty()) {
        if (m_fault) {
            std::rethrow_exception(m_fault);
        }
        return {};
    }
    // The view returned last time ends here: its storage goes back to the thread for refilling.
    if (m_spare.empty()) {
        m_spare = std::move(m_current);
    }
    m_current = std::move(m_ready.front());
    m_ready.pop_front();
    m_wake.notify_all();
    // The thread does not touch m_current, so the view stays readable after the lock is released.
    return m_current;
}

// Joins pieces until n unread bytes lie in one run: with 3 left, n of 8 and pieces of 4, it holds
// 7, then 11. On false the bytes that did arrive stay unread.
bool ContentReader::Fill(std::size_t n) {
    while (m_buffer.size() - m_begin < n) {
        std::string_view piece = m_stream.Next();
        if (piece.empty()) {
            return false;
        }
        if (m_begin > 0) {
            m_buffer.erase(0, m_begin);
            m_begin = 0;
        }
        m_buffer.append(piece);
    }
    return true;
}

// On failure m_offset has not moved yet, so the fault points at the start of the item, not at the
// end of the content.
std::string_view ContentReader::Take(std::size_t n, const char* what) {
    if (!Fill(n)) {
        Fail(std::string("the content ends in the middle of ") + what);
    }
    std::string_view span(m_buffer.data() + m_begin, n);
    m_begin += n;
    m_offset += n;
    return span;
}

// May read a piece to find out, but consumes nothing, so the next Take starts at the same byte.
bool ContentReader::AtEnd() {
    return !Fill(1);
}

void ContentReader::Fail(const std::string& reason) const {
    FailAt(m_offset, reason);
}

// `true` marks the offset as one in the decompressed content, unlike those of ContentStream::Fail.
void ContentReader::FailAt(std::uint64_t offset, const std::string& reason) const {
    throw InputFaultError{{offset, true, reason}};
}

}  // namespace tamrisk
