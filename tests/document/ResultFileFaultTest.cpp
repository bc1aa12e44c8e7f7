// Bad input for both readers: every fault is refused with the byte where it is and a reason,
// memory stays bounded whatever a length claims, and nothing of a refused file is handed over.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <tuple>

#include "document/ByteCoding.h"
#include "document/NcduImport.h"
#include "document/ResultFile.h"
#include "document/SavedScan.h"
#include "support/Process.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::ProcessOptions;
using testing::RunProcess;

// The content of a saved scan as the format describes it, written here on its own, field by
// field, so that a case can put into it what no writer would.
struct Content {
    std::string clusterField;  // the cluster bytes as coded; empty: 4096
    // Matches the two folders of the default block. A case with its own block must set this too,
    // or the head and the block disagree and another fault may be reported first.
    std::uint64_t folderCount = 2;
    std::uint64_t unreadable = 0;
    std::uint64_t largest = 0;
    std::string headTail;     // after the head's fields
    std::string folderBlock;  // empty: the root "/r" and its sub-folder "a"
    std::string lists;        // the blocks of the lists
    std::string blockLength;  // the folder block's length as coded; empty: its real one
};

// Returns the coded bytes as a string, so that fields can be joined with + in the order they stand
// in the file.
std::string Varint(std::uint64_t v) {
    std::string s;
    PutVarint(s, v);
    return s;
}

// The length in front counts the block alone, not its own bytes.
std::string Framed(const std::string& block) {
    return Varint(block.size()) + block;
}

// A block of folders: flags, sub-folder counts, names, exact and extra totals, own files.
std::string FolderBlock(const std::vector<std::uint8_t>& flags,
                        const std::vector<std::uint64_t>& counts,
                        const std::vector<std::string>& names, const std::string& tail = {}) {
    // The block goes column by column, not folder by folder: the number of folders, then every
    // flag, every count and so on. The i-th entry of each vector belongs to the same folder, so
    // the three must be equally long.
    std::string b = Varint(flags.size());
    for (std::uint8_t f : flags) {
        // One raw byte for each folder, not a varint: 0x80 stays a single byte here.
        b += static_cast<char>(f);
    }
    for (std::uint64_t c : counts) {
        b += Varint(c);
    }
    // All lengths come before the bytes of the names, which then run together without separators.
    // That is why an empty name or one with a NUL can be written at all.
    for (const std::string& n : names) {
        b += Varint(n.size());
    }
    for (const std::string& n : names) {
        b += n;
    }
    // A tail replaces everything after the names, totals and own files alike, so the caller has to
    // supply all those columns.
    if (!tail.empty()) {
        return b + tail;
    }
    // Flag 4 marks a folder whose totals are stored as raw doubles, so it has no entry in the two
    // varint columns. The others get an exact size of 10 and an extra of 4086, which makes 4096
    // allocated, one cluster.
    for (std::uint8_t f : flags) {
        if ((f & 4) == 0) {
            b += Varint(10);
        }
    }
    for (std::uint8_t f : flags) {
        if ((f & 4) == 0) {
            b += Varint(4086);
        }
    }
    // Own files have an entry for every folder, those with flag 4 included.
    for (std::size_t i = 0; i < flags.size(); ++i) {
        b += Varint(1);
    }
    return b;
}

// Lays out the framed head, the folder block behind its length, then the lists. The fields carry
// no tags, so their order here is the format: one moved or left out would shift the meaning of all
// that follow.
std::string ContentBytes(const Content& c) {
    std::string head;
    PutString(head, "Tamrisk test");
    PutSigned(head, 1797825000);
    PutString(head, "/r");
    head += c.clusterField.empty() ? Varint(4096) : c.clusterField;
    PutDouble(head, 0);
    PutDouble(head, 0);
    PutDouble(head, 0);
    PutSigned(head, 2);
    PutSigned(head, 1);
    head += Varint(8) + Varint(512) + Varint(0) + Varint(0);
    head += '\x01';
    head += Varint(0) + Varint(0) + Varint(0);
    PutSigned(head, 0);
    // The tail goes inside the head's frame, so the frame's length covers it and the surplus shows
    // only once the last field has been read.
    head += Varint(c.folderCount) + Varint(c.unreadable) + Varint(c.largest) + c.headTail;
    const std::string block =
        c.folderBlock.empty() ? FolderBlock({0, 0}, {1, 0}, {"/r", "a"}) : c.folderBlock;
    // Only the length in front of the folder block can be made to lie; the block itself follows
    // unchanged.
    return Framed(head) + (c.blockLength.empty() ? Varint(block.size()) : c.blockLength) + block +
           c.lists;
}

// Compresses with the command line tool rather than the program's own writer. The tool adds a
// content checksum by default, so a case without one has to pass "--no-check".
std::string Zstd(const std::string& bytes, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv = {"zstd", "-q", "-c"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ProcessOptions o;
    o.input = bytes;
    o.timeoutMs = 30000;
    auto r = RunProcess(argv, o);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// With -n the gzip header holds no file name or time, so the output does not vary with when the
// test runs.
std::string Gzip(const std::string& bytes) {
    ProcessOptions o;
    o.input = bytes;
    o.timeoutMs = 30000;
    return RunProcess({"gzip", "-c", "-n"}, o).out;
}

// The header stays uncompressed: the magic in bytes 0 to 7, the version at 8, the flags at 10, and
// from byte 12 the zstd frame. The offsets expected in the cases rest on this layout.
std::string SavedFile(const std::string& content, std::uint16_t version = 1,
                      std::uint16_t flags = 1) {
    std::string file(kSavedScanMagic);
    // Low byte first: version 3 becomes the bytes 03 00.
    file += static_cast<char>(version & 0xff);
    file += static_cast<char>(version >> 8);
    file += static_cast<char>(flags & 0xff);
    file += static_cast<char>(flags >> 8);
    return file + Zstd(content);
}

struct FaultCase {
    const char* what;
    std::string bytes;
    std::string reason;                   // a part of the fault's reason
    std::optional<std::uint64_t> offset;  // where, when the case says
};

// Reads `bytes` through the common entry; the result handed in must stay as it was.
void ExpectFault(const FaultCase& c) {
    SCOPED_TRACE(c.what);
    MemorySource source(c.bytes);
    LoadedResult out;
    // A marker that a reader filling the result as it goes would overwrite. It is checked after
    // the refusal, together with the folders and the tree.
    out.info.program = "untouched";
    InputFault fault;
    NcduImportOptions options;
    options.clusterBytes = 4096;
    // A failed ASSERT leaves this helper only, so the caller's loop still goes on to the next
    // case.
    ASSERT_FALSE(ReadResult(source, options, &out, &fault));
    EXPECT_NE(fault.reason.find(c.reason), std::string::npos) << fault.reason;
    if (c.offset) {
        EXPECT_EQ(fault.offset, *c.offset) << fault.reason;
    }
    EXPECT_EQ(out.info.program, "untouched");
    EXPECT_TRUE(out.result.m_folders.empty());
    EXPECT_EQ(out.tree.GetCount(), 0u);
}

TEST(SavedScanFaults, AreRefusedAtTheirByte) {
    const std::string good = SavedFile(ContentBytes({}));
    {
        // If the unaltered content did not read well, a refusal below could come from the builders
        // and not from the fault that the case put in.
        MemorySource source(good);
        LoadedResult loaded;
        InputFault fault;
        ASSERT_TRUE(ReadSavedScan(source, &loaded, &fault)) << fault.reason;
        ASSERT_EQ(loaded.result.m_folders.size(), 2u) << "the cases start from a good file";
    }
    std::string flipped = good;
    // The last byte belongs to the frame's checksum. Flipping one bit there leaves the data
    // decodable, so only the comparison of the checksum can fail.
    flipped.back() = static_cast<char>(flipped.back() ^ 0x40);
    // Takes the 12 header bytes from the good file and puts a frame without a checksum behind
    // them. The fault is expected at 12, where that frame begins.
    const std::string withoutCheck =
        std::string(good.substr(0, 12)) + Zstd(ContentBytes({}), {"--no-check"});
    auto folders = [](const std::vector<std::uint8_t>& flags,
                      const std::vector<std::uint64_t>& counts,
                      const std::vector<std::string>& names, const std::string& tail = {}) {
        Content c;
        // Keeps the head's count equal to the block's, so that the fault named by the case is the
        // only one.
        c.folderCount = flags.size();
        c.folderBlock = FolderBlock(flags, counts, names, tail);
        return SavedFile(ContentBytes(c));
    };
    // The root's plain totals and both own file counts, then the sub-folder's raw totals.
    std::string negative = Varint(10) + Varint(4086) + Varint(1) + Varint(1);
    // The size comes first, then the allocated size. The second is a plausible 4096, which leaves
    // the first as the only reason to refuse.
    PutDouble(negative, -1.0);
    PutDouble(negative, 4096.0);
    std::string nan = Varint(10) + Varint(4086) + Varint(1) + Varint(1);
    // Every ordered comparison with NaN is false, so a test for "less than 0" would let it pass.
    // It needs a case of its own.
    PutDouble(nan, std::numeric_limits<double>::quiet_NaN());
    PutDouble(nan, 4096.0);
    Content past64;
    // Each byte carries seven bits and a mark that more follow. Ten of them make 70 bits with an
    // eleventh still to come, more than 64 bits can hold.
    past64.clusterField = std::string(10, '\xff') + '\x01';
    Content hugeBlock;
    // The block behind this length is a few bytes long. The claim of 10737418240 has to be refused
    // by its value, before memory is set aside for it.
    hugeBlock.blockLength = Varint(std::uint64_t{10} << 30);
    Content largest;
    largest.largest = 1;
    // The 7 is the folder index, while the tree has only folders 0 and 1. The 1 and "f" after it
    // are the name's length and the name.
    largest.lists = Framed(Varint(1) + Varint(5) + Varint(4096) + Varint(7) + Varint(1) + "f");
    Content unreadable;
    unreadable.unreadable = 1;
    unreadable.lists = Framed(Varint(1) + Varint(3));
    Content extraHead;
    extraHead.headTail = "x";
    Content tenGigName;
    // Written by hand because FolderBlock takes lengths from real names: two folders, flags of
    // zero, counts 1 and 0, then the lengths 2 and 10737418240. No name bytes follow, so the
    // length alone must cause the refusal.
    tenGigName.folderBlock = Varint(2) + std::string(2, '\0') + Varint(1) + Varint(0) + Varint(2) +
                             Varint(std::uint64_t{10} << 30);
    Content manyFolders;
    manyFolders.folderCount = std::uint64_t{1} << 40;

    // Input without the magic goes to the JSON reader, which is why the empty file is refused for
    // its missing '['. Offsets are given for faults in the header or the frame's extent; those
    // within the compressed content are held to their reason only.
    const std::vector<FaultCase> cases = {
        {"an empty file, which is no saved scan", "", "the export's opening '['", 0},
        {"cut within the header", good.substr(0, 10), "ends within its header", 10},
        {"cut after the header", good.substr(0, 12), "ends after its header", 12},
        {"cut in the middle", good.substr(0, good.size() / 2), "cut off", good.size() / 2},
        {"cut before the checksum's last byte", good.substr(0, good.size() - 1), "cut off",
         good.size() - 1},
        {"a wrong checksum", flipped, "wrong checksum", std::nullopt},
        {"no checksum", withoutCheck, "no checksum", 12},
        {"bytes after the frame", good + "x", "after the end", good.size()},
        {"an unknown version", SavedFile(ContentBytes({}), 3), "format version 3", 8},
        {"unknown flags", SavedFile(ContentBytes({}), 1, 3), "features this version lacks", 10},
        {"a number past 64 bits", SavedFile(ContentBytes(past64)), "past 64 bits", std::nullopt},
        {"a negative size", folders({0, 4}, {1, 0}, {"/r", "a"}, negative), "negative size",
         std::nullopt},
        {"a size that is not a number", folders({0, 4}, {1, 0}, {"/r", "a"}, nan), "not a number",
         std::nullopt},
        {"a name with '/'", folders({0, 0}, {1, 0}, {"/r", "a/b"}), "'/'", std::nullopt},
        {"a name with NUL", folders({0, 0}, {1, 0}, {"/r", std::string("a\0b", 3)}), "NUL",
         std::nullopt},
        {"an empty name", folders({0, 0}, {1, 0}, {"/r", ""}), "empty name", std::nullopt},
        {"two sub-folders of one name", folders({0, 0, 0}, {2, 0, 0}, {"/r", "a", "a"}),
         "two sub-folders of /r named a", std::nullopt},
        {"a block claiming 10 GB", SavedFile(ContentBytes(hugeBlock)), "more than a block may hold",
         std::nullopt},
        {"a name claiming 10 GB", SavedFile(ContentBytes(tenGigName)),
         "a name length 10737418240 is more than", std::nullopt},
        {"folders announced that never come", folders({0, 0}, {5, 0}, {"/r", "a"}),
         "folders end before", std::nullopt},
        {"a folder after the end of the tree", folders({0, 0}, {0, 0}, {"/r", "a"}),
         "after the end of the tree", std::nullopt},
        {"a largest file in no folder", SavedFile(ContentBytes(largest)), "a folder index 7",
         std::nullopt},
        {"an incomplete folder that is no folder", SavedFile(ContentBytes(unreadable)),
         "a folder reference 3", std::nullopt},
        {"flags a folder may not have", folders({0, 0x80}, {1, 0}, {"/r", "a"}),
         "flags this version does not know", std::nullopt},
        {"an image past the strip",
         folders(
             {2, 0}, {1, 0}, {"/r", "a"},
             Varint(10) + Varint(10) + Varint(0) + Varint(0) + Varint(0) + Varint(0) + "\x09\x09"),
         "an image this version does not know", std::nullopt},
        {"more in the head than it has", SavedFile(ContentBytes(extraHead)), "more in the head",
         std::nullopt},
        {"more folders than can be", SavedFile(ContentBytes(manyFolders)), "a count of folders",
         std::nullopt},
    };
    for (const FaultCase& c : cases) {
        ExpectFault(c);
    }
}

// A source that never ends: a name of any length claimed by a stream, not by a field.
class EndlessName : public ByteSource {
  public:
    bool Read(char* buffer, std::size_t size, std::size_t* got, std::string*) override {
        std::size_t n = 0;
        // The position is kept between calls, so the opening text arrives whole even if the reader
        // asks for a few bytes at a time.
        for (; n < size && m_at < m_head.size(); ++n) {
            buffer[n] = m_head[m_at++];
        }
        std::fill(buffer + n, buffer + size, 'a');
        *got = size;
        m_total += size;
        // The end is a failed read, not an end of file. A reader without a limit would stop after
        // 16 GB with a different reason, and the test would fail instead of running forever.
        return m_total < (std::uint64_t{1} << 34);  // 16 GB: a fault long before
    }

  private:
    std::string m_head = "[1,2,{},[{\"name\":\"";
    std::size_t m_at = 0;
    std::uint64_t m_total = 0;
};

TEST(NcduJsonFaults, AreRefusedAtTheirByte) {
    const std::string h = "[1,2,{},";
    const std::string good = h + R"([{"name":"/r"},{"name":"a","asize":1}]])";
    const std::string gz = Gzip(good);
    std::string badCrc = gz;
    // A gzip file ends with four bytes of CRC and four of length. The sixth byte from the end lies
    // in the CRC, so the data and the length stay right.
    badCrc[badCrc.size() - 6] = static_cast<char>(badCrc[badCrc.size() - 6] ^ 1);
    const std::string zst = Zstd(good);
    // The 2000 arrays are all closed again, so the text is valid JSON and its depth is the only
    // thing to refuse.
    const std::string nested =
        h + R"([{"name":"/r","x":)" + std::string(2000, '[') + std::string(2000, ']') + "}]]";
    // A case whose fault lies at the last `mark` of its text.
    auto at = [](std::string json, const std::string& mark, const char* reason) {
        // Searching from the end finds the later of two equal entries, the one to blame. The
        // offset is taken before the text is moved into the tuple.
        const auto offset = static_cast<std::uint64_t>(json.rfind(mark));
        // Checks the table itself: a mark that is not in its text would give an offset no fault
        // can have.
        EXPECT_NE(offset, std::string::npos) << mark;
        return std::make_tuple(std::move(json), std::string(reason), offset);
    };
    auto row = [&](const char* what, std::string json, const std::string& mark,
                   const char* reason) {
        auto [bytes, why, offset] = at(std::move(json), mark, reason);
        return FaultCase{what, std::move(bytes), std::move(why), offset};
    };
    // Leaves the root folder open after a comma, so each case appends its entry and the closing
    // "]]".
    const std::string root = h + R"([{"name":"/r"},)";
    std::string many = root;
    // Forty names, f0 to f39, and then f7 again. In a folder this large the fault is placed at
    // byte 9, the folder's own info object, and not at the repeated entry as in the small cases.
    for (int i = 0; i < 40; ++i) {
        many += "{\"name\":\"f" + std::to_string(i) + "\"},";
    }
    many += R"({"name":"f7"}]])";
    // Faults of a name are placed at the brace that opens its entry, those of a value at the
    // value, and those of an escape at its backslash. 18446744073709551616 is 2 to the power of
    // 64, the first number that no longer fits.
    const std::vector<FaultCase> cases = {
        {"an empty file", "", "the export's opening '['", 0},
        {"not JSON", "hello", "the export's opening '['", 0},
        {"cut within a string", good.substr(0, 20), "ends within a string", 17},
        {"cut within a folder", good.substr(0, good.size() - 2), "ends within a folder",
         good.size() - 2},
        {"cut before the last ']'", good.substr(0, good.size() - 1), "closing ']'",
         good.size() - 1},
        {"an unknown version", R"([2,0,{},[{"name":"/r"}]])", "format version 2", 1},
        row("a number past 64 bits", root + R"({"name":"a","asize":18446744073709551616}]])",
            "1844", "past 64 bits"),
        row("a negative size", root + R"({"name":"a","asize":-5}]])", "-5", "negative"),
        row("a fraction", root + R"({"name":"a","asize":1.5}]])", "1.5", "not a whole number"),
        row("a size as a string", root + R"({"name":"a","asize":"1"}]])", "\"1\"",
            "as a whole number"),
        row("a flag as a number", root + R"({"name":"a","hlnkc":1}]])", "1}", "true or false"),
        row("a name with '/'", root + R"({"name":"a/b"}]])", "{\"name\":\"a", "'/'"),
        row("a name with an escaped '/'", root + R"({"name":"a\/b"}]])", "{\"name\":\"a", "'/'"),
        row("a name with NUL", root + R"({"name":"a\u0000b"}]])", "{\"name\":\"a", "NUL"),
        row("an empty name", root + R"({"name":""}]])", "{\"name\":\"\"", "empty name"),
        row("a name for the parent", root + R"([{"name":".."}]]])", "{\"name\":\".", "parent"),
        row("an entry without a name", root + R"({"asize":1}]])", "{\"asize", "without a name"),
        row("two files of one name", root + R"({"name":"x"},{"name":"y"},{"name":"x"}]])",
            "{\"name\":\"x\"}]", "name of another"),
        {"two entries of one name in a folder of many", many,
         "two entries of one name in the folder /r", 9},
        row("a file and a folder of one name", root + R"([{"name":"x"}],{"name":"x"}]])",
            "{\"name\":\"x", "name of another"),
        row("the root as a file", h + R"({"name":"/r"}])", "{", "the root is due here"),
        row("an entry before its folder's info", root + R"([[{"name":"a"}]]]])", "[{\"name\":\"a",
            "info object is due first"),
        row("the root's info missing", h + R"([[{"name":"a"}]]])", "[{\"name\":\"a",
            "an info object"),
        {"values nested past any stack", nested, "nested deeper than 1000", std::nullopt},
        row("a lone high surrogate", root + R"({"name":"a\ud800"}]])", "\\u", "lone high"),
        row("a high surrogate without its low one", root + R"({"name":"a\ud800\u0041"}]])",
            "\\ud800", "lone high"),
        row("a lone low surrogate", root + R"({"name":"a\udc00"}]])", "\\u", "lone low"),
        row("a bad escape", root + R"({"name":"a\x41"}]])", "\\x", "escape"),
        row("a raw control character", root + "{\"name\":\"a\nb\"}]]", "\n", "control character"),
        {"more after the end", good + ",[]", "more after the end", good.size()},
        {"gzip cut off", gz.substr(0, gz.size() - 5), "cut off", gz.size() - 5},
        {"gzip with a wrong check", badCrc, "damaged", std::nullopt},
        {"gzip with bytes after it", gz + "junk", "after the end", gz.size()},
        {"zstd cut off", zst.substr(0, zst.size() - 3), "cut off", zst.size() - 3},
    };
    for (const FaultCase& c : cases) {
        ExpectFault(c);
    }

    // Goes straight to the JSON reader with a stream, since no field announces the length here:
    // the reader has to count while it reads and stop at 1048576 bytes.
    EndlessName endless;
    LoadedResult out;
    InputFault fault;
    ASSERT_FALSE(ReadNcduJson(endless, {}, &out, &fault));
    EXPECT_NE(fault.reason.find("a string longer than 1048576 bytes"), std::string::npos)
        << fault.reason;
    // Byte 17 is the opening quote of the name, not the place where the limit was reached.
    EXPECT_EQ(fault.offset, 17u) << "where the string began";
}

TEST(ResultFileFaults, TheMessageNamesTheFileAndTheByte) {
    testing::TempTree t;
    const std::string path = t.Path("broken.json");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs(R"([1,2,{},[{"name":"/r"},{"name":"a","asize":-1}]])", f);
        // Closing writes out what is still buffered; before that the reader might find an empty
        // file.
        std::fclose(f);
    }
    LoadedResult out;
    std::string message;
    ASSERT_FALSE(OpenResultFile(path, {}, &out, &message));
    // Byte 43 is the minus sign: the root's info object takes bytes 9 to 21, the second entry
    // starts at 23 and its "asize" at 35.
    EXPECT_EQ(message, path + ": byte 43: the size is negative");
    ASSERT_FALSE(OpenResultFile(t.Path("missing"), {}, &out, &message));
    EXPECT_EQ(message, t.Path("missing") + ": cannot be read: No such file or directory");
    // Linux lets a folder be opened for reading and fails only on the read, so this case is apart
    // from the file that does not exist. Neither message names a byte.
    ASSERT_FALSE(OpenResultFile(t.Root(), {}, &out, &message));
    EXPECT_EQ(message, t.Root() + ": cannot be read: is a folder");

    // Replaces the content under the same name. The file still ends in .json, so gzip has to be
    // recognised by its bytes.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const std::string gz = Gzip(R"([1,2,{},[{"name":"/r"},{"name":"a","asize":-1}]])");
    // Compressed bytes may contain NUL, where fputs would stop, so the length is passed along.
    std::fwrite(gz.data(), 1, gz.size(), f);
    std::fclose(f);
    ASSERT_FALSE(OpenResultFile(path, {}, &out, &message));
    // The same text gives the same 43, but the message must say that it counts decompressed bytes,
    // as the number does not fit the file on disk.
    EXPECT_EQ(message, path + ": byte 43 of the decompressed content: the size is negative");
}

}  // namespace
}  // namespace tamrisk
