// The about box, under Qt's offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>

#include "app/Settings.h"
#include "app/ui/AboutDialog.h"
#include "resources/ui/DriveImages.h"
#include "resources/ui/UiText.h"

namespace tamrisk {
namespace {

// The texts of the dialog's static controls, top to bottom.
QList<QLabel*> TextLabels(const QDialog& dialog) {
    // The icon sits in a QLabel too, so a label counts as text only when it has no pixmap.
    QList<QLabel*> labels;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->pixmap().isNull()) {
            labels << label;
        }
    }
    // Sorted by height in the dialog, so that an index in the tests means a place counted from the
    // top and does not depend on the order the labels were created in.
    std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
    return labels;
}

TEST(AboutDialog, ShowsTheIconVersionRightsAndWhereToFindHelp) {
    CAboutDialog about;
    EXPECT_EQ(about.windowTitle(), QString::fromUtf8("ﾊﾞｰｼﾞｮﾝ情報(Tamrisk)"));

    const QList<QLabel*> labels = TextLabels(about);
    // An assertion rather than an expectation: the lines below index up to labels[3] and must not
    // run on a shorter list.
    ASSERT_EQ(labels.size(), 4);
    EXPECT_EQ(labels[0]->text(), "Tamrisk Version 1.07");
    EXPECT_TRUE(labels[1]->text().contains("KOVELT Soft")) << labels[1]->text().toStdString();
    EXPECT_TRUE(labels[2]->text().contains(QString::fromUtf8("ヘルプ")));
    EXPECT_TRUE(labels[2]->text().contains("README"));
    EXPECT_TRUE(labels[3]->text().contains("issue tracker"));
    for (QLabel* label : labels) {
        EXPECT_TRUE(label->alignment() & Qt::AlignHCenter) << label->text().toStdString();
    }

    // The opposite filter to TextLabels: only labels with a pixmap. They are compared as images
    // because QPixmap has no comparison of its own.
    int icons = 0;
    for (QLabel* label : about.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) {
            ++icons;
            EXPECT_EQ(label->pixmap().toImage(), ApplicationIconPixmap(32).toImage());
        }
    }
    EXPECT_EQ(icons, 1);
}

// The program's own font (the Japanese one it picks at start-up): every text must fit its
// control on one line, or the box cuts it off.
TEST(AboutDialog, EveryTextFitsItsControlInTheProgramsFont) {
    std::optional<QFont> programFont;
    for (const char* family : {"IPAPGothic", "IPAGothic"}) {
        if (QFontDatabase::families().contains(family)) {
            programFont = QFont(family);
            programFont->setPointSize(9);
            break;
        }
    }
    if (!programFont) {
        GTEST_SKIP() << "no Japanese font installed (fonts-ipafont-gothic)";
    }
    // The font belongs to the whole application and is shared with the other tests, so it is kept
    // here and put back at the end. It is set before a dialog is built, so that the dialog is laid
    // out and drawn with it.
    const QFont previous = QApplication::font();
    QApplication::setFont(*programFont);
    // In either language: the English texts are longer, in the same template.
    for (int language : {kLanguageJapanese, kLanguageEnglish}) {
        ASSERT_TRUE(SetUiLanguage(language));
        CAboutDialog about;
        EXPECT_EQ(about.windowTitle(), language == kLanguageEnglish
                                           ? QStringLiteral("About Tamrisk")
                                           : QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(Tamrisk)"));
        for (QLabel* label : TextLabels(about)) {
            const QFontMetrics metrics(label->font());
            // The advance is measured as one unbroken line; a text exactly as wide as its label
            // still passes.
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width())
                << label->text().toStdString();
            EXPECT_LE(metrics.height(), label->height()) << label->text().toStdString();
            // The right edge is the last column inside the label, x + width - 1: a label at 10
            // that is 100 wide ends at 109.
            EXPECT_LE(label->geometry().right(), about.width());
        }
    }
    SetUiLanguage(kLanguageJapanese);
    QApplication::setFont(previous);
}

TEST(AboutDialog, OkAndEscapeCloseIt) {
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "OK");
        CAboutDialog about;
        // Queued before exec(), which blocks in its own event loop: the timer fires once that loop
        // runs. An ASSERT inside leaves only the lambda, so the dialog would then wait for the
        // timer below.
        QTimer::singleShot(0, &about, [&] {
            if (escape) {
                QTest::keyClick(&about, Qt::Key_Escape);
            } else {
                auto* ok = about.findChild<QPushButton*>();
                ASSERT_NE(ok, nullptr);
                EXPECT_EQ(ok->text(), "OK");
                EXPECT_TRUE(ok->isDefault());
                QTest::mouseClick(ok, Qt::LeftButton);
            }
        });
        // -1 is neither Rejected (0) nor Accepted (1), so a dialog that ignores the input fails
        // the comparison and does not hang the run. With the dialog as context, the timer dies
        // with it when it closes in time.
        QTimer::singleShot(5000, &about, [&] { about.done(-1); });  // one that stays open
        const int result = about.exec();
        EXPECT_EQ(result, escape ? QDialog::Rejected : QDialog::Accepted);
        EXPECT_FALSE(about.isVisible());
    }
}

}  // namespace
}  // namespace tamrisk
