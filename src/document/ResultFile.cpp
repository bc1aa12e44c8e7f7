/*
 * Tells a saved scan from an export by reading as many bytes as the saved scan's magic has, then
 * gives those bytes and the rest of the source to the matching reader. Whatever IsSavedScan does
 * not accept goes to the ncdu reader. OpenResultFile puts a file in front of this and turns the
 * fault into one message.
 */
#include "document/ResultFile.h"

#include <cstring>

namespace tamrisk {

namespace {

// The bytes read to tell the kind, then the rest of the source: neither reader needs to seek,
// so standard input serves as well as a file.
class ReplaySource : public ByteSource {
  public:
    ReplaySource(std::string head, ByteSource& rest) : m_head(std::move(head)), m_rest(rest) {}
    bool Read(char* buffer, std::size_t size, std::size_t* got, std::string* why) override {
        if (m_at < m_head.size()) {
            const std::size_t n = std::min(size, m_head.size() - m_at);
            std::memcpy(buffer, m_head.data() + m_at, n);
            m_at += n;
            *got = n;
            return true;
        }
        return m_rest.Read(buffer, size, got, why);
    }
    bool IsRegularFile() const override { return m_rest.IsRegularFile(); }

  private:
    std::string m_head;
    std::size_t m_at = 0;
    ByteSource& m_rest;
};

}  // namespace

bool ReadResult(ByteSource& source, const NcduImportOptions& options, LoadedResult* out,
                InputFault* fault, ResultFormat* format) {
    std::string head(kSavedScanMagic.size(), '\0');
    std::size_t have = 0;
    // A source may give fewer bytes than asked, as a pipe does, so a short read is not yet the
    // end.
    while (have < head.size()) {
        std::size_t got = 0;
        std::string why;
        if (!source.Read(head.data() + have, head.size() - have, &got, &why)) {
            *fault = {have, false, "cannot be read: " + why};
            return false;
        }
        if (got == 0) {
            break;
        }
        have += got;
    }
    // Without this, a source shorter than the magic would be replayed with the filler NULs as
    // content.
    head.resize(have);
    const ResultFormat kind =
        IsSavedScan(head) ? ResultFormat::kSavedScan : ResultFormat::kNcduJson;
    if (format) {
        *format = kind;
    }
    ReplaySource replay(std::move(head), source);
    return kind == ResultFormat::kSavedScan ? ReadSavedScan(replay, out, fault)
                                            : ReadNcduJson(replay, options, out, fault);
}

bool OpenResultFile(const std::string& path, const NcduImportOptions& options, LoadedResult* out,
                    std::string* message, ResultFormat* format) {
    FileSource source(path);
    InputFault fault;
    if (ReadResult(source, options, out, &fault, format)) {
        return true;
    }
    // When reading itself failed, the byte is left out: a folder "/tmp" gives "/tmp: cannot be
    // read: is a folder". The test relies on the wording ReadResult and RawInput::Fill put in
    // front.
    const std::string name = path == "-" ? "standard input" : path;
    *message = fault.reason.starts_with("cannot be read") ? name + ": " + fault.reason
                                                          : DescribeFault(name, fault);
    return false;
}

}  // namespace tamrisk
