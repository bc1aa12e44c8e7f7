// Dialog templates laid out as widgets, under Qt's offscreen platform.

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "resources/Resources.h"
#include "resources/ui/DialogLayout.h"

namespace tamrisk {
namespace {

using K = ControlKind;

// Dialog base units measured here, independently of DialogUnits.
struct Expected {
    // Averages the advance of all 52 letters and rounds to the nearest whole pixel, with halves
    // going up: 364 / 52 is exactly 7, while 390 / 52 = 7.5 becomes 8. The string is measured in
    // one piece, so the rounding happens once and not per letter.
    explicit Expected(const QFont& font) {
        const QFontMetrics metrics(font);
        const int letters =
            metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        averageWidth = static_cast<int>(std::lround(letters / 52.0));
        height = metrics.height();
    }
    // Multiplies before dividing, and lets integer division drop the rest of each value on its
    // own. With an average width of 7 and a height of 15, Place(35, 5, 110, 8) gives x = 245 / 4 =
    // 61, y = 75 / 8 = 9, width 770 / 4 = 192 and height 120 / 8 = 15. A right edge can therefore
    // differ by a pixel from the conversion of x + width.
    QRect Place(int x, int y, int width, int height_) const {
        return {x * averageWidth / 4, y * height / 8, width * averageWidth / 4,
                height_ * height / 8};
    }
    // Both are set in the constructor's body, in pixels of the measured font. Place needs them and
    // has no fallback for a zero.
    int averageWidth;
    int height;
};

// The tests measure this same font on both sides, so the expected values follow whatever font Qt
// finds for the family name. No pixel size is written down anywhere.
QFont TestFont(int pointSize) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(pointSize);
    return font;
}

TEST(DialogUnits, FollowTheFontsAverageLetterWidthAndHeight) {
    // Several sizes, because a fixed pair of units could match one font by chance.
    for (int pointSize : {7, 9, 12, 20}) {
        const QFont font = TestFont(pointSize);
        const Expected expected(font);
        const DialogUnits units(font);
        SCOPED_TRACE(pointSize);
        EXPECT_EQ(units.AverageCharWidth(), expected.averageWidth);
        EXPECT_EQ(units.CharHeight(), expected.height);
        // The small values show the truncation: with an average width of 7, 1 gives 7 / 4 = 1 and
        // 3 gives 21 / 4 = 5. Rounding to nearest would give 2 for the first.
        for (int dlu : {0, 1, 3, 4, 8, 50, 187, 273}) {
            EXPECT_EQ(units.X(dlu), dlu * expected.averageWidth / 4) << dlu;
            EXPECT_EQ(units.Y(dlu), dlu * expected.height / 8) << dlu;
        }
    }
    // A wider font gives wider units.
    EXPECT_GT(DialogUnits(TestFont(20)).X(100), DialogUnits(TestFont(9)).X(100));
}

class DialogLayoutTest : public ::testing::Test {
  protected:
    // Lays out `dialogTemplate` in a fresh dialog with the test font.
    const DialogLayout& Make(const DialogTemplate& dialogTemplate) {
        // Each call starts over with a new dialog. The layout reference and the widget pointers
        // from an earlier call are dead afterwards and must be fetched again.
        m_dialog = std::make_unique<QDialog>();
        // Set before the layout is built, since the expected places are measured from the dialog's
        // font. A font set later would leave controls placed for another one.
        m_dialog->setFont(TestFont(9));
        m_layout = std::make_unique<DialogLayout>(m_dialog.get(), dialogTemplate);
        return *m_layout;
    }
    // Focus and key events need an active window, so this waits for activation. A failed ASSERT
    // here returns from this helper only; the calling test records the failure and goes on.
    void ShowActive() {
        m_dialog->show();
        m_dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
    }
    // Reads the font back from the dialog, so Make must have run first.
    Expected Units() const { return Expected(m_dialog->font()); }

    // Members are destroyed in reverse order, so at the end of a test the layout goes before the
    // dialog whose widgets it refers to.
    std::unique_ptr<QDialog> m_dialog;
    std::unique_ptr<DialogLayout> m_layout;
};

TEST_F(DialogLayoutTest, ProgressTemplatePlacesItsControlsAndSizesTheDialog) {
    const DialogTemplate& progress = FindDialogTemplate(130);
    const DialogLayout& layout = Make(progress);
    const Expected units = Units();

    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Tamrisk"));
    const QRect client = units.Place(0, 0, progress.width, progress.height);
    // Size, minimum and maximum all equal the template's client area, which means the user cannot
    // resize the dialog.
    EXPECT_EQ(m_dialog->size(), client.size());
    EXPECT_EQ(m_dialog->minimumSize(), client.size());
    EXPECT_EQ(m_dialog->maximumSize(), client.size());

    for (const DialogControl& control : progress.controls) {
        // Several controls may share -1, so it names none of them and the lookup below would
        // return null.
        if (control.id == -1) {
            continue;
        }
        QWidget* widget = layout.Control(control.id);
        ASSERT_NE(widget, nullptr) << control.id;
        // Geometry is relative to the parent, so the comparison with template places holds only
        // for direct children of the dialog.
        EXPECT_EQ(widget->parentWidget(), m_dialog.get()) << control.id;
        EXPECT_EQ(widget->geometry(),
                  units.Place(control.x, control.y, control.width, control.height))
            << control.id;
    }
    // The unnumbered heading is there too, at its place, though nobody can look it up.
    const auto labels = m_dialog->findChildren<QLabel*>();
    // Found by its caption, as it has no number of its own.
    const auto heading = std::find_if(labels.begin(), labels.end(), [](QLabel* label) {
        return label->text() == QStringLiteral("検索しています");
    });
    // Guards the dereference in the next check.
    ASSERT_NE(heading, labels.end());
    EXPECT_EQ((*heading)->geometry(), units.Place(35, 5, 110, 8));

    auto* path = layout.ControlAs<QLabel>(1001);
    ASSERT_NE(path, nullptr);
    // The mask leaves out the vertical flags, which this check does not care about.
    EXPECT_EQ(path->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(path->wordWrap());
    // Plain text keeps a name containing characters such as < or & from being read as markup.
    EXPECT_EQ(path->textFormat(), Qt::PlainText);

    auto* bar = layout.ControlAs<QProgressBar>(1003);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);

    auto* cancel = layout.ControlAs<QPushButton>(2);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("中断"));
}

TEST_F(DialogLayoutTest, ControlLookupByUnknownNumberGivesNull) {
    const DialogLayout& layout = Make(FindDialogTemplate(130));
    // Covers the mark for unnumbered controls, zero, numbers this template does not use and a
    // large one. Each must give null and not a neighbouring control.
    for (int id : {-1, 0, 1, 1002, 65535}) {
        EXPECT_EQ(layout.Control(id), nullptr) << id;
    }
    // ControlAs also checks the widget's type, so a number that exists still gives null when asked
    // for as the wrong kind.
    EXPECT_EQ(layout.ControlAs<QPushButton>(1003), nullptr);  // 1003 is the progress bar
}

// Three rounds, each with a dialog of its own: button 2 rejects, Escape rejects, and button 1 of
// another template accepts.
TEST_F(DialogLayoutTest, CancelButtonAndEscapeRejectOkAccepts) {
    const DialogLayout& progress = Make(FindDialogTemplate(130));
    ShowActive();
    // A spy counts only signals sent after it is made, so it has to exist before the click.
    QSignalSpy rejected(m_dialog.get(), &QDialog::rejected);
    QTest::mouseClick(progress.Control(2), Qt::LeftButton);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(m_dialog->isVisible());

    // Replaces the dialog, which also ends the life of the layout that `progress` refers to. It is
    // not used after this.
    Make(FindDialogTemplate(130));
    ShowActive();
    QSignalSpy escaped(m_dialog.get(), &QDialog::rejected);
    // Sent to the dialog itself; QDialog turns Escape into a reject, without any button being
    // involved.
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(escaped.count(), 1);
    EXPECT_FALSE(m_dialog->isVisible());

    const DialogLayout& info = Make(FindDialogTemplate(138));
    ShowActive();
    auto* ok = info.ControlAs<QPushButton>(1);
    ASSERT_NE(ok, nullptr);
    // The default mark is what lets Enter reach this button from elsewhere in the dialog.
    EXPECT_TRUE(ok->isDefault());
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
}

TEST_F(DialogLayoutTest, EnterPressesTheDefaultButton) {
    const DialogLayout& info = Make(FindDialogTemplate(138));
    ShowActive();
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    // The key goes to control 1016 and not to the button. The control leaves it unhandled, so it
    // travels up to the dialog, which clicks its default button.
    QTest::keyClick(info.Control(1016), Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
}

TEST_F(DialogLayoutTest, StaticTextsWrapWhenTallerThanALineOrBroken) {
    // The samples sit on either side of the wrapping rule. Heights 8 and 9 separate one line from
    // taller, control 12 is one line high but holds a line feed, and control 13 holds text that
    // looks like markup.
    const DialogTemplate sample{1,
                                "sample",
                                200,
                                100,
                                {
                                    {10, K::kStaticLeft, "one line", 0, 0, 100, 8},
                                    {11, K::kStaticLeft, "taller", 0, 10, 100, 9},
                                    {12, K::kStaticCenter, "two\nlines", 0, 20, 100, 8},
                                    {13, K::kStaticCenter, "<b>not bold</b>", 0, 30, 100, 8},
                                }};
    const DialogLayout& layout = Make(sample);
    struct Case {
        int id;
        bool wraps;
        Qt::Alignment horizontal;
    };
    // Control 10 stays on one line because it is 8 high and unbroken; one unit more makes 11 wrap,
    // and the line feed alone makes 12 wrap. Control 13 shows that centring has no part in it.
    for (const Case& c : {Case{10, false, Qt::AlignLeft}, Case{11, true, Qt::AlignLeft},
                          Case{12, true, Qt::AlignHCenter}, Case{13, false, Qt::AlignHCenter}}) {
        auto* label = layout.ControlAs<QLabel>(c.id);
        ASSERT_NE(label, nullptr) << c.id;
        EXPECT_EQ(label->wordWrap(), c.wraps) << c.id;
        // Compares the whole alignment, so the text must also start at the top and carry no
        // further flags.
        EXPECT_EQ(label->alignment(), c.horizontal | Qt::AlignTop) << c.id;
    }
    EXPECT_EQ(layout.ControlAs<QLabel>(13)->text(), QStringLiteral("<b>not bold</b>"));
    EXPECT_EQ(layout.ControlAs<QLabel>(13)->textFormat(), Qt::PlainText);
}

TEST_F(DialogLayoutTest, EachRunOfRadioButtonsIsOneExclusiveGroup) {
    // The order of the list is the point. The static text ends the run of 20 and 21, so 30 and 31
    // start a second one, and the second group box comes after the buttons it surrounds.
    const DialogTemplate sample{1,
                                "sample",
                                200,
                                100,
                                {
                                    {-1, K::kGroupBox, "first", 0, 0, 100, 40},
                                    {20, K::kRadioButton, "a", 5, 10, 80, 10},
                                    {21, K::kRadioButton, "b", 5, 22, 80, 10},
                                    {-1, K::kStaticLeft, "between", 0, 45, 100, 8},
                                    {30, K::kRadioButton, "c", 5, 55, 80, 10},
                                    {31, K::kRadioButton, "d", 5, 67, 80, 10},
                                    {-1, K::kGroupBox, "second, listed last", 0, 48, 100, 32},
                                }};
    const DialogLayout& layout = Make(sample);
    // The clicks and the childAt checks below need visible widgets, as childAt passes over hidden
    // ones.
    ShowActive();
    auto radio = [&](int id) { return layout.ControlAs<QRadioButton>(id); };
    // Checked once here, because the lambdas and checks below use these pointers without asking
    // again.
    for (int id : {20, 21, 30, 31}) {
        ASSERT_NE(radio(id), nullptr) << id;
    }
    // Clicked on the indicator: a radio button answers only where it draws.
    auto click = [&](int id) {
        // Four pixels in from the left edge and halfway down falls on the round indicator. The
        // default position, the middle of the widget, could lie to the right of a short caption.
        QTest::mouseClick(radio(id), Qt::LeftButton, {}, QPoint(4, radio(id)->height() / 2));
    };
    // One click in each run. Were all four buttons in one group, as sibling radio buttons are by
    // default, the second click would have cleared button 20.
    click(20);
    click(30);
    EXPECT_TRUE(radio(20)->isChecked());
    EXPECT_TRUE(radio(30)->isChecked());
    // Within a run the choice moves: 21 clears 20 and leaves 30 alone. The click on 31 then shows
    // the same for the other run.
    click(21);
    EXPECT_FALSE(radio(20)->isChecked());
    EXPECT_TRUE(radio(21)->isChecked());
    EXPECT_TRUE(radio(30)->isChecked());
    click(31);
    EXPECT_FALSE(radio(30)->isChecked());
    EXPECT_TRUE(radio(21)->isChecked());

    // A group box frames its radio buttons as a sibling that lies beneath them, also when the
    // template lists it after them.
    EXPECT_EQ(m_dialog->findChildren<QGroupBox*>().size(), 2);
    for (int id : {20, 21, 30, 31}) {
        EXPECT_EQ(radio(id)->parentWidget(), m_dialog.get()) << id;
        // childAt returns the topmost child at a point. A group box stacked above the button would
        // be returned here and would also swallow its clicks.
        EXPECT_EQ(m_dialog->childAt(radio(id)->geometry().topLeft() + QPoint(4, 4)), radio(id))
            << id;
    }
}

TEST_F(DialogLayoutTest, OptionTemplateGivesItsControlsTheirKinds) {
    // Checks types only. ControlAs returns null both for a missing number and for a widget of
    // another class, so each line covers both.
    const DialogLayout& layout = Make(FindDialogTemplate(136));
    EXPECT_NE(layout.ControlAs<QCheckBox>(1004), nullptr);
    EXPECT_NE(layout.ControlAs<QCheckBox>(1015), nullptr);
    EXPECT_NE(layout.ControlAs<QPushButton>(1005), nullptr);
    EXPECT_NE(layout.ControlAs<QRadioButton>(1007), nullptr);
    EXPECT_NE(layout.ControlAs<QLineEdit>(1009), nullptr);
    // The up-down control is looked up as a QAbstractSlider, the class through which callers set
    // its range and value.
    EXPECT_NE(layout.ControlAs<QAbstractSlider>(1011), nullptr);
    EXPECT_NE(layout.ControlAs<QLineEdit>(1013), nullptr);
    EXPECT_NE(layout.ControlAs<QAbstractSlider>(1014), nullptr);
    EXPECT_NE(layout.ControlAs<QRadioButton>(1016), nullptr);
    EXPECT_NE(layout.ControlAs<QRadioButton>(1017), nullptr);
    // The 100 % base and the language.
    EXPECT_EQ(m_dialog->findChildren<QGroupBox*>().size(), 2);
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("オプション"));
}

// The up-down control and its buddy field, as the options page uses fields 1009 and 1013.
class UpDownTest : public DialogLayoutTest {
  protected:
    // Fetches the field, the up-down control and its two arrows, then shows the dialog. A failed
    // ASSERT in here makes the test body be skipped, so the tests use the pointers unchecked.
    void SetUp() override {
        const DialogLayout& layout = Make(FindDialogTemplate(136));
        m_field = layout.ControlAs<QLineEdit>(1009);
        m_spin = layout.ControlAs<QAbstractSlider>(1011);
        ASSERT_NE(m_field, nullptr);
        ASSERT_NE(m_spin, nullptr);
        // The arrows carry no number of their own, so they are found as children and told apart by
        // the direction they show.
        const auto arrows = m_spin->findChildren<QToolButton*>();
        ASSERT_EQ(arrows.size(), 2);
        for (QToolButton* arrow : arrows) {
            (arrow->arrowType() == Qt::UpArrow ? m_up : m_down) = arrow;
        }
        // Two arrows alone do not prove one of each direction. If both pointed up, m_down would
        // still be null.
        ASSERT_NE(m_up, nullptr);
        ASSERT_NE(m_down, nullptr);
        // The tests count on these bounds for their limits, such as 150 being cut to 100.
        m_spin->setRange(0, 100);
        ShowActive();
    }
    // Replaces the whole content: with everything selected, the first key typed overwrites it.
    // Keys are used, not setText, so the field sees the text as a user's input.
    void Type(const QString& text) {
        m_field->setFocus();
        m_field->selectAll();
        QTest::keyClicks(m_field, text);
    }

    // All four widgets belong to the dialog and are not to be deleted here. Another call of Make
    // would leave them dangling.
    QLineEdit* m_field = nullptr;
    QAbstractSlider* m_spin = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
};

TEST_F(UpDownTest, SitsInsideItsFieldsRightEdge) {
    const Expected units = Units();
    // The rectangle the template gives the field, before the arrows take their share of it.
    const QRect field = units.Place(28, 76, 54, 14);
    // Only the width matters here; 8 units at an average width of 7 make 14 pixels.
    const int arrowsWidth = units.Place(0, 0, 8, 0).width();
    // The field gives up exactly the arrows' width on its right, so its text cannot run beneath
    // them.
    EXPECT_EQ(m_field->geometry(), field.adjusted(0, 0, -arrowsWidth, 0));
    // QRect::right() is the last pixel inside, hence the + 1. With an average width of 7 the full
    // field starts at 49 and is 94 wide, so right() is 142 and the arrows start at 143 - 14 = 129.
    // The shortened field ends at 128, so the two touch without overlapping.
    EXPECT_EQ(m_spin->geometry(),
              QRect(field.right() + 1 - arrowsWidth, field.top(), arrowsWidth, field.height()));
    // A click on an arrow must not take the focus away from the field being edited.
    EXPECT_EQ(m_spin->focusPolicy(), Qt::NoFocus);
}

TEST_F(UpDownTest, ArrowsStepTheTypedNumberWithinTheRange) {
    struct Case {
        const char* typed;
        bool up;
        const char* shown;
    };
    // The typed number is first brought into the range and then stepped. So 150 becomes 100 and
    // steps down to 99, while up it stays at 100; -7 becomes 0 and steps up to 1. Blanks around a
    // number are ignored, and at a limit the step changes nothing.
    const Case cases[] = {
        {"5", true, "6"},     {"5", false, "4"},    {"100", true, "100"}, {"0", false, "0"},
        {"150", true, "100"}, {"150", false, "99"}, {" 42 ", true, "43"}, {"-7", true, "1"},
    };
    for (const Case& c : cases) {
        Type(QString::fromLatin1(c.typed));
        // An out-of-range or padded number stays as typed until a step is made. Correcting it
        // earlier would disturb someone still typing.
        EXPECT_EQ(m_field->text(), QString::fromLatin1(c.typed)) << "typing keeps the text";
        QTest::mouseClick(c.up ? m_up : m_down, Qt::LeftButton);
        EXPECT_EQ(m_field->text(), QString::fromLatin1(c.shown))
            << c.typed << (c.up ? " up" : " down");
    }
}

TEST_F(UpDownTest, TextThatIsNoNumberStepsFromTheLastPosition) {
    // Gives the control a known position to fall back on. The text below cannot be read as a
    // number, so the step goes from 30 to 31.
    m_spin->setValue(30);
    Type(QStringLiteral("abc"));
    QTest::mouseClick(m_up, Qt::LeftButton);
    EXPECT_EQ(m_field->text(), QStringLiteral("31"));
}

TEST_F(UpDownTest, FieldsArrowKeysStepAndSettingThePositionWritesTheField) {
    Type(QStringLiteral("10"));
    // The keys go to the field, which keeps the focus, and still move the control: 10 becomes 12
    // after two presses.
    QTest::keyClick(m_field, Qt::Key_Up);
    QTest::keyClick(m_field, Qt::Key_Up);
    EXPECT_EQ(m_field->text(), QStringLiteral("12"));
    QTest::keyClick(m_field, Qt::Key_Down);
    EXPECT_EQ(m_field->text(), QStringLiteral("11"));

    // The slider cuts the value to its maximum of 100, and the field must show the cut value, not
    // the 250 asked for.
    m_spin->setValue(250);
    EXPECT_EQ(m_spin->value(), 100);
    EXPECT_EQ(m_field->text(), QStringLiteral("100"));
    // Writes the field again from a position inside the range, replacing what was there.
    m_spin->setValue(7);
    EXPECT_EQ(m_field->text(), QStringLiteral("7"));
}

TEST_F(DialogLayoutTest, IconControlShowsTheIconItsTextNames) {
    // For this kind the text is not a caption but the number of an icon.
    const DialogTemplate sample{1,
                                "sample",
                                100,
                                60,
                                {
                                    {40, K::kIcon, "139", 7, 7, 18, 20},
                                    {41, K::kIcon, "128", 30, 7, 18, 20},
                                    {42, K::kIcon, "", 60, 7, 18, 20},
                                }};
    const DialogLayout& layout = Make(sample);
    const Expected units = Units();
    for (int id : {40, 41}) {
        auto* icon = layout.ControlAs<QLabel>(id);
        ASSERT_NE(icon, nullptr) << id;
        EXPECT_EQ(icon->pixmap().size(), QSize(32, 32)) << id;
        // An icon keeps its own 32 by 32 pixels. The template's 18 by 20 units, 31 by 37 pixels at
        // an average width of 7 and a height of 15, are not used to stretch it.
        EXPECT_EQ(icon->size(), QSize(32, 32)) << id;
    }
    // Only the position comes from the template, so the width and height passed here are
    // irrelevant.
    EXPECT_EQ(layout.Control(40)->pos(), units.Place(7, 7, 0, 0).topLeft());
    auto* empty = layout.ControlAs<QLabel>(42);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->pixmap().isNull());
    // With no pixmap to take a size from, the label keeps the template's rectangle.
    EXPECT_EQ(empty->geometry(), units.Place(60, 7, 18, 20));
}

TEST_F(DialogLayoutTest, ControlsWithoutTabStopTakeFocusOnlyByClick) {
    // The last value of a control says whether it is a tab stop; the static text leaves it out.
    const DialogTemplate sample{1,
                                "sample",
                                100,
                                60,
                                {
                                    {50, K::kPushButton, "tab", 0, 0, 40, 14, true},
                                    {51, K::kPushButton, "no tab", 0, 20, 40, 14, false},
                                    {52, K::kEdit, "", 0, 40, 40, 14, true},
                                    {53, K::kStaticLeft, "text", 50, 0, 40, 8},
                                }};
    const DialogLayout& layout = Make(sample);
    EXPECT_EQ(layout.Control(50)->focusPolicy(), Qt::StrongFocus);
    // ClickFocus leaves the button usable by mouse but out of the tab order, while StrongFocus
    // above accepts both.
    EXPECT_EQ(layout.Control(51)->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(layout.Control(52)->focusPolicy(), Qt::StrongFocus);
    // A text takes no focus in any way, not even by a click.
    EXPECT_EQ(layout.Control(53)->focusPolicy(), Qt::NoFocus);
}

}  // namespace
}  // namespace tamrisk
