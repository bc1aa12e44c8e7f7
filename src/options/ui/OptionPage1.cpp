/*
 * Runs an options page whose controls come from a dialog template and are found by number. The
 * members are set first; OnInitDialog then shows them, and DoDataExchange(true) and OnOK read the
 * controls back. Colours take another path: a button's click changes its member at once through
 * ChooseColor, and paintEvent draws the swatches straight from the members.
 */
#include "options/ui/OptionPage1.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QColorDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <cstdint>
#include <limits>
#include <optional>

#include "options/ui/OptionFields.h"
#include "options/ui/OptionSheet1.h"
#include "resources/Resources.h"
#include "resources/ui/DialogLayout.h"

namespace tamrisk {

namespace {

// The numbers by which the layout finds the controls of template 136; they must agree with the
// template.
constexpr int kDoOnStart = 1004;
constexpr int kLargeColor = 1005;
constexpr int kSmallColor = 1006;
constexpr int kGrowthColor = 1018;
constexpr int kBaseUsed = 1007;
constexpr int kBaseCapacity = 1008;
constexpr int kThreshold = 1009;
constexpr int kThresholdSpin = 1011;
constexpr int kOrikaesi = 1013;
constexpr int kOrikaesiSpin = 1014;
constexpr int kNoShowFolder = 1015;
constexpr int kJapanese = 1016;
constexpr int kEnglish = 1017;
constexpr int kShowNewest = 1019;

QColor FromColorRef(ColorRef c) {
    // Red is the low byte and blue the third: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The up-down control's position: the low 16 bits of a value, as the signed 16-bit number the
// control holds.
int SpinPosition(std::uint32_t value) {
    // 65540 becomes 4, and 40000 becomes -25536, which the spin's range then lifts to 0.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

}  // namespace

COptionPage1::COptionPage1(QWidget* parent) : QDialog(parent) {
    // A page has no frame of its own: it is a part of its sheet.
    setWindowFlags(Qt::Widget);
    // Must come before the lookups below, as Control asks this object.
    m_layout = std::make_unique<DialogLayout>(this, FindDialogTemplate(136));
    if (auto* button = ControlAs<QPushButton>(kLargeColor)) {
        connect(button, &QPushButton::clicked, this, &COptionPage1::OnLargeColor);
    }
    if (auto* button = ControlAs<QPushButton>(kSmallColor)) {
        connect(button, &QPushButton::clicked, this, &COptionPage1::OnSmallColor);
    }
    if (auto* button = ControlAs<QPushButton>(kGrowthColor)) {
        connect(button, &QPushButton::clicked, this, &COptionPage1::OnGrowthColor);
    }
}

COptionPage1::~COptionPage1() = default;

QWidget* COptionPage1::Control(int id) const {
    return m_layout->Control(id);
}

// With false the members go to the controls, with true the controls to the members. Reading stops
// at the first refused field, and what was read before it stays in the members: a bad wrap count
// leaves the new threshold stored. The radio buttons and the colours are not handled here.
bool COptionPage1::DoDataExchange(bool saveAndValidate) {
    auto* doOnStart = ControlAs<QCheckBox>(kDoOnStart);
    auto* threshold = ControlAs<QLineEdit>(kThreshold);
    auto* orikaesi = ControlAs<QLineEdit>(kOrikaesi);
    auto* noShowFolder = ControlAs<QCheckBox>(kNoShowFolder);
    auto* showNewest = ControlAs<QCheckBox>(kShowNewest);
    if (!saveAndValidate) {
        showNewest->setChecked(m_bShowNewest != 0);
        doOnStart->setChecked(m_bDoOnStart != 0);
        threshold->setText(QString::number(m_nThreshold));
        orikaesi->setText(QString::number(m_nOrikaesi));
        noShowFolder->setChecked(m_bNoShowFolder != 0);
        return true;
    }

    m_bDoOnStart = doOnStart->isChecked() ? 1 : 0;
    m_bShowNewest = showNewest->isChecked() ? 1 : 0;
    // The limits are those of the member's type, not the spin's 0 to 100, so a typed 500 is taken.
    const auto thresholdValue =
        ParseDecimal(threshold->text(), 0, std::numeric_limits<unsigned>::max());
    if (!thresholdValue) {
        RefuseField(kThreshold, QT_TRANSLATE_NOOP("Tamrisk", "正の整数を入力してください。"));
        return false;
    }
    m_nThreshold = static_cast<unsigned>(*thresholdValue);
    // Unlike the threshold, this field takes a minus, down to the lowest int.
    const auto orikaesiValue = ParseDecimal(orikaesi->text(), std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max());
    if (!orikaesiValue) {
        RefuseField(kOrikaesi, QT_TRANSLATE_NOOP("Tamrisk", "整数を入力してください。"));
        return false;
    }
    m_nOrikaesi = static_cast<int>(*orikaesiValue);
    m_bNoShowFolder = noShowFolder->isChecked() ? 1 : 0;
    return true;
}

// The exchange runs first and writes the full numbers; the spins then overwrite both fields with
// what they can hold. The members keep their values meanwhile: a threshold of 250 shows as 100,
// and 100 is what a later DoDataExchange(true) reads unless the user types another number.
bool COptionPage1::OnInitDialog() {
    DoDataExchange(false);
    // Any base other than 0 selects the capacity button, and any language other than English the
    // Japanese one.
    ControlAs<QRadioButton>(m_nBaseUnit == 0 ? kBaseUsed : kBaseCapacity)->setChecked(true);
    ControlAs<QRadioButton>(m_nLanguage == kLanguageEnglish ? kEnglish : kJapanese)
        ->setChecked(true);

    // Each spin shows its position in its field, kept within its range: a value typed beyond
    // the range last time shows as the range's end now.
    const struct {
        int spin;
        int field;
        std::uint32_t value;
    } spins[] = {
        {kThresholdSpin, kThreshold, m_nThreshold},
        {kOrikaesiSpin, kOrikaesi, static_cast<std::uint32_t>(m_nOrikaesi)},
    };
    for (const auto& s : spins) {
        auto* spin = ControlAs<QAbstractSlider>(s.spin);
        // The range is set before the value, because setValue clamps to the range in force at that
        // moment.
        spin->setRange(0, 100);
        spin->setValue(SpinPosition(s.value));
        // Also when the position did not move: the field always shows it.
        ControlAs<QLineEdit>(s.field)->setText(QString::number(spin->value()));
    }
    return true;
}

// Reads the two radio choices, which DoDataExchange leaves out; it checks nothing and does not
// close the page.
void COptionPage1::OnOK() {
    m_nBaseUnit = ControlAs<QRadioButton>(kBaseUsed)->isChecked() ? 0 : 1;
    m_nLanguage =
        ControlAs<QRadioButton>(kEnglish)->isChecked() ? kLanguageEnglish : kLanguageJapanese;
}

void COptionPage1::paintEvent(QPaintEvent*) {
    // The swatches: a square as high as each colour button, a quarter of that height to its left.
    QPainter painter(this);
    for (auto [id, colour] :
         {std::pair{kLargeColor, m_crLargeColor}, std::pair{kSmallColor, m_crSmallColor},
          std::pair{kGrowthColor, m_crGrowthColor}}) {
        const QWidget* button = Control(id);
        if (!button) {
            continue;
        }
        // The button's place in the page's own coordinates, which the painter uses, whatever
        // widget the button sits in.
        const QRect place(button->mapTo(this, QPoint(0, 0)), button->size());
        const int h = place.height();
        // For a button 24 high the gap is 6: the swatch starts 30 left of the button and ends 6
        // before it.
        const int d = h / 4;
        painter.fillRect(QRect(place.left() - d - h, place.top(), h, h), FromColorRef(colour));
    }
}

void COptionPage1::keyPressEvent(QKeyEvent* event) {
    // Not QDialog's handling: that would close the page itself on Escape and swallow Enter.
    QWidget::keyPressEvent(event);
}

void COptionPage1::OnLargeColor() {
    ChooseColor(&m_crLargeColor);
}

void COptionPage1::OnSmallColor() {
    ChooseColor(&m_crSmallColor);
}

void COptionPage1::OnGrowthColor() {
    ChooseColor(&m_crGrowthColor);
}

// Shared by the three colour buttons; `colour` points at the member to change. A chooser given by
// the services takes the place of Qt's dialog. After a cancel `chosen` stays empty and the member
// keeps its colour.
void COptionPage1::ChooseColor(ColorRef* colour) {
    std::optional<ColorRef> chosen;
    if (m_services && m_services->chooseColor) {
        chosen = m_services->chooseColor(*colour, this);
    } else {
        const QColor picked = QColorDialog::getColor(FromColorRef(*colour), this);
        // Qt's dialog gives an invalid colour when it is cancelled.
        if (picked.isValid()) {
            chosen = Rgb(picked.red(), picked.green(), picked.blue());
        }
    }
    if (!chosen) {
        return;
    }
    *colour = *chosen;
    // The swatch is painted from the member, so it shows the new colour only after a repaint.
    update();
}

void COptionPage1::RefuseField(int id, const char* message) {
    // The namespace must be named: inside the class, the plain name finds this method and hides
    // the free function.
    tamrisk::RefuseField(this, m_services, ControlAs<QLineEdit>(id), message);
}

}  // namespace tamrisk
