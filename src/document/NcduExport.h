#pragma once

// Writes ncdu's JSON export (format 1.2) while a walk runs, so that ncdu -f and gdu -f open what
// Tamrisk measured and show its totals: every file with its size (`asize`) and its size rounded
// up to whole clusters (`dsize`), folders without sizes of their own (the scan counts files
// only), and in the metadata, under "tamrisk", what the format has no place for (the cluster
// size, the drive's geometry, the root's image, the scan's options), which Tamrisk's import
// reads back.
//
// The walk tells the writer what it meets, in pre-order, from one thread at a time:
//
//     EnterFolder(root path)
//         File(...), FileError(name), LeftOut(name), NotEntered(name)   its entries, and
//         EnterFolder(name) ... LeaveFolder()                           its sub-folders
//     LeaveFolder()
//     Finish()
//
// MarkIncomplete() says that the current folder could not be read completely; it may come at any
// time while the folder's own listing runs, that is until its first sub-folder is entered or it
// is left (ListingDone() ends the listing earlier). For that the writer holds the entries of the
// folder being listed until its listing ends, since the format puts the mark in the folder's info
// object, ahead of its entries.
//
// A walk that lists folders on several threads formats each listing's entries where it lists
// them (NcduEntryText) and tells the writer a folder whose listing it knows whole with
// EnterListedFolder(name, device, incomplete) and Entries(text); NcduWalkExport does that for
// the scan's walks.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/TextReport.h"
#include "platform/DiskGeometry.h"
#include "scan/WalkExport.h"

namespace tamrisk {

// What the export says of the scan beside its entries.
struct NcduExportInfo {
    std::string version;         // the program's, e.g. "1.07"
    std::int64_t timestamp = 0;  // when the scan ran, seconds since 1970
    std::uint32_t clusterBytes = 0;
    bool geometryKnown = false;
    DiskGeometry geometry;
    int rootImage = 0;
    // Files of several links carry their inode and link count, so that a reader counts them
    // once: set when the scan counts them once, for readers to show the scan's totals.
    bool linkInfo = false;
    bool crossFileSystems = false;
    std::vector<std::string> excludes;
};

// One file as the walk found it.
struct NcduFile {
    std::string_view name;
    std::uint64_t size = 0;
    std::uint64_t allocSize = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 1;
    bool notRegular = false;  // a symbolic link, a device, ...
};

// The text of the entries of one listing as the writer puts them. Keeps no state: any thread
// may use it at once.
class NcduEntryText {
  public:
    explicit NcduEntryText(bool linkInfo = false) : m_linkInfo(linkInfo) {}

    // `folderDevice`: the device of the folder listed (a linked file elsewhere names its own).
    void File(std::string& out, const NcduFile& file, std::uint64_t folderDevice) const;
    void FileError(std::string& out, std::string_view name) const;
    void LeftOut(std::string& out, std::string_view name) const;
    void NotEntered(std::string& out, std::string_view name, bool kernel) const;

  private:
    bool m_linkInfo;
};

class NcduJsonWriter {
  public:
    NcduJsonWriter(ChunkSink sink, const NcduExportInfo& info);

    // `device` is the folder's file system; the export names it where it changes.
    void EnterFolder(std::string_view name, std::uint64_t device);
    void MarkIncomplete();
    void ListingDone();
    void File(const NcduFile& file);
    // An entry that could not be examined: not counted, its folder incomplete.
    void FileError(std::string_view name);
    // Left out by an exclusion pattern.
    void LeftOut(std::string_view name);
    // A folder recorded but not entered: another file system (`kernel`: a pseudo one).
    void NotEntered(std::string_view name, bool kernel = false);
    void LeaveFolder();
    // A folder whose listing is done: its entries follow, made by NcduEntryText, in one or more
    // pieces of Entries.
    void EnterListedFolder(std::string_view name, std::uint64_t device, bool incomplete);
    void Entries(std::string_view text);
    // Writes the end; false when the sink stopped the output at any point (then nothing more
    // was written after that).
    bool Finish();
    bool Ok() const { return m_ok; }
    const NcduEntryText& EntryText() const { return m_entries; }

  private:
    struct Level {
        std::uint64_t device;
    };
    std::string& EntryOut() { return m_listingOpen ? m_listing : m_out; }
    void EndListing();
    void Flush(bool force);

    ChunkSink m_sink;
    std::string m_out;      // written, waiting for the sink
    std::string m_listing;  // entries of the folder whose listing runs
    bool m_listingOpen = false;
    bool m_incomplete = false;
    NcduEntryText m_entries;
    bool m_ok = true;
    std::vector<Level> m_levels;
};

// The export of a scan's walk (ScanRequest::exportTo) in ncdu's format, to `sink`; the metadata
// comes from the walk's start, with `version` as the program's.
class NcduWalkExport final : public WalkExport {
  public:
    NcduWalkExport(ChunkSink sink, std::string version);

    void Begin(const ScanResult& result, int rootImage) override;
    void AppendFile(std::string& out, const File& file, std::uint64_t folderDevice) const override;
    void AppendFileError(std::string& out, std::string_view name) const override;
    void AppendLeftOut(std::string& out, std::string_view name) const override;
    void EnterFolder(std::string_view name, std::uint64_t device, bool incomplete) override;
    void Entries(std::string_view text) override;
    void NotEntered(std::string_view name, bool kernel) override;
    void LeaveFolder() override;

    // After the walk: writes the end. False when the sink stopped the output (or no walk began).
    bool Finish();

  private:
    ChunkSink m_sink;
    std::string m_version;
    std::unique_ptr<NcduJsonWriter> m_writer;  // from Begin on
    NcduEntryText m_entries;
};

}  // namespace tamrisk
