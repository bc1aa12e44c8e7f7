/*
 * Streams a folder walk as nested JSON arrays in ncdu's format. NcduEntryText formats single
 * entries, NcduJsonWriter places them and tracks the open folders, and NcduWalkExport adapts both
 * to the scan's walk interface. While a folder's listing is open, its entries wait in m_listing
 * and its info object in m_out stays unclosed, so that a read error can still be put ahead of
 * them. EndListing joins the two, and Flush hands m_out to the sink in large pieces. Once the sink
 * refuses a piece, m_ok stays false and nothing more is sent.
 */
#include "document/NcduExport.h"

#include <algorithm>
#include <charconv>

#include "document/NcduImport.h"
#include "scan/ScanResult.h"

namespace tamrisk {

namespace {

// Both the size at which the buffer is sent and the size from which a piece of entries bypasses
// it.
constexpr std::size_t kFlushBytes = 64 * 1024;

void AppendString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(text.data() + run, i - run);
        run = i + 1;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    // Bytes from 0x80 on go as they are: a name that is not UTF-8 stays its bytes, as ncdu
    // writes it.
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

// The leading comma means that a member must already stand before this one in the object. The key
// is written unescaped, so it must be plain text.
void AppendNumber(std::string& out, const char* key, std::uint64_t value) {
    out += ",\"";
    out += key;
    out += "\":";
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The comma is right even for a folder's first entry, since the folder's own info object precedes
// it in the array. The object is left open for the caller to add members and the closing brace.
void StartEntry(std::string& out, std::string_view name) {
    out += ",\n{\"name\":";
    AppendString(out, name);
}

}  // namespace

void NcduEntryText::File(std::string& out, const NcduFile& file, std::uint64_t folderDevice) const {
    StartEntry(out, file.name);
    // Sizes of zero are left out; the import starts from zero when the member is missing.
    if (file.size != 0) {
        AppendNumber(out, "asize", file.size);
    }
    if (file.allocSize != 0) {
        AppendNumber(out, "dsize", file.allocSize);
    }
    if (m_linkInfo && file.links > 1) {
        // The inode identifies a file only together with its device. Without "dev" the import
        // takes the folder's device, so it is written just where the two differ.
        if (file.device != folderDevice) {
            AppendNumber(out, "dev", file.device);
        }
        AppendNumber(out, "ino", file.inode);
        out += ",\"hlnkc\":true";
        AppendNumber(out, "nlink", file.links);
    }
    if (file.notRegular) {
        out += ",\"notreg\":true";
    }
    out += '}';
}

void NcduEntryText::FileError(std::string& out, std::string_view name) const {
    StartEntry(out, name);
    out += ",\"read_error\":true}";
}

void NcduEntryText::LeftOut(std::string& out, std::string_view name) const {
    StartEntry(out, name);
    out += ",\"excluded\":\"pattern\"}";
}

void NcduEntryText::NotEntered(std::string& out, std::string_view name, bool kernel) const {
    StartEntry(out, name);
    out += kernel ? ",\"excluded\":\"kernfs\"}" : ",\"excluded\":\"otherfs\"}";
}

// Writes the header and the metadata but leaves the outermost array open; Finish closes it.
NcduJsonWriter::NcduJsonWriter(ChunkSink sink, const NcduExportInfo& info)
    : m_sink(std::move(sink)), m_entries(info.linkInfo) {
    m_out = "[1,2,{\"progname\":\"tamrisk\",\"progver\":";
    AppendString(m_out, info.version);
    // A negative time would turn into a huge number in the unsigned cast, -1 into
    // 18446744073709551615, so it is written as 0.
    AppendNumber(m_out, "timestamp",
                 static_cast<std::uint64_t>(std::max<std::int64_t>(0, info.timestamp)));
    m_out += ",\"";
    m_out += kNcduTamriskKey;
    m_out += "\":{\"cluster\":";
    m_out += std::to_string(info.clusterBytes);
    // The four fields go together: the import accepts the geometry only when it has counted all
    // four.
    if (info.geometryKnown) {
        AppendNumber(m_out, "sectors_per_cluster", info.geometry.sectorsPerCluster);
        AppendNumber(m_out, "bytes_per_sector", info.geometry.bytesPerSector);
        AppendNumber(m_out, "free_clusters", info.geometry.freeClusters);
        AppendNumber(m_out, "total_clusters", info.geometry.totalClusters);
    }
    AppendNumber(m_out, "root_image", static_cast<std::uint64_t>(std::max(0, info.rootImage)));
    m_out += ",\"hard_links\":";
    m_out += info.linkInfo ? "\"once\"" : "\"each\"";
    m_out += ",\"cross_file_systems\":";
    m_out += info.crossFileSystems ? "true" : "false";
    m_out += ",\"excludes\":[";
    for (std::size_t i = 0; i < info.excludes.size(); ++i) {
        if (i > 0) {
            m_out += ',';
        }
        AppendString(m_out, info.excludes[i]);
    }
    m_out += "]}}";
}

// Closes the info object, with the error mark if one was set, and only then lets the held entries
// follow. Does nothing when no listing is open, so callers need not check.
void NcduJsonWriter::EndListing() {
    if (!m_listingOpen) {
        return;
    }
    m_out += m_incomplete ? ",\"read_error\":true}" : "}";
    m_out += m_listing;
    m_listing.clear();
    m_listingOpen = false;
    Flush(false);
}

void NcduJsonWriter::EnterFolder(std::string_view name, std::uint64_t device) {
    // The parent's info object has to be closed and its held entries written before the child's
    // array begins; otherwise the array would land inside that object.
    EndListing();
    m_out += ",\n[{\"name\":";
    AppendString(m_out, name);
    // The root names its device; a sub-folder does so only where it differs from its parent's.
    if (m_levels.empty() || m_levels.back().device != device) {
        AppendNumber(m_out, "dev", device);
    }
    m_levels.push_back({device});
    m_listingOpen = true;
    m_incomplete = false;
}

void NcduJsonWriter::MarkIncomplete() {
    m_incomplete = true;
}

void NcduJsonWriter::ListingDone() {
    EndListing();
}

void NcduJsonWriter::File(const NcduFile& file) {
    m_entries.File(EntryOut(), file, m_levels.empty() ? file.device : m_levels.back().device);
    // While the listing is open the entry went to m_listing and m_out has not grown, so there is
    // nothing new to flush.
    if (!m_listingOpen) {
        Flush(false);
    }
}

void NcduJsonWriter::FileError(std::string_view name) {
    m_entries.FileError(EntryOut(), name);
}

void NcduJsonWriter::LeftOut(std::string_view name) {
    m_entries.LeftOut(EntryOut(), name);
}

void NcduJsonWriter::NotEntered(std::string_view name, bool kernel) {
    m_entries.NotEntered(EntryOut(), name, kernel);
    if (!m_listingOpen) {
        Flush(false);
    }
}

void NcduJsonWriter::EnterListedFolder(std::string_view name, std::uint64_t device,
                                       bool incomplete) {
    EnterFolder(name, device);
    // Set after EnterFolder, which resets the flag, and before EndListing, which writes it.
    m_incomplete = incomplete;
    EndListing();
}

void NcduJsonWriter::Entries(std::string_view text) {
    if (m_listingOpen) {
        m_listing += text;
        return;
    }
    if (text.size() < kFlushBytes) {
        m_out += text;
        Flush(false);
        return;
    }
    // A large listing goes on as it is, not through the buffer.
    Flush(true);
    // The buffer was flushed first to keep the order of the output. That flush may itself have
    // been refused, hence the test before sending more.
    if (m_ok) {
        m_ok = m_sink(text);
    }
}

void NcduJsonWriter::LeaveFolder() {
    EndListing();
    m_out += ']';
    if (!m_levels.empty()) {
        m_levels.pop_back();
    }
    Flush(false);
}

bool NcduJsonWriter::Finish() {
    // Folders still open, as after a walk that ended early, are closed here so that the brackets
    // balance.
    while (!m_levels.empty()) {
        LeaveFolder();
    }
    m_out += "]\n";
    Flush(true);
    return m_ok;
}

void NcduJsonWriter::Flush(bool force) {
    if (!force && m_out.size() < kFlushBytes) {
        return;
    }
    if (m_ok && !m_out.empty()) {
        m_ok = m_sink(m_out);
    }
    // Cleared even when the sink has refused, so the buffer does not keep growing while the walk
    // goes on.
    m_out.clear();
}

NcduWalkExport::NcduWalkExport(ChunkSink sink, std::string version)
    : m_sink(std::move(sink)), m_version(std::move(version)) {}

// Must come before the calls that enter, fill or leave folders, as they use m_writer unchecked.
// The entry formatter is copied from the writer, so the const Append methods don't touch the
// writer's state; before Begin it would omit link details.
void NcduWalkExport::Begin(const ScanResult& result, int rootImage) {
    NcduExportInfo info;
    info.version = m_version;
    info.timestamp = result.scanTime;
    info.clusterBytes = result.m_nBytesPerCluster;
    info.geometryKnown = result.geometryKnown;
    info.geometry = result.geometry;
    info.rootImage = rootImage;
    info.linkInfo = result.options.hardLinksOnce;
    info.crossFileSystems = result.options.crossFileSystems;
    info.excludes = result.options.excludes.Patterns();
    m_writer = std::make_unique<NcduJsonWriter>(m_sink, info);
    m_entries = m_writer->EntryText();
}

void NcduWalkExport::AppendFile(std::string& out, const File& file,
                                std::uint64_t folderDevice) const {
    m_entries.File(out,
                   {file.name, file.size, file.allocSize, file.device, file.inode, file.links,
                    file.notRegular},
                   folderDevice);
}

void NcduWalkExport::AppendFileError(std::string& out, std::string_view name) const {
    m_entries.FileError(out, name);
}

void NcduWalkExport::AppendLeftOut(std::string& out, std::string_view name) const {
    m_entries.LeftOut(out, name);
}

void NcduWalkExport::EnterFolder(std::string_view name, std::uint64_t device, bool incomplete) {
    m_writer->EnterListedFolder(name, device, incomplete);
}

void NcduWalkExport::Entries(std::string_view text) {
    m_writer->Entries(text);
}

void NcduWalkExport::NotEntered(std::string_view name, bool kernel) {
    m_writer->NotEntered(name, kernel);
}

void NcduWalkExport::LeaveFolder() {
    m_writer->LeaveFolder();
}

bool NcduWalkExport::Finish() {
    return m_writer && m_writer->Finish();
}

}  // namespace tamrisk
