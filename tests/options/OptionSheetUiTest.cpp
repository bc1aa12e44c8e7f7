// The options sheet driven through OnOptions, under Qt's offscreen platform: the sheet runs inside
// the services' run (never a blocking modal loop) and the message boxes are fakes.

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTest>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "options/ui/OptionSheet1.h"
#include "resources/Resources.h"
#include "resources/ui/DialogLayout.h"
#include "resources/ui/UiText.h"
#include "scan/ScanThreads.h"

namespace tamrisk {
namespace {

// The seven settings that the sheet edits.
struct Seven {
    ColorRef large;
    ColorRef small;
    int baseUnit;
    int doOnStart;
    int threshold;
    int orikaesi;
    int noShowFolder;

    static Seven Current() {
        return {g_crLargeColor, g_crSmallColor, g_nBaseUnit,    g_bDoOnStart,
                g_nThreshold,   g_nOrikaesi,    g_bNoShowFolder};
    }
    void Store() const {
        g_crLargeColor = large;
        g_crSmallColor = small;
        g_nBaseUnit = baseUnit;
        g_bDoOnStart = doOnStart;
        g_nThreshold = threshold;
        g_nOrikaesi = orikaesi;
        g_bNoShowFolder = noShowFolder;
    }
    bool operator==(const Seven&) const = default;
};

void PrintTo(const Seven& s, std::ostream* os) {
    *os << std::hex << "{large " << s.large << ", small " << s.small << std::dec << ", base "
        << s.baseUnit << ", start " << s.doOnStart << ", threshold " << s.threshold << ", wrap "
        << s.orikaesi << ", noShow " << s.noShowFolder << "}";
}

constexpr Seven kDefaults{Rgb(255, 0, 0), Rgb(0, 192, 0), 0, 0, 10, 0, 0};

struct Message {
    QString text;
    QString caption;
    QWidget* owner;
};
struct FieldError {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
    QWidget* owner;
};

// Records what a paint of a widget covered.
class PaintWatcher : public QObject {
  public:
    explicit PaintWatcher(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

class OptionSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_saved = Seven::Current();
        kDefaults.Store();
        m_services.chooseColor = [this](ColorRef initial, QWidget* parent) {
            m_chooserCalls.push_back({initial, parent});
            std::optional<ColorRef> answer;
            if (!m_colourAnswers.empty()) {
                answer = m_colourAnswers.front();
                m_colourAnswers.pop_front();
            }
            return answer;
        };
        m_services.message = [this](const QString& text, const QString& caption, QWidget* owner) {
            m_messages.push_back({text, caption, owner});
        };
        m_services.fieldError = [this](const QString& text, const QString& caption,
                                       QMessageBox::Icon icon, QWidget* owner) {
            m_fieldErrors.push_back({text, caption, icon, owner});
        };
        m_services.repaintGraph = [this] { ++m_graphRepaints; };
        m_services.run = [this](COptionSheet1& sheet) {
            sheet.show();
            sheet.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&sheet));
            if (m_drive) {
                m_drive(sheet);
            }
            const int result = sheet.isVisible() ? QDialog::Rejected : sheet.result();
            sheet.hide();
            return result;
        };
    }
    void TearDown() override { m_saved.Store(); }

    // Opens the sheet through the frame's handler; `drive` works it while it is open.
    void Open(std::function<void(COptionSheet1&)> drive) {
        m_drive = std::move(drive);
        OnOptions(&m_owner, m_services);
        m_drive = nullptr;
    }

    static QLineEdit* Field(COptionSheet1& sheet, int id) {
        return sheet.m_page1.ControlAs<QLineEdit>(id);
    }
    static QPushButton* Button(COptionSheet1& sheet, const QString& text) {
        for (QPushButton* button : sheet.findChildren<QPushButton*>()) {
            if (button->text() == text && button->parentWidget() == &sheet) {
                return button;
            }
        }
        return nullptr;
    }
    static void ClickOk(COptionSheet1& sheet) {
        QPushButton* ok = Button(sheet, QStringLiteral("OK"));
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    }

    QWidget m_owner;
    OptionServices m_services;
    std::function<void(COptionSheet1&)> m_drive;
    std::deque<std::optional<ColorRef>> m_colourAnswers;
    std::vector<std::pair<ColorRef, QWidget*>> m_chooserCalls;
    std::vector<Message> m_messages;
    std::vector<FieldError> m_fieldErrors;
    int m_graphRepaints = 0;
    Seven m_saved{};
};

TEST_F(OptionSheetTest, SheetHasTheOptionsAndScanTabsAndOkCancelHelpWithoutApply) {
    Open([](COptionSheet1& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("オプションプロパティ"));
        auto tabs = sheet.findChildren<QTabWidget*>();
        ASSERT_EQ(tabs.size(), 1);
        ASSERT_EQ(tabs[0]->count(), 2);
        EXPECT_EQ(tabs[0]->widget(0), &sheet.m_page1);
        EXPECT_EQ(tabs[0]->tabText(0), QStringLiteral("オプション"));
        EXPECT_EQ(tabs[0]->widget(1), &sheet.m_page3);
        EXPECT_EQ(tabs[0]->tabText(1), QStringLiteral("検索"));
        EXPECT_TRUE(sheet.m_page1.isVisible());
        EXPECT_FALSE(sheet.m_page1.isWindow());
        // At the corner of the tab's area: a dialog that is a page is not centred like a window.
        EXPECT_EQ(sheet.m_page1.pos(), QPoint(0, 0));
        EXPECT_TRUE(sheet.m_page1.parentWidget()->rect().contains(sheet.m_page1.geometry()));
        // The second page is made from its template, but nowhere to be seen.
        EXPECT_EQ(sheet.m_page2.windowTitle(), QStringLiteral("ﾀﾞｲｱﾛｸﾞ"));
        EXPECT_FALSE(sheet.m_page2.isVisible());
        EXPECT_EQ(tabs[0]->indexOf(&sheet.m_page2), -1);

        QStringList buttons;
        for (QPushButton* button : sheet.findChildren<QPushButton*>()) {
            if (button->parentWidget() == &sheet) {
                buttons << button->text();
            }
        }
        EXPECT_EQ(buttons, (QStringList{"OK", "キャンセル", "ヘルプ"}));
        EXPECT_TRUE(Button(sheet, "OK")->isDefault());

        // The page is template 136, in dialog units of its font.
        const DialogUnits units(sheet.m_page1.font());
        const DialogTemplate& page = FindDialogTemplate(136);
        EXPECT_EQ(sheet.m_page1.size(), QSize(units.X(page.width), units.Y(page.height)));
        for (const DialogControl& control : page.controls) {
            if (control.id == -1 || control.kind == ControlKind::kEdit ||
                control.kind == ControlKind::kSpin) {
                continue;  // an edit field gives its right edge to its spin
            }
            QWidget* widget = sheet.m_page1.Control(control.id);
            ASSERT_NE(widget, nullptr) << control.id;
            EXPECT_EQ(widget->parentWidget(), &sheet.m_page1);
            EXPECT_EQ(widget->geometry(), QRect(units.X(control.x), units.Y(control.y),
                                                units.X(control.width), units.Y(control.height)))
                << control.id;
        }
        // The first control has the focus.
        EXPECT_EQ(QApplication::focusWidget(), sheet.m_page1.Control(1004));
        ClickOk(sheet);
    });
}

TEST_F(OptionSheetTest, OkWithoutChangesKeepsTheSevenSettingsAndSaysNothing) {
    const Seven cases[] = {
        kDefaults,
        {Rgb(1, 2, 3), Rgb(250, 251, 252), 1, 1, 0, 5, 1},
        {0, 0xFFFFFF, 0, 1, 100, 100, 0},
    };
    for (const Seven& start : cases) {
        SCOPED_TRACE(testing::PrintToString(start));
        start.Store();
        m_messages.clear();
        m_graphRepaints = 0;
        Open([&](COptionSheet1& sheet) {
            COptionPage1& page = sheet.m_page1;
            EXPECT_EQ(page.ControlAs<QCheckBox>(1004)->isChecked(), start.doOnStart != 0);
            EXPECT_EQ(Field(sheet, 1009)->text(), QString::number(start.threshold));
            EXPECT_EQ(Field(sheet, 1013)->text(), QString::number(start.orikaesi));
            EXPECT_EQ(page.ControlAs<QCheckBox>(1015)->isChecked(), start.noShowFolder != 0);
            EXPECT_EQ(page.ControlAs<QRadioButton>(1007)->isChecked(), start.baseUnit == 0);
            EXPECT_EQ(page.ControlAs<QRadioButton>(1008)->isChecked(), start.baseUnit != 0);
            ClickOk(sheet);
        });
        EXPECT_EQ(Seven::Current(), start);
        EXPECT_TRUE(m_messages.empty());
        EXPECT_EQ(m_graphRepaints, 1);
    }
}

TEST_F(OptionSheetTest, EveryControlReachesItsSetting) {
    m_colourAnswers = {Rgb(10, 20, 30), Rgb(40, 50, 60)};
    Open([](COptionSheet1& sheet) {
        COptionPage1& page = sheet.m_page1;
        page.ControlAs<QCheckBox>(1004)->click();
        page.ControlAs<QPushButton>(1005)->click();
        page.ControlAs<QPushButton>(1006)->click();
        page.ControlAs<QRadioButton>(1008)->click();
        Field(sheet, 1009)->setText("55");
        page.ControlAs<QCheckBox>(1015)->click();
        ClickOk(sheet);
    });
    EXPECT_EQ(Seven::Current(), (Seven{Rgb(10, 20, 30), Rgb(40, 50, 60), 1, 1, 55, 0, 1}));
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_graphRepaints, 1);
}

TEST_F(OptionSheetTest, TheScanPageReachesTheScanSettings) {
    g_nLargestFiles = 1000;
    g_nScanThreads = 0;
    g_bHardLinksOnce = 0;
    g_bCrossFileSystems = 0;
    g_strExcludePatterns = "*.iso";
    Open([&](COptionSheet1& sheet) {
        COptionPage3& page = sheet.m_page3;
        EXPECT_EQ(page.ControlAs<QLineEdit>(1102)->text(), "1000");
        EXPECT_EQ(page.ControlAs<QPlainTextEdit>(1108)->toPlainText(), "*.iso");
        page.ControlAs<QLineEdit>(1102)->setText("25");
        page.ControlAs<QLineEdit>(1106)->setText("3");
        page.ControlAs<QCheckBox>(1104)->click();
        page.ControlAs<QCheckBox>(1105)->click();
        page.ControlAs<QPlainTextEdit>(1108)->setPlainText("*.iso\nnode_modules\n/build/cache");
        // A count that is no number keeps the sheet open on this page.
        page.ControlAs<QLineEdit>(1106)->setText("many");
        ClickOk(sheet);
        ASSERT_EQ(m_fieldErrors.size(), 1u);
        EXPECT_EQ(m_fieldErrors[0].text, QStringLiteral("正の整数を入力してください。"));
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_TRUE(page.isVisible()) << "the page with the refused field is shown";
        page.ControlAs<QLineEdit>(1106)->setText("3");
        ClickOk(sheet);
    });
    EXPECT_EQ(g_nLargestFiles, 25);
    EXPECT_EQ(g_nScanThreads, 3);
    EXPECT_EQ(g_bHardLinksOnce, 1);
    EXPECT_EQ(g_bCrossFileSystems, 1);
    EXPECT_EQ(g_strExcludePatterns, "*.iso\nnode_modules\n/build/cache");
    EXPECT_EQ(Seven::Current(), kDefaults) << "the options page's settings are untouched";
    // Cancel keeps them.
    Open([](COptionSheet1& sheet) {
        sheet.m_page3.ControlAs<QCheckBox>(1104)->click();
        sheet.reject();
    });
    EXPECT_EQ(g_bHardLinksOnce, 1);
    g_nLargestFiles = 1000;
    g_nScanThreads = 0;
    g_bHardLinksOnce = 0;
    g_bCrossFileSystems = 0;
    g_strExcludePatterns.clear();
}

TEST_F(OptionSheetTest, TheThreadCountStaysWithinWhatAWalkCanUse) {
    g_nScanThreads = 0;
    Open([&](COptionSheet1& sheet) {
        COptionPage3& page = sheet.m_page3;
        EXPECT_EQ(page.ControlAs<QAbstractSlider>(1107)->maximum(), MostScanThreads());
        page.ControlAs<QLineEdit>(1106)->setText("100000");
        ClickOk(sheet);
    });
    EXPECT_TRUE(m_fieldErrors.empty());
    EXPECT_EQ(g_nScanThreads, MostScanThreads());
    g_nScanThreads = 0;
}

TEST_F(OptionSheetTest, ChangedWrapCountAsksOnceForARestart) {
    struct Case {
        const char* typed;
        int stored;
        bool asks;
    } cases[] = {
        {"3", 3, true},
        {" 0 ", 0, false},  // the same number, written differently
        {"-1", -1, true},
        {"150", 150, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        kDefaults.Store();
        m_messages.clear();
        Open([&](COptionSheet1& sheet) {
            Field(sheet, 1013)->setText(c.typed);
            ClickOk(sheet);
        });
        EXPECT_EQ(g_nOrikaesi, c.stored);
        ASSERT_EQ(m_messages.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(m_messages[0].text,
                      QStringLiteral("折り返し数を変更したときはTamriskを再起動してください。"));
            EXPECT_EQ(m_messages[0].caption, QStringLiteral("Tamrisk"));
            EXPECT_EQ(m_messages[0].owner, &m_owner);
        }
    }
}

TEST_F(OptionSheetTest, NumbersBeyondTheSpinRangeAreStoredAndShowAsTheRangeEndNextTime) {
    struct Case {
        int field;
        const char* typed;
        int stored;
        const char* shownNext;
    } cases[] = {
        {1009, "150", 150, "100"},
        {1013, "150", 150, "100"},
        {1013, "-3", -3, "0"},
        // Only the low 16 bits reach the spin: 65636 is 100 there, 65535 is -1.
        {1009, "65636", 65636, "100"},
        {1009, "65535", 65535, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
        kDefaults.Store();
        Open([&](COptionSheet1& sheet) {
            Field(sheet, c.field)->setText(c.typed);
            ClickOk(sheet);
        });
        EXPECT_EQ(c.field == 1009 ? g_nThreshold : g_nOrikaesi, c.stored);
        Open([&](COptionSheet1& sheet) {
            EXPECT_EQ(Field(sheet, c.field)->text(), QString::fromUtf8(c.shownNext));
            ClickOk(sheet);
        });
        EXPECT_EQ(c.field == 1009 ? g_nThreshold : g_nOrikaesi, QString(c.shownNext).toInt());
    }
}

TEST_F(OptionSheetTest, ThresholdSpinArrowsStayWithinZeroToHundred) {
    Open([](COptionSheet1& sheet) {
        auto* spin = sheet.m_page1.ControlAs<QAbstractSlider>(1011);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->minimum(), 0);
        EXPECT_EQ(spin->maximum(), 100);
        EXPECT_EQ(spin->value(), 10);
        Field(sheet, 1009)->setFocus();
        QTest::keyClick(Field(sheet, 1009), Qt::Key_Up);
        EXPECT_EQ(Field(sheet, 1009)->text(), QStringLiteral("11"));
        ClickOk(sheet);
    });
    EXPECT_EQ(g_nThreshold, 11);
}

TEST_F(OptionSheetTest, BaseUnitFollowsTheRadioPair) {
    struct Case {
        int stored;
        int clicked;  // 0: none
        int checkedAtOpen;
        int result;
    } cases[] = {
        {0, 0, 1007, 0}, {0, 1008, 1007, 1}, {1, 1007, 1008, 0},
        {1, 0, 1008, 1}, {2, 0, 1008, 1},    {-1, 0, 1008, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " click " + std::to_string(c.clicked));
        g_nBaseUnit = c.stored;
        Open([&](COptionSheet1& sheet) {
            COptionPage1& page = sheet.m_page1;
            const int other = c.checkedAtOpen == 1007 ? 1008 : 1007;
            EXPECT_TRUE(page.ControlAs<QRadioButton>(c.checkedAtOpen)->isChecked());
            EXPECT_FALSE(page.ControlAs<QRadioButton>(other)->isChecked());
            if (c.clicked) {
                QTest::mouseClick(page.ControlAs<QRadioButton>(c.clicked), Qt::LeftButton);
            }
            ClickOk(sheet);
        });
        EXPECT_EQ(g_nBaseUnit, c.result);
    }
}

TEST_F(OptionSheetTest, TheLanguageIsChosenStoredAndSaidToApplyAtTheNextStart) {
    struct Case {
        int stored;
        int clicked;  // 0: none
        bool ok;      // false: Cancel
        int checkedAtOpen;
        int result;
    } cases[] = {
        {kLanguageJapanese, 0, true, 1016, kLanguageJapanese},
        {kLanguageJapanese, 1017, true, 1016, kLanguageEnglish},
        {kLanguageEnglish, 1016, true, 1017, kLanguageJapanese},
        {kLanguageEnglish, 1017, true, 1017, kLanguageEnglish},
        {kLanguageJapanese, 1017, false, 1016, kLanguageJapanese},
    };
    const QString japanese =
        QStringLiteral("言語の変更は、次にTamriskを起動したときから有効になります。");
    const QString english =
        QStringLiteral("The new language applies from the next start of Tamrisk.");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " click " + std::to_string(c.clicked));
        g_nLanguage = c.stored;
        m_messages.clear();
        Open([&](COptionSheet1& sheet) {
            COptionPage1& page = sheet.m_page1;
            EXPECT_TRUE(page.ControlAs<QRadioButton>(c.checkedAtOpen)->isChecked());
            if (c.clicked) {
                QTest::mouseClick(page.ControlAs<QRadioButton>(c.clicked), Qt::LeftButton);
            }
            if (c.ok) {
                ClickOk(sheet);
            } else {
                QTest::mouseClick(Button(sheet, QStringLiteral("キャンセル")), Qt::LeftButton);
            }
        });
        EXPECT_EQ(g_nLanguage, c.result);
        if (c.result == c.stored) {
            EXPECT_TRUE(m_messages.empty());
        } else {
            // Told in the window's language (Japanese here) and in the one chosen, once.
            ASSERT_EQ(m_messages.size(), 1u);
            EXPECT_EQ(m_messages[0].text,
                      c.result == kLanguageEnglish ? japanese + "\n" + english : japanese);
            EXPECT_EQ(m_messages[0].caption, QStringLiteral("Tamrisk"));
        }
    }
    g_nLanguage = kLanguageJapanese;
}

TEST_F(OptionSheetTest, ChosenColourRepaintsItsSwatchAtOnceButNotTheGraph) {
    const ColorRef chosen = Rgb(0x12, 0x34, 0x56);
    m_colourAnswers = {chosen, std::nullopt};
    Open([&](COptionSheet1& sheet) {
        COptionPage1& page = sheet.m_page1;
        auto swatch = [&](int id) {
            const QRect button = page.Control(id)->geometry();
            const int h = button.height();
            const int d = h / 4;
            return QRect(button.left() - d - h, button.top(), h, h);
        };
        auto colourAt = [](const QImage& image, QPoint p) {
            const QColor c = image.pixelColor(p);
            return Rgb(c.red(), c.green(), c.blue());
        };
        auto expectSwatch = [&](const QImage& image, int id, ColorRef colour) {
            SCOPED_TRACE(id);
            const QRect square = swatch(id);
            for (QPoint inside : {square.topLeft(), square.topRight(), square.bottomLeft(),
                                  square.bottomRight(), square.center()}) {
                EXPECT_EQ(colourAt(image, inside), colour) << inside.x() << "," << inside.y();
            }
            const int midY = square.center().y();
            const int midX = square.center().x();
            for (QPoint outside :
                 {QPoint(square.left() - 1, midY), QPoint(square.right() + 1, midY),
                  QPoint(midX, square.top() - 1)}) {
                EXPECT_NE(colourAt(image, outside), colour) << outside.x() << "," << outside.y();
            }
        };
        ASSERT_GE(swatch(1005).left(), 0);
        expectSwatch(page.grab().toImage(), 1005, kDefaults.large);
        expectSwatch(page.grab().toImage(), 1006, kDefaults.small);

        QTest::qWait(50);
        PaintWatcher watcher(&page);
        QTest::mouseClick(page.ControlAs<QPushButton>(1005), Qt::LeftButton);
        ASSERT_EQ(m_chooserCalls.size(), 1u);
        EXPECT_EQ(m_chooserCalls[0].first, kDefaults.large);
        EXPECT_EQ(m_chooserCalls[0].second, &page);
        // The page asked to be painted again where the swatch is, and paints the new colour.
        QTest::qWait(50);
        EXPECT_TRUE(watcher.painted.contains(swatch(1005)));
        const QImage after = page.grab().toImage();
        expectSwatch(after, 1005, chosen);
        expectSwatch(after, 1006, kDefaults.small);
        EXPECT_EQ(m_graphRepaints, 0);

        // A cancelled chooser changes nothing.
        QTest::mouseClick(page.ControlAs<QPushButton>(1006), Qt::LeftButton);
        ASSERT_EQ(m_chooserCalls.size(), 2u);
        EXPECT_EQ(m_chooserCalls[1].first, kDefaults.small);
        expectSwatch(page.grab().toImage(), 1006, kDefaults.small);
        ClickOk(sheet);
    });
    EXPECT_EQ(g_crLargeColor, chosen);
    EXPECT_EQ(g_crSmallColor, kDefaults.small);
    EXPECT_EQ(m_graphRepaints, 1);
}

// The colour of the growth since a compared result: beside the other two, chosen and stored as
// they are.
TEST_F(OptionSheetTest, TheGrowthColourHasItsSwatchAndIsStoredOnOk) {
    const ColorRef chosen = Rgb(0x65, 0x43, 0x21);
    g_crGrowthColor = kDefaultGrowthColor;
    m_colourAnswers = {chosen};
    Open([&](COptionSheet1& sheet) {
        COptionPage1& page = sheet.m_page1;
        QPushButton* button = page.ControlAs<QPushButton>(1018);
        ASSERT_NE(button, nullptr);
        const QRect place = button->geometry();
        const QPoint centre(place.left() - place.height() / 4 - place.height() / 2,
                            place.center().y());
        auto colourAt = [&] {
            const QColor c = page.grab().toImage().pixelColor(centre);
            return Rgb(c.red(), c.green(), c.blue());
        };
        EXPECT_EQ(colourAt(), kDefaultGrowthColor);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(m_chooserCalls.size(), 1u);
        EXPECT_EQ(m_chooserCalls[0].first, kDefaultGrowthColor);
        QTest::qWait(50);
        EXPECT_EQ(colourAt(), chosen);
        ClickOk(sheet);
    });
    EXPECT_EQ(g_crGrowthColor, chosen);
    EXPECT_EQ(g_crLargeColor, kDefaults.large);
}

TEST_F(OptionSheetTest, AnythingButOkChangesNothingAlsoChosenColours) {
    const std::pair<const char*, std::function<void(COptionSheet1&)>> endings[] = {
        {"cancel button",
         [](COptionSheet1& sheet) {
             QTest::mouseClick(Button(sheet, QStringLiteral("キャンセル")), Qt::LeftButton);
         }},
        {"Escape in a field",
         [](COptionSheet1& sheet) { QTest::keyClick(Field(sheet, 1009), Qt::Key_Escape); }},
        {"closed", [](COptionSheet1& sheet) { sheet.close(); }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        m_colourAnswers = {Rgb(9, 9, 9)};
        Open([&](COptionSheet1& sheet) {
            COptionPage1& page = sheet.m_page1;
            page.ControlAs<QPushButton>(1005)->click();
            EXPECT_EQ(page.m_crLargeColor, Rgb(9, 9, 9));
            page.ControlAs<QCheckBox>(1004)->click();
            page.ControlAs<QRadioButton>(1008)->click();
            Field(sheet, 1009)->setText("50");
            Field(sheet, 1013)->setText("4");
            end(sheet);
            EXPECT_FALSE(sheet.isVisible());
            EXPECT_EQ(sheet.result(), QDialog::Rejected);
        });
        EXPECT_EQ(Seven::Current(), kDefaults);
        EXPECT_TRUE(m_messages.empty());
        EXPECT_EQ(m_graphRepaints, 0);
    }
}

TEST_F(OptionSheetTest, EnterInAFieldConfirmsTheSheet) {
    Open([](COptionSheet1& sheet) {
        Field(sheet, 1009)->setFocus();
        QTest::keyClicks(Field(sheet, 1009), "5");  // after the "10" already there
        QTest::keyClick(Field(sheet, 1009), Qt::Key_Return);
        EXPECT_FALSE(sheet.isVisible());
    });
    EXPECT_EQ(g_nThreshold, 105);
}

TEST_F(OptionSheetTest, FieldsMustHoldTheirKindOfNumber) {
    const QString positive = QStringLiteral("正の整数を入力してください。");
    const QString integer = QStringLiteral("整数を入力してください。");
    struct Case {
        int field;
        QString typed;
        QString complaint;  // empty: accepted
        std::int64_t stored;
    } cases[] = {
        {1009, " 42 ", {}, 42},
        {1009, "\t7\t", {}, 7},
        {1009, "+5", {}, 5},
        {1009, "007", {}, 7},
        {1009, "-3", positive, 0},
        {1009, "-0", positive, 0},
        {1009, "abc", positive, 0},
        {1009, "", positive, 0},
        {1009, "  ", positive, 0},
        {1009, "4 2", positive, 0},
        {1009, "12abc", positive, 0},
        {1009, "１２", positive, 0},  // full-width digits
        {1009, "4294967296", positive, 0},
        {1013, "-3", {}, -3},
        {1013, " 12 ", {}, 12},
        {1013, "-2147483648", {}, -2147483648LL},
        {1013, "2147483647", {}, 2147483647},
        {1013, "abc", integer, 0},
        {1013, "", integer, 0},
        {1013, "- 3", integer, 0},
        {1013, "--3", integer, 0},
        {1013, "2147483648", integer, 0},
        {1013, "-2147483649", integer, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " \"" + c.typed.toStdString() + "\"");
        kDefaults.Store();
        m_fieldErrors.clear();
        Open([&](COptionSheet1& sheet) {
            QLineEdit* field = Field(sheet, c.field);
            field->setText(c.typed);
            ClickOk(sheet);
            if (c.complaint.isEmpty()) {
                EXPECT_TRUE(m_fieldErrors.empty());
                EXPECT_FALSE(sheet.isVisible());
                return;
            }
            ASSERT_EQ(m_fieldErrors.size(), 1u);
            EXPECT_EQ(m_fieldErrors[0].text, c.complaint);
            EXPECT_EQ(m_fieldErrors[0].caption, QStringLiteral("Tamrisk"));
            EXPECT_EQ(m_fieldErrors[0].icon, QMessageBox::Warning);
            EXPECT_EQ(m_fieldErrors[0].owner, &sheet);
            // Still open, with the refused text selected in its field.
            EXPECT_TRUE(sheet.isVisible());
            EXPECT_TRUE(field->hasFocus());
            EXPECT_EQ(field->selectedText(), c.typed);
            EXPECT_EQ(Seven::Current(), kDefaults);
            // Put right, it goes through.
            field->setText("8");
            ClickOk(sheet);
            EXPECT_FALSE(sheet.isVisible());
            EXPECT_EQ(m_fieldErrors.size(), 1u);
        });
        const std::int64_t expected = c.complaint.isEmpty() ? c.stored : 8;
        if (c.field == 1009) {
            EXPECT_EQ(g_nThreshold, expected);
        } else {
            EXPECT_EQ(g_nOrikaesi, expected);
        }
    }
}

TEST_F(OptionSheetTest, TheThresholdIsCheckedBeforeTheWrapCount) {
    Open([&](COptionSheet1& sheet) {
        Field(sheet, 1009)->setText("x");
        Field(sheet, 1013)->setText("y");
        ClickOk(sheet);
        ASSERT_EQ(m_fieldErrors.size(), 1u);
        EXPECT_EQ(m_fieldErrors[0].text, QStringLiteral("正の整数を入力してください。"));
        EXPECT_TRUE(Field(sheet, 1009)->hasFocus());
        Field(sheet, 1009)->setText("1");
        ClickOk(sheet);
        ASSERT_EQ(m_fieldErrors.size(), 2u);
        EXPECT_EQ(m_fieldErrors[1].text, QStringLiteral("整数を入力してください。"));
        EXPECT_TRUE(Field(sheet, 1013)->hasFocus());
        QTest::mouseClick(Button(sheet, QStringLiteral("キャンセル")), Qt::LeftButton);
    });
    EXPECT_EQ(Seven::Current(), kDefaults);
}

TEST_F(OptionSheetTest, HelpDoesNothing) {
    // The program's help, reachable from anywhere in the application by F1.
    int helpOpened = 0;
    QAction help(&m_owner);
    help.setShortcut(Qt::Key_F1);
    help.setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(&help, &QAction::triggered, [&] { ++helpOpened; });
    m_owner.addAction(&help);
    m_owner.show();

    Open([&](COptionSheet1& sheet) {
        const auto windowsBefore = QApplication::topLevelWidgets();
        QTest::mouseClick(Button(sheet, QStringLiteral("ヘルプ")), Qt::LeftButton);
        QTest::keyClick(Field(sheet, 1009), Qt::Key_F1);
        QTest::qWait(20);
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(QApplication::activeWindow(), &sheet);
        EXPECT_EQ(QApplication::topLevelWidgets(), windowsBefore);
        ClickOk(sheet);
    });
    EXPECT_EQ(helpOpened, 0);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(m_fieldErrors.empty());
    EXPECT_TRUE(m_chooserCalls.empty());
    EXPECT_EQ(Seven::Current(), kDefaults);
}

TEST_F(OptionSheetTest, SheetConfirmedWithoutBeingShownConfirmsWhatItWouldHaveShown) {
    g_nThreshold = 150;
    m_services.run = [](COptionSheet1& sheet) {
        sheet.accept();
        return sheet.result();
    };
    OnOptions(&m_owner, m_services);
    EXPECT_EQ(g_nThreshold, 100);
    EXPECT_EQ(m_graphRepaints, 1);
}

// The text of a control as the control draws it, and the room the control gives it: the
// rectangle the style draws the text in, or the label's own (word-wrapped when it wraps). A line
// counts as tall as the font's height, the unit dialog heights are made of (the bounding box
// rounds the font's fractional height up, by a pixel at some sizes). Null rectangles for a widget
// that shows no text.
struct TextPlace {
    QRect needed;
    QRect room;
};
TextPlace PlaceOfText(QWidget* widget) {
    const QFontMetrics metrics = widget->fontMetrics();
    auto measure = [&](const QRect& room, int flags, const QString& text) {
        QRect needed = metrics.boundingRect(room, flags, text);
        needed.setHeight(std::max(1, needed.height() / metrics.height()) * metrics.height());
        return TextPlace{needed, room};
    };
    QStyle* style = widget->style();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty()) {
            return {};
        }
        return measure(label->contentsRect(),
                       static_cast<int>(label->alignment()) |
                           (label->wordWrap() ? static_cast<int>(Qt::TextWordWrap) : 0),
                       label->text());
    }
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.lineWidth = 1;
        // The style makes the title's place as wide as the title: it must lie within the box.
        return {style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box),
                box->rect()};
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->text().isEmpty()) {
            return {};
        }
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QStyle::SubElement contents =
            qobject_cast<QCheckBox*>(button)      ? QStyle::SE_CheckBoxContents
            : qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                                  : QStyle::SE_PushButtonContents;
        return measure(style->subElementRect(contents, &option, button),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, button->text());
    }
    return {};
}

// In the program's Japanese font (whichever of the two it finds) at the sizes a desktop sets,
// every text of every page and of the sheet itself is whole where the sheet's fixed size puts
// its control: inside the control, and the control inside its page.
TEST(OptionSheetTexts, EveryTextIsWholeInItsControlAtTheSheetsSize) {
    QStringList families;
    for (const char* family : {"IPAPGothic", "IPAGothic"}) {
        if (QFontDatabase::families().contains(family)) {
            families << family;
        }
    }
    if (families.isEmpty()) {
        GTEST_SKIP() << "no Japanese font installed (fonts-ipafont-gothic)";
    }
    struct RestoreFontAndLanguage {
        QFont font = QApplication::font();
        ~RestoreFontAndLanguage() {
            QApplication::setFont(font);
            SetUiLanguage(kLanguageJapanese);
        }
    } restore;
    // In each language: the English texts are longer, in the same templates.
    for (int language : {kLanguageJapanese, kLanguageEnglish}) {
        ASSERT_TRUE(SetUiLanguage(language));
        for (const QString& family : families) {
            for (int pointSize = 8; pointSize <= 20; ++pointSize) {
                QFont font(family);
                font.setPointSize(pointSize);
                QApplication::setFont(font);
                COptionSheet1 sheet;
                sheet.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
                auto* tabs = sheet.findChild<QTabWidget*>();
                ASSERT_NE(tabs, nullptr);
                int measured = 0;
                for (int page = 0; page < tabs->count(); ++page) {
                    tabs->setCurrentIndex(page);
                    QWidget* pageWidget = tabs->widget(page);
                    SCOPED_TRACE(std::string(language == kLanguageEnglish ? "English, " : "") +
                                 tabs->tabText(page).toStdString() + ", " + family.toStdString() +
                                 " " + std::to_string(pointSize) + " pt, sheet " +
                                 std::to_string(sheet.width()) + "x" +
                                 std::to_string(sheet.height()));
                    EXPECT_TRUE(
                        pageWidget->parentWidget()->rect().contains(pageWidget->geometry()));
                    for (QWidget* control : pageWidget->findChildren<QWidget*>()) {
                        if (control->parentWidget() != pageWidget) {
                            continue;
                        }
                        EXPECT_TRUE(pageWidget->rect().contains(control->geometry()))
                            << control->metaObject()->className() << " beyond its page";
                        const TextPlace text = PlaceOfText(control);
                        if (text.room.isNull()) {
                            continue;
                        }
                        ++measured;
                        EXPECT_TRUE(text.room.contains(text.needed))
                            << control->metaObject()->className() << " \""
                            << control
                                   ->property(qobject_cast<QGroupBox*>(control) ? "title" : "text")
                                   .toString()
                                   .toStdString()
                            << "\" needs " << text.needed.width() << "x" << text.needed.height()
                            << " at " << text.needed.x() << "," << text.needed.y() << ", has "
                            << text.room.width() << "x" << text.room.height() << " at "
                            << text.room.x() << "," << text.room.y();
                    }
                }
                for (auto* button : sheet.findChildren<QPushButton*>()) {
                    if (button->parentWidget() == &sheet) {
                        const TextPlace text = PlaceOfText(button);
                        EXPECT_TRUE(text.room.contains(text.needed))
                            << button->text().toStdString();
                    }
                }
                EXPECT_GE(measured, 19) << "the texts of both pages (14 and 5)";
            }
        }
    }
}

}  // namespace
}  // namespace tamrisk
