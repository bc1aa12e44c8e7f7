#include "options/ui/OptionSheet1.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <algorithm>

#include "resources/Resources.h"
#include "resources/ui/DialogLayout.h"
#include "resources/ui/UiText.h"

namespace tamrisk {

COptionSheet1::COptionSheet1(QWidget* parent, OptionServices* services) : QDialog(parent) {
    setWindowTitle(UiText(kStrOptionCaption));
    m_page1.UseServices(services);
    m_page3.UseServices(services);

    // The platform's property sheet: the pages' tabs with a margin around them, and below, at the
    // right, OK, Cancel and Help, without Apply.
    const DialogUnits units(font());
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->setContentsMargins(units.X(7), units.Y(7), units.X(7), units.Y(7));
    column->setSpacing(units.Y(7));
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(&m_page1, m_page1.windowTitle());
    m_tabs->addTab(&m_page3, m_page3.windowTitle());
    column->addWidget(m_tabs);

    auto* row = new QHBoxLayout;
    row->setSpacing(units.X(4));
    row->addStretch(1);
    auto addButton = [&](const char* text) {
        auto* button = new QPushButton(UiText(text), this);
        button->setFixedSize(std::max(units.X(50), button->sizeHint().width()), units.Y(14));
        row->addWidget(button);
        return button;
    };
    QPushButton* ok = addButton("OK");
    QPushButton* cancel = addButton(QT_TRANSLATE_NOOP("Tamrisk", "キャンセル"));
    QPushButton* help = addButton(QT_TRANSLATE_NOOP("Tamrisk", "ヘルプ"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &COptionSheet1::accept);
    connect(cancel, &QPushButton::clicked, this, &COptionSheet1::reject);
    connect(help, &QPushButton::clicked, this, &COptionSheet1::OnHelp);
    // F1 on the sheet is its own help command too; it must not fall through to another help.
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    helpKey->setContext(Qt::WindowShortcut);
    connect(helpKey, &QShortcut::activated, this, &COptionSheet1::OnHelp);
    column->addLayout(row);
}

COptionSheet1::~COptionSheet1() = default;

void COptionSheet1::InitPages() {
    if (m_bPagesInitialized) {
        return;
    }
    m_bPagesInitialized = true;
    m_page1.OnInitDialog();
    m_page3.OnInitDialog();
    if (QWidget* first = m_page1.Control(1004)) {
        first->setFocus(Qt::TabFocusReason);
    }
}

void COptionSheet1::showEvent(QShowEvent* event) {
    InitPages();
    QDialog::showEvent(event);
}

void COptionSheet1::accept() {
    // Confirmed without having been shown: as if opened and confirmed at once.
    InitPages();
    if (!m_page1.DoDataExchange(true)) {
        m_tabs->setCurrentWidget(&m_page1);
        return;
    }
    if (!m_page3.DoDataExchange(true)) {
        m_tabs->setCurrentWidget(&m_page3);
        return;
    }
    m_page1.OnOK();
    QDialog::accept();
}

void COptionSheet1::OnHelp() {}

namespace {

// The pages show the settings as they are.
void FillPages(COptionPage1& page, COptionPage3& scan) {
    page.m_crLargeColor = g_crLargeColor;
    page.m_crSmallColor = g_crSmallColor;
    page.m_crGrowthColor = g_crGrowthColor;
    page.m_nBaseUnit = g_nBaseUnit;
    page.m_bDoOnStart = g_bDoOnStart;
    // The same 32 bits: the setting is a 32-bit value, the field an unsigned one.
    page.m_nThreshold = static_cast<unsigned>(g_nThreshold);
    page.m_nOrikaesi = g_nOrikaesi;
    page.m_bNoShowFolder = g_bNoShowFolder;
    page.m_nLanguage = g_nLanguage;
    page.m_bShowNewest = g_bShowNewest;
    scan.m_nLargestFiles = static_cast<unsigned>(g_nLargestFiles);
    scan.m_nScanThreads = static_cast<unsigned>(g_nScanThreads);
    scan.m_bHardLinksOnce = g_bHardLinksOnce;
    scan.m_bCrossFileSystems = g_bCrossFileSystems;
    scan.m_strExcludePatterns = g_strExcludePatterns;
}

// The settings take what the pages hold, but for the drive buttons' wrapping and the language,
// which the caller takes after it has said what they need.
void TakePages(const COptionPage1& page, const COptionPage3& scan) {
    g_crLargeColor = page.m_crLargeColor;
    g_crSmallColor = page.m_crSmallColor;
    g_crGrowthColor = page.m_crGrowthColor;
    g_nBaseUnit = page.m_nBaseUnit;
    g_bDoOnStart = page.m_bDoOnStart;
    g_nThreshold = static_cast<int>(page.m_nThreshold);
    g_bNoShowFolder = page.m_bNoShowFolder;
    g_bShowNewest = page.m_bShowNewest;
    g_nLargestFiles = static_cast<int>(scan.m_nLargestFiles);
    g_nScanThreads = static_cast<int>(scan.m_nScanThreads);
    g_bHardLinksOnce = scan.m_bHardLinksOnce;
    g_bCrossFileSystems = scan.m_bCrossFileSystems;
    g_strExcludePatterns = scan.m_strExcludePatterns;
}

void Tell(const OptionServices& services, QWidget* owner, const QString& text) {
    const QString caption = UiText(kStrAppName);
    if (services.message) {
        services.message(text, caption, owner);
    } else {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
        box.exec();
    }
}

}  // namespace

void OnOptions(QWidget* owner, const OptionServices& services) {
    OptionServices local = services;
    COptionSheet1 sheet(owner, &local);
    COptionPage1& page = sheet.m_page1;
    COptionPage3& scan = sheet.m_page3;
    FillPages(page, scan);

    const int result = local.run ? local.run(sheet) : sheet.exec();
    if (result != QDialog::Accepted) {
        return;
    }

    TakePages(page, scan);
    const bool languageChanged = page.m_nLanguage != g_nLanguage;
    g_nLanguage = page.m_nLanguage;
    NormaliseSettings();  // the counts within what a scan uses
    if (page.m_nOrikaesi != g_nOrikaesi) {
        // The drive buttons are laid out once, when the frame is made.
        Tell(local, owner,
             UiText(QT_TRANSLATE_NOOP("Tamrisk",
                                      "折り返し数を変更したときはTamriskを再起動してください。")));
    }
    g_nOrikaesi = page.m_nOrikaesi;
    if (languageChanged) {
        // The menus, dialogs and panes are made once, in the language of the start. Told in
        // the chosen language as well: whoever chose it may read no other.
        const char* later = QT_TRANSLATE_NOOP(
            "Tamrisk", "言語の変更は、次にTamriskを起動したときから有効になります。");
        QString text = UiText(later);
        const QString chosen = UiTextIn(g_nLanguage, later);
        if (chosen != text) {
            text += "\n" + chosen;
        }
        Tell(local, owner, text);
    }
    if (local.repaintGraph) {
        local.repaintGraph();
    }
}

}  // namespace tamrisk
