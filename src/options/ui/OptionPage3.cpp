/*
 * Moves the scan options between the page's members and the controls built from template 140. The
 * sheet first has OnInitDialog show the members, which must be filled by then, and on OK calls
 * DoDataExchange(true) to read the controls back. Reading is all or nothing: a count that does not
 * parse leaves every member as it was.
 */
#include "options/ui/OptionPage3.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <limits>

#include "options/ui/OptionFields.h"
#include "resources/Resources.h"
#include "resources/ui/DialogLayout.h"
#include "scan/ScanThreads.h"

namespace tamrisk {

namespace {

// These numbers must match template 140: the controls are looked up by them and used as the types
// asked for.
constexpr int kLargestFiles = 1102;
constexpr int kLargestFilesSpin = 1103;
constexpr int kHardLinksOnce = 1104;
constexpr int kCrossFileSystems = 1105;
constexpr int kScanThreads = 1106;
constexpr int kScanThreadsSpin = 1107;
constexpr int kExcludePatterns = 1108;

}  // namespace

COptionPage3::COptionPage3(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Widget);
    m_layout = std::make_unique<DialogLayout>(this, FindDialogTemplate(140));
}

// Defined here, where DialogLayout is complete, because the unique_ptr must be able to delete it.
COptionPage3::~COptionPage3() = default;

QWidget* COptionPage3::Control(int id) const {
    return m_layout->Control(id);
}

bool COptionPage3::DoDataExchange(bool saveAndValidate) {
    auto* largest = ControlAs<QLineEdit>(kLargestFiles);
    auto* threads = ControlAs<QLineEdit>(kScanThreads);
    auto* links = ControlAs<QCheckBox>(kHardLinksOnce);
    auto* cross = ControlAs<QCheckBox>(kCrossFileSystems);
    auto* patterns = ControlAs<QPlainTextEdit>(kExcludePatterns);
    if (!saveAndValidate) {
        largest->setText(QString::number(m_nLargestFiles));
        threads->setText(QString::number(m_nScanThreads));
        links->setChecked(m_bHardLinksOnce != 0);
        cross->setChecked(m_bCrossFileSystems != 0);
        patterns->setPlainText(QString::fromStdString(m_strExcludePatterns));
        return true;
    }
    // Both counts are parsed before any member is assigned. The upper bound keeps the later casts
    // to int and unsigned lossless.
    const auto largestValue =
        ParseDecimal(largest->text(), 0, std::numeric_limits<std::int32_t>::max());
    if (!largestValue) {
        RefuseField(this, m_services, largest,
                    QT_TRANSLATE_NOOP("Tamrisk", "正の整数を入力してください。"));
        return false;
    }
    const auto threadsValue =
        ParseDecimal(threads->text(), 0, std::numeric_limits<std::int32_t>::max());
    if (!threadsValue) {
        RefuseField(this, m_services, threads,
                    QT_TRANSLATE_NOOP("Tamrisk", "正の整数を入力してください。"));
        return false;
    }
    m_nLargestFiles = static_cast<unsigned>(*largestValue);
    // The thread count is brought into range without a complaint, unlike text that is no number.
    m_nScanThreads = static_cast<unsigned>(ClampScanThreads(static_cast<int>(*threadsValue)));
    m_bHardLinksOnce = links->isChecked() ? 1 : 0;
    m_bCrossFileSystems = cross->isChecked() ? 1 : 0;
    m_strExcludePatterns = patterns->toPlainText().toStdString();
    return true;
}

bool COptionPage3::OnInitDialog() {
    DoDataExchange(false);
    const struct {
        int spin;
        int field;
        unsigned value;
        int most;
    } spins[] = {
        {kLargestFilesSpin, kLargestFiles, m_nLargestFiles, 100000},
        {kScanThreadsSpin, kScanThreads, m_nScanThreads, MostScanThreads()},
    };
    for (const auto& s : spins) {
        auto* spin = ControlAs<QAbstractSlider>(s.spin);
        // The range comes first, since a slider clamps its value to the range it has.
        spin->setRange(0, s.most);
        // A value beyond the range stays in its field as it is; the arrows step from it.
        spin->setValue(
            static_cast<int>(std::min<unsigned>(s.value, static_cast<unsigned>(s.most))));
    }
    return true;
}

void COptionPage3::keyPressEvent(QKeyEvent* event) {
    // Skips QDialog's handler, which would act on Enter and Escape here; QWidget's ignores the
    // key, so it travels on to the sheet.
    QWidget::keyPressEvent(event);
}

}  // namespace tamrisk
