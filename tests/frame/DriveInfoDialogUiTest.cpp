// The drive information dialog, under Qt's offscreen platform.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <limits>
#include <string>

#include "frame/ui/DriveInfoDialog.h"
#include "resources/ui/DriveImages.h"

namespace tamrisk {
namespace {

// Number 1016 is the heading; the four figures have the numbers just below it.
QString Heading(const CDriveInfoDialog& dialog) {
    return dialog.Text(1016)->text();
}

// Collects the texts in the order of their numbers: sectors per cluster, bytes per sector, free
// clusters, total clusters. Each number must exist, as the pointer is used unchecked.
QStringList Lines(const CDriveInfoDialog& dialog) {
    QStringList lines;
    for (int id = 1012; id <= 1015; ++id) {
        lines << dialog.Text(id)->text();
    }
    return lines;
}

// Sets the fields alone. The texts change when OnInitDialog runs, either called directly or by
// opening the dialog.
void Fill(CDriveInfoDialog& dialog, const std::string& drive, std::uint32_t sectorsPerCluster,
          std::uint32_t bytesPerSector, std::uint64_t freeClusters, std::uint64_t totalClusters) {
    dialog.m_strDrive = drive;
    dialog.m_dwSectorsPerCluster = sectorsPerCluster;
    dialog.m_dwBytesPerSector = bytesPerSector;
    dialog.m_dwFreeClusters = freeClusters;
    dialog.m_dwTotalClusters = totalClusters;
}

TEST(DriveInfoDialog, WritesTheHeadingAndTheFourFiguresInPlainDecimal) {
    // The two 32-bit fields and the two 64-bit fields are tried at their own limits, so a
    // conversion to a narrower or a signed type would show as a wrong or negative number.
    constexpr std::uint32_t kMax32 = std::numeric_limits<std::uint32_t>::max();
    constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::string drive;
        std::uint32_t sectorsPerCluster, bytesPerSector;
        std::uint64_t freeClusters, totalClusters;
        const char* heading;
        QStringList lines;
    };
    const Case cases[] = {
        {"/home",
         8,
         512,
         250,
         980,
         "/home ﾄﾞﾗｲﾌﾞの情報",
         {"1ｸﾗｽﾀ当たりのｾｸﾀ数:8", "1ｾｸﾀ当たりのﾊﾞｲﾄ数:512", "使用可能ｸﾗｽﾀ数:250", "全ｸﾗｽﾀ数:980"}},
        // Counts past 2^32 (a 16 TiB drive at 4 KiB clusters) are printed whole, never wrapped.
        {"/",
         1,
         4096,
         (std::uint64_t{1} << 32) + 7,
         std::uint64_t{1} << 42,
         "/ ﾄﾞﾗｲﾌﾞの情報",
         {"1ｸﾗｽﾀ当たりのｾｸﾀ数:1", "1ｾｸﾀ当たりのﾊﾞｲﾄ数:4096", "使用可能ｸﾗｽﾀ数:4294967303",
          "全ｸﾗｽﾀ数:4398046511104"}},
        {"/mnt/x",
         kMax32,
         kMax32,
         kMax64,
         kMax64,
         "/mnt/x ﾄﾞﾗｲﾌﾞの情報",
         {"1ｸﾗｽﾀ当たりのｾｸﾀ数:4294967295", "1ｾｸﾀ当たりのﾊﾞｲﾄ数:4294967295",
          "使用可能ｸﾗｽﾀ数:18446744073709551615", "全ｸﾗｽﾀ数:18446744073709551615"}},
        // A drive that was never read: zeros, and a heading without a stray blank.
        {"",
         0,
         0,
         0,
         0,
         "ﾄﾞﾗｲﾌﾞの情報",
         {"1ｸﾗｽﾀ当たりのｾｸﾀ数:0", "1ｾｸﾀ当たりのﾊﾞｲﾄ数:0", "使用可能ｸﾗｽﾀ数:0", "全ｸﾗｽﾀ数:0"}},
        {"/media/写真",
         8,
         512,
         1,
         2,
         "/media/写真 ﾄﾞﾗｲﾌﾞの情報",
         {"1ｸﾗｽﾀ当たりのｾｸﾀ数:8", "1ｾｸﾀ当たりのﾊﾞｲﾄ数:512", "使用可能ｸﾗｽﾀ数:1", "全ｸﾗｽﾀ数:2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drive);
        CDriveInfoDialog dialog;
        Fill(dialog, c.drive, c.sectorsPerCluster, c.bytesPerSector, c.freeClusters,
             c.totalClusters);
        dialog.OnInitDialog();
        EXPECT_EQ(Heading(dialog), QString::fromUtf8(c.heading));
        // These headings fit the label, and a tip appears only beside a shortened one.
        EXPECT_TRUE(dialog.Text(1016)->toolTip().isEmpty());
        EXPECT_EQ(Lines(dialog), c.lines);
    }
}

TEST(DriveInfoDialog, IsTemplate138WithTheHardDiskIconAndTextsOnlyAtTheirNumbers) {
    CDriveInfoDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("ドライブ情報"));
    for (int id : {1012, 1013, 1014, 1015, 1016}) {
        ASSERT_NE(dialog.Text(id), nullptr) << id;
        EXPECT_EQ(dialog.Text(id)->text(), "Static") << id;  // until the dialog is shown
    }
    // The numbers next to the range belong to no text, and the lookup answers with null instead of
    // some other label.
    EXPECT_EQ(dialog.Text(1), nullptr);
    EXPECT_EQ(dialog.Text(1017), nullptr);

    const QImage expected = HardDiskIcon().toImage();
    int icons = 0;
    // Goes through all labels, as the icon has no number to ask for. The texts are labels too but
    // have no pixmap, so exactly one match is expected, compared pixel by pixel.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        const QPixmap pixmap = label->pixmap();
        if (!pixmap.isNull()) {
            ++icons;
            EXPECT_EQ(pixmap.toImage(), expected);
        }
    }
    EXPECT_EQ(icons, 1);
}

// The frame runs the dialog with exec(): the figures must be there when it opens, as they are
// then, every time it opens.
TEST(DriveInfoDialog, OpeningShowsTheFiguresAndOkClosesIt) {
    CDriveInfoDialog dialog;
    Fill(dialog, "/home", 8, 512, 250, 980);
    QString heading;
    QStringList lines;
    bool okIsDefault = false;
    // exec() does not return until the dialog closes, so the checks are queued first and run from
    // its event loop once the dialog is open. The results go into locals and are tested after it
    // has closed.
    QTimer::singleShot(0, &dialog, [&] {
        heading = Heading(dialog);
        lines = Lines(dialog);
        auto* ok = dialog.findChild<QPushButton*>();
        // A failed ASSERT leaves only this lambda, and the dialog stays open; the timer below then
        // ends it.
        ASSERT_NE(ok, nullptr);
        okIsDefault = ok->isDefault();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    // Without this a button that does not close the dialog would hang the test. The result -1
    // differs from Accepted, so the expectation on exec() fails instead.
    QTimer::singleShot(5000, &dialog, [&] { dialog.done(-1); });  // a dialog that stays open
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(heading, QString::fromUtf8("/home ﾄﾞﾗｲﾌﾞの情報"));
    EXPECT_EQ(lines.value(3), QString::fromUtf8("全ｸﾗｽﾀ数:980"));
    EXPECT_TRUE(okIsDefault);

    // The same object is opened a second time with other values, which a dialog that filled its
    // texts only once would not show.
    Fill(dialog, "/boot", 2, 512, 10, 20);
    dialog.show();
    EXPECT_EQ(Heading(dialog), QString::fromUtf8("/boot ﾄﾞﾗｲﾌﾞの情報"));
    EXPECT_EQ(Lines(dialog).value(0), QString::fromUtf8("1ｸﾗｽﾀ当たりのｾｸﾀ数:2"));
    dialog.hide();
}

TEST(DriveInfoDialog, ALongMountPointGivesWayInTheHeadingAndStaysWholeInItsTip) {
    CDriveInfoDialog dialog;
    // At 139 characters, 120 of them wide, the path cannot fit the heading, while its beginning
    // and its end remain recognisable.
    const std::string drive = "/media/someone/" + std::string(120, 'W') + "/end";
    Fill(dialog, drive, 8, 512, 250, 980);
    dialog.OnInitDialog();
    QLabel* heading = dialog.Text(1016);
    const QString suffix = QString::fromUtf8(" ﾄﾞﾗｲﾌﾞの情報");
    const QString text = heading->text();
    ASSERT_TRUE(text.endsWith(suffix)) << text.toStdString();
    // The mount point's two ends, joined by an ellipsis.
    const QStringList ends = text.chopped(suffix.size()).split(QChar(0x2026));
    ASSERT_EQ(ends.size(), 2) << text.toStdString();
    EXPECT_FALSE(ends[0].isEmpty());
    EXPECT_FALSE(ends[1].isEmpty());
    EXPECT_TRUE(QString::fromStdString(drive).startsWith(ends[0])) << text.toStdString();
    EXPECT_TRUE(QString::fromStdString(drive).endsWith(ends[1])) << text.toStdString();
    // Measured with the label's own font, the shortened text must fit the label's width.
    EXPECT_LE(QFontMetrics(heading->font()).horizontalAdvance(text), heading->width());
    EXPECT_EQ(heading->toolTip(), QString::fromStdString(drive) + suffix);

    // A short one afterwards loses the tip again.
    Fill(dialog, "/", 8, 512, 250, 980);
    // The same label is reused, so the tip set for the long path has to be cleared and not just
    // left unset.
    dialog.OnInitDialog();
    EXPECT_EQ(heading->text(), QString::fromUtf8("/ ﾄﾞﾗｲﾌﾞの情報"));
    EXPECT_TRUE(heading->toolTip().isEmpty());
}

}  // namespace
}  // namespace tamrisk
