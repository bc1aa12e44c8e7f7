/*
 * Pins the CSV text of hand-made results byte for byte, then the file made from such a text. The
 * tests fill a document through BuildDoc and compare the whole string from BuildCsv, so columns,
 * line ends, quoting and padding cannot shift unnoticed. The last test writes to a temporary tree
 * and compares the file's bytes with that same string.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "document/CsvExport.h"
#include "document/DocBuilder.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::BuildDoc;

TEST(Csv, TheWorkedExampleByteForByte) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"C:\\WORK", 0, 900, 900},
                   {"SRC", 1, 600, 600},
                   {"OLD", 2, 150, 150},
                   {"DOC", 1, 300, 300, false},
                   {"MANUAL", 2, 300, 300}});
    // OLD alone gives level 2, since the collapsed DOC keeps MANUAL out of the rows. This level
    // sets the number of Folder columns.
    EXPECT_EQ(GetMaxListedLevel(doc), 2);
    EXPECT_EQ(BuildCsv(doc),
              "Root,Folder1,Folder2,Level,Size,Percentage\r\n"
              "C:\\WORK,,,0,900,100.0\r\n"
              "C:\\WORK,SRC,,1,600, 66.7\r\n"
              "C:\\WORK,SRC,OLD,2,150, 16.7\r\n"
              "C:\\WORK,DOC,,1,300, 33.3\r\n");
}

TEST(Csv, OnlyTheRootListed) {
    CTamriskDoc doc;
    // The collapsed root hides "big", so the deepest listed level is 0 and no Folder column
    // appears.
    BuildDoc(doc, {{"/srv", 0, 1e15, 1e15, false}, {"big", 1, 1e15, 1e15}});
    EXPECT_EQ(BuildCsv(doc), "Root,Level,Size,Percentage\r\n/srv,0,1000000000000000,100.0\r\n")
        << "sizes in full, without grouping";
    CTamriskDoc empty;
    EXPECT_EQ(BuildCsv(empty), "") << "no records: not even a header";
}

TEST(Csv, PercentagesArePaddedInsideTheirCell) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 1000, 1000}, {"a", 1, 667, 667}, {"b", 1, 50, 50}});
    EXPECT_EQ(BuildCsv(doc),
              "Root,Folder1,Level,Size,Percentage\r\n"
              "/r,,0,1000,100.0\r\n/r,a,1,667, 66.7\r\n/r,b,1,50,  5.0\r\n");
}

TEST(Csv, NamesAreQuotedAndGuardedSoEveryRowKeepsItsCells) {
    CTamriskDoc doc;
    // The apostrophe goes in front of a leading =, -, + or @ before the quoting, so -x,y ends up
    // with it inside the quotes.
    BuildDoc(doc, {{"/r", 0, 40, 40},
                   {"a,b", 1, 10, 10},
                   {"say \"hi\"", 1, 10, 10},
                   {"=SUM(A1)", 1, 10, 10},
                   {"-x,y", 1, 10, 10},
                   {"+1", 1, 0, 0},
                   {"@home", 1, 0, 0},
                   {"mid=dle", 1, 0, 0}});
    EXPECT_EQ(BuildCsv(doc),
              "Root,Folder1,Level,Size,Percentage\r\n"
              "/r,,0,40,100.0\r\n"
              "/r,\"a,b\",1,10, 25.0\r\n"
              "/r,\"say \"\"hi\"\"\",1,10, 25.0\r\n"
              "/r,'=SUM(A1),1,10, 25.0\r\n"
              "/r,\"'-x,y\",1,10, 25.0\r\n"
              "/r,'+1,1,0,  0.0\r\n"
              "/r,'@home,1,0,  0.0\r\n"
              "/r,mid=dle,1,0,  0.0\r\n");
}

TEST(Csv, WritesTheFileOrSaysWhyNot) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 1, 1}});
    testing::TempTree t;
    EXPECT_TRUE(WriteCsv(doc, t.Path("result")).ok);
    EXPECT_EQ(testing::ReadWholeFile(t.Path("result")), BuildCsv(doc))
        << "a name without extension stays so";
    // The parent folder "missing" was not made, so the file cannot be created.
    FileWriteResult failed = WriteCsv(doc, t.Path("missing/result.csv"));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, t.Path("missing/result.csv") + ": No such file or directory");
}

}  // namespace
}  // namespace tamrisk
