// The progress dialog's folder text: a path in the lines its template gives, broken anywhere and
// elided in the middle when it needs more.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <atomic>

#include "platform/FakeFileSystem.h"
#include "scan/ScanJob.h"
#include "scan/ui/ProgressDialog.h"

namespace tamrisk {
namespace {

TEST(ProgressDialog, FitInLines) {
    const QFontMetrics fm(QApplication::font());
    const int width = fm.horizontalAdvance("0123456789") * 3;  // about thirty characters
    const QString shortPath = "/home/user/photos";
    const QString twoLines = "/home/user/" + QString(40, 'a');
    QString deep = "/srv";
    for (int i = 0; i < 200; ++i) {
        deep += "/level" + QString::number(i);
    }
    struct Case {
        QString text;
        int lines;
        bool elided;
    } cases[] = {{shortPath, 2, false}, {twoLines, 2, false}, {twoLines, 1, true},
                 {deep, 2, true},       {deep, 1, true},      {deep, 3, true}};
    for (const Case& c : cases) {
        const QString fitted = FitInLines(c.text, fm, width, c.lines);
        const QStringList lines = fitted.split('\n');
        SCOPED_TRACE(c.text.left(40).toStdString());
        EXPECT_LE(lines.size(), c.lines);
        for (const QString& line : lines) {
            EXPECT_LE(fm.horizontalAdvance(line), width) << line.toStdString();
        }
        if (!c.elided) {
            EXPECT_EQ(QString(fitted).remove('\n'), c.text) << "all of it, only broken";
        } else {
            // The start, an ellipsis and the end: the middle is what goes.
            EXPECT_EQ(lines.size(), c.lines);
            EXPECT_TRUE(c.lines == 1 || c.text.startsWith(lines.front()));
            EXPECT_TRUE(lines.back().startsWith(QChar(0x2026)));
            EXPECT_TRUE(c.text.endsWith(lines.back().mid(1)));
        }
    }
    // A path far longer than its lines shows the same end as its last lines alone would.
    QString deeper = deep;
    for (int i = 0; i < 50; ++i) {
        deeper += "/" + QString(20, QChar('a' + i % 26));
    }
    const QString end = deeper.right(400);
    EXPECT_EQ(FitInLines(deeper, fm, width, 1), fm.elidedText("x" + end, Qt::ElideLeft, width));
}

TEST(ProgressDialog, ShowsADeepPathInTheLinesOfItsTemplate) {
    std::string deep = "/srv";
    for (int i = 0; i < 300; ++i) {
        deep += "/folder-" + std::to_string(i);
    }
    // A scan whose folder being read is that deep path.
    FakeFileSystem fs(deep);
    ScanJob job;
    ScanRequest request;
    request.folder = deep;
    request.fileSystem = &fs;
    ASSERT_TRUE(job.Start(request));
    ASSERT_TRUE(job.WaitFor(10000));
    CProgressDialog dialog(&job);
    dialog.show();
    dialog.Poll();
    QLabel* label = dialog.FolderText();
    const QFontMetrics fm(label->font());
    const QStringList lines = label->text().split('\n');
    EXPECT_EQ(lines.size(), label->contentsRect().height() / fm.lineSpacing());
    EXPECT_GE(lines.size(), 2) << "the template's 20 units hold two lines";
    for (const QString& line : lines) {
        EXPECT_LE(fm.horizontalAdvance(line), label->contentsRect().width());
    }
    EXPECT_TRUE(QString::fromStdString(deep).endsWith(lines.back().mid(1)));
}

}  // namespace
}  // namespace tamrisk
