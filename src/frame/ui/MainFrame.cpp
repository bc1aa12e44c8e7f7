#include "frame/ui/MainFrame.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSizeGrip>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <optional>
#include <utility>

#include "app/Settings.h"
#include "app/ui/AboutDialog.h"
#include "app/ui/Help.h"
#include "document/CsvExport.h"
#include "document/EarlierResult.h"
#include "document/FolderFilesOf.h"
#include "document/LargestFilesList.h"
#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "document/TreeOrdering.h"
#include "frame/FrameRules.h"
#include "frame/ui/DriveButton.h"
#include "frame/ui/DriveInfoDialog.h"
#include "frame/ui/DrivePanel.h"
#include "frame/ui/FolderListBox.h"
#include "frame/ui/PathActions.h"
#include "frame/ui/ResultOpenDialog.h"
#include "frame/ui/StatusPaneStrip.h"
#include "options/ui/OptionSheet1.h"
#include "platform/AtomicFile.h"
#include "resources/Resources.h"
#include "resources/ui/DriveImages.h"
#include "resources/ui/UiText.h"
#include "scan/ScanResult.h"
#include "scan/TextHelpers.h"
#include "scan/ui/ProgressDialog.h"
#include "views/ui/CommandMenu.h"
#include "views/ui/FileKindsDialog.h"
#include "views/ui/FolderFilesDialog.h"
#include "views/ui/LargestFilesDialog.h"
#include "views/ui/TamriskList.h"
#include "views/ui/TamriskView.h"
#include "views/ui/TreemapView.h"

namespace tamrisk {

std::string g_strStartFolder;

namespace {

QString Text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// The folder that holds the file at `path`.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

QString PathText(const std::string& path) {
    return QString::fromUtf8(path.data(), static_cast<int>(path.size()));
}

}  // namespace

CMainFrame::CMainFrame(CTamriskDoc* doc, Services services)
    : m_nSortType(g_nSortType), m_doc(doc), m_services(std::move(services)) {
    if (!m_services.listDrives) {
        m_services.listDrives = [] { return ListDrives(); };
    }
    if (!m_services.geometry) {
        m_services.geometry = [](const std::string& path, DiskGeometry* g) {
            return QueryDiskGeometry(path, g);
        };
    }
    if (!m_services.chooseSaveFile) {
        m_services.chooseSaveFile = [this](const QString& title, const QString& filter,
                                           const QString& proposed) {
            return QFileDialog::getSaveFileName(this, title, proposed, filter);
        };
    }
    if (!m_services.chooseOpenFile) {
        m_services.chooseOpenFile = [this](const QString& title, const QString& filter) {
            return QFileDialog::getOpenFileName(this, title, QString(), filter);
        };
    }
    if (!m_services.runDialog) {
        m_services.runDialog = [](QDialog& dialog) { dialog.exec(); };
    }
    if (!m_services.notice) {
        m_services.notice = [this](const QString& text, const QString& caption, bool warning) {
            QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, caption,
                            text, QMessageBox::Ok, this);
            box.exec();
        };
    }
}

CMainFrame::~CMainFrame() {
    AbandonResultRead();
    FinishScan();
    CancelRescan();
    StoreSettings();
}

bool CMainFrame::Create() {
    PreCreateWindow();
    if (!OnCreateClient()) {
        return false;
    }
    BuildMenus();
    BuildAccelerators();
    BuildFolderMenu();

    m_wndToolBar = addToolBar(QString());
    m_wndToolBar->setObjectName("toolbar");
    m_wndToolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    m_wndToolBar->toggleViewAction()->setVisible(false);
    // The tool bar and the menu must not keep the window from being as small as it was stored:
    // what does not fit is cut off.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    m_wndStatusBar = statusBar();
    auto* ready = new QLabel(UiText(kStrReady));
    ready->setObjectName("pane0");
    m_panes[0] = ready;
    m_wndStatusBar->addWidget(ready, 1);  // hidden while a menu prompt is shown

    BuildDrivePanel();
    SetupStatusPanes();
    NameControls();
    StartFolderStep();
    return true;
}

void CMainFrame::PreCreateWindow() {
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect d = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    Rect desktop{d.left(), d.top(), d.left() + d.width(), d.top() + d.height()};
    ValidateWindowRect(g_rcWindow, desktop);
    // The stored rectangle is the outer frame. The window manager's decoration is known only once
    // it has framed the window, which may be well after the window is shown: until then the
    // window is as large as the frame will be, and FitToFrame takes the decoration off when it
    // comes (and whenever it changes), so that a start and an exit leave the rectangle as stored.
    move(static_cast<int>(g_rcWindow.left), static_cast<int>(g_rcWindow.top));
    resize(static_cast<int>(g_rcWindow.Width()), static_cast<int>(g_rcWindow.Height()));
}

void CMainFrame::FitToFrame() {
    if (!isWindow() || !isVisible()) {
        return;
    }
    const QSize extra = frameGeometry().size() - size();
    if (extra == m_frameExtra) {
        return;
    }
    // The outer size stays: what the decoration now takes, the inside gives up.
    const QSize inner = size() + m_frameExtra - extra;
    m_frameExtra = extra;
    if (inner.isValid() && inner != size()) {
        resize(inner);
    }
}

bool CMainFrame::event(QEvent* event) {
    const bool result = QMainWindow::event(event);
    switch (event->type()) {
        case QEvent::PaletteChange:
            // The system colours changed: the images' ink follows the text.
            m_driveImages = DriveImageStrip(palette().color(QPalette::Text));
            if (m_listFolder) {
                m_listFolder->SetImageList(m_driveImages, 2);
            }
            for (CDriveButton* button : m_driveButtons) {
                button->update();
            }
            break;
        case QEvent::Show:
            // Without a window manager nobody gives the shown window the keyboard: it asks for
            // it itself (a manager gets the same request and decides).
            if (!event->spontaneous()) {
                activateWindow();
            }
            if (m_treemapSizeWanted) {
                m_treemapSizeWanted = false;
                SizeTreemap();
            }
            FitToFrame();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            FitToFrame();
            break;
        default:
            break;
    }
    return result;
}

bool CMainFrame::OnCreateClient() {
    const int W = static_cast<int>(g_rcWindow.Width());
    g_nSplitterPos = ValidateSplitterPos(g_nSplitterPos, W);
    // The treemap goes below the tree and the graph; while it is hidden, the client area is their
    // splitter alone, as it always was.
    m_resultSplitter = new QSplitter(Qt::Vertical, this);
    m_resultSplitter->setObjectName("resultSplitter");
    m_resultSplitter->setChildrenCollapsible(false);
    m_wndSplitter = new QSplitter(Qt::Horizontal, m_resultSplitter);
    m_wndSplitter->setObjectName("splitter");
    m_wndSplitter->setChildrenCollapsible(false);
    m_driveImages = DriveImageStrip(palette().color(QPalette::Text));
    m_view = new CTamriskView(m_doc, &m_driveImages, m_wndSplitter);
    m_view->setObjectName("treeView");
    m_graph = new CTamriskList(m_doc, m_view, m_wndSplitter);
    m_view->SetScanJob(&m_scanJob);
    m_graph->SetScanJob(&m_scanJob);
    m_graph->setObjectName("graphView");
    m_wndSplitter->addWidget(m_view);
    m_wndSplitter->addWidget(m_graph);
    m_wndSplitter->setStretchFactor(0, 0);
    m_wndSplitter->setStretchFactor(1, 1);
    m_wndSplitter->setSizes({g_nSplitterPos, std::max(1, W - g_nSplitterPos)});
    m_treemap = new CTreemapView(m_doc, m_resultSplitter);
    m_treemap->setObjectName("treemap");
    m_treemap->SetScanJob(&m_scanJob);
    m_resultSplitter->addWidget(m_wndSplitter);
    m_resultSplitter->addWidget(m_treemap);
    // A taller or lower window changes the panes above; the map keeps its height.
    m_resultSplitter->setStretchFactor(0, 1);
    m_resultSplitter->setStretchFactor(1, 0);
    m_treemap->hide();
    if (g_bTreemap == 1) {
        ShowTreemap(true);
    }
    setCentralWidget(m_resultSplitter);
    connect(m_view, &CTamriskView::FolderDropped, this, &CMainFrame::OnFolderDropped);
    connect(m_view, &CTamriskView::DroppedNotAFolder, this,
            [this] { m_services.notice(UiText(kStrDropFolder), UiText(kStrNotice), false); });
    m_view->setFocus();
    m_scanTimer = new QTimer(this);
    m_scanTimer->setInterval(20);
    connect(m_scanTimer, &QTimer::timeout, this, &CMainFrame::PollScan);
    return true;
}

void CMainFrame::BuildMenus() {
    for (const MenuPopup& popup : MainMenu()) {
        QMenu* menu = menuBar()->addMenu(UiText(popup.text));
        m_menus.push_back(menu);
        KeepActions(FillCommandMenu(menu, popup.items, this, [this](int id) { OnCommand(id); }));
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::OnInitMenuPopup);
    }
}

void CMainFrame::KeepActions(const std::vector<QAction*>& actions) {
    for (QAction* action : actions) {
        m_actions[action->data().toInt()].push_back(action);
    }
}

void CMainFrame::BuildAccelerators() {
    for (const Accelerator& a : MainAccelerators()) {
        auto* shortcut = new QShortcut(QKeySequence(Text(a.key)), this);
        shortcut->setContext(Qt::WindowShortcut);
        const int id = a.command;
        connect(shortcut, &QShortcut::activated, this, [this, id] { OnCommand(id); });
    }
}

QAction* CMainFrame::Action(int command) const {
    auto it = m_actions.find(command);
    return it == m_actions.end() ? nullptr : it->second.front();
}

std::vector<QAction*> CMainFrame::Actions(int command) const {
    auto it = m_actions.find(command);
    return it == m_actions.end() ? std::vector<QAction*>() : it->second;
}

QMenu* CMainFrame::Menu(int index) const {
    return index >= 0 && index < static_cast<int>(m_menus.size())
               ? m_menus[static_cast<std::size_t>(index)]
               : nullptr;
}

void CMainFrame::OnInitMenuPopup() {
    if (QAction* a = Action(kCmdToggleCluster)) {
        a->setChecked(m_doc->m_nDispByCluster == 1);
    }
    if (QAction* a = Action(kCmdSortByName)) {
        a->setChecked(m_nSortType == kSortByName);
    }
    if (QAction* a = Action(kCmdSortBySize)) {
        a->setChecked(m_nSortType == kSortBySize);
    }
    if (QAction* a = Action(kCmdSortByGrowth)) {
        a->setChecked(m_nSortType == kSortByGrowth);
    }
    if (QAction* a = Action(kCmdChangeColumn)) {
        a->setChecked(WantsChangeColumn());
    }
    if (QAction* a = Action(kCmdSortByAge)) {
        a->setChecked(m_nSortType == kSortByAge);
    }
    if (QAction* a = Action(kCmdTreemap)) {
        a->setChecked(m_treemap && !m_treemap->isHidden());
    }
    if (QAction* a = Action(kCmdViewToolBar)) {
        a->setChecked(m_wndToolBar && m_wndToolBar->isVisible());
    }
    if (QAction* a = Action(kCmdViewStatusBar)) {
        a->setChecked(m_wndStatusBar && m_wndStatusBar->isVisible());
    }
}

void CMainFrame::EnumerateDrives() {
    m_driveNames.clear();
    m_driveTypes.clear();
    m_strDefaultDrive.clear();
    m_nDefaultDrive = -1;
    for (const Drive& d : m_services.listDrives()) {
        m_driveNames.push_back(d.name);
        m_driveTypes.push_back(d.type);
        if (d.type == kDriveFixed && m_nDefaultDrive < 0) {
            m_nDefaultDrive = static_cast<int>(m_driveNames.size()) - 1;
            m_strDefaultDrive = d.name;
        }
    }
}

void CMainFrame::BuildDrivePanel() {
    EnumerateDrives();
    const int n = static_cast<int>(m_driveNames.size());

    m_panel = new CDrivePanel(m_wndToolBar);
    m_panel->setObjectName("drivePanel");
    const int imageHeight = m_driveImages.height() > 0 ? m_driveImages.height() : 16;

    m_listFolder = new CFolderListBox(m_panel, m_services.fileSystem);
    m_listFolder->setObjectName("folderList");
    m_listFolder->Create(imageHeight);
    m_listFolder->SetImageList(m_driveImages, 2);
    m_listFolder->SetDriveTypeOf([this](const std::string& path) {
        const int index = DriveIndex(m_driveNames, path);
        return index < 0 ? 0 : m_driveTypes[static_cast<std::size_t>(index)];
    });
    m_listFolder->setToolTip(UiText(kStrTipFolderList));
    connect(m_listFolder, &CFolderListBox::SelectionShown, this, &CMainFrame::UpdateFolderTitle);
    connect(m_listFolder, &CFolderListBox::FolderListed, this, &CMainFrame::OnFolderListed);

    for (int i = 0; i < n; ++i) {
        const QString name = PathText(m_driveNames[static_cast<std::size_t>(i)]);
        auto* button =
            new CDriveButton(name, name, m_driveTypes[static_cast<std::size_t>(i)], i, m_panel);
        button->setAccessibleName(name);  // whole, where the caption may be elided
        button->SetImageList(&m_driveImages);
        connect(button, &CDriveButton::Command, this,
                [this](int command, int index) { OnCommand(command, index); });
        m_driveButtons.push_back(button);
    }

    m_btnStart = new QPushButton("START", m_panel);
    m_btnStart->setObjectName("start");
    m_btnStart->setToolTip(UiText(kStrTipStart));
    connect(m_btnStart, &QPushButton::clicked, this, [this] { OnCommand(kCmdStartScan); });

    // Laid out for the window's width now, and again whenever the tool bar's width changes.
    LayOutPanel(static_cast<int>(g_rcWindow.Width()) - PanelMargins());
    m_wndToolBar->addWidget(m_panel);
    m_wndToolBar->installEventFilter(this);

    // The default drive; its selection fills the status panes once.
    m_listFolder->ListFolder(m_strDefaultDrive, false);
    if (m_nDefaultDrive >= 0) {
        SelectDrive(m_nDefaultDrive);
    }
}

int CMainFrame::PanelMargins() const {
    // What the tool bar keeps for itself around its one widget: its handle, frame and margins.
    QStyle* s = m_wndToolBar->style();
    const int handle = m_wndToolBar->isMovable()
                           ? s->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, m_wndToolBar)
                           : 0;
    const int margins = 2 * (s->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, m_wndToolBar) +
                             s->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, m_wndToolBar));
    const int spacing = s->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, m_wndToolBar);
    return handle + margins + spacing;
}

void CMainFrame::LayOutPanel(int width) {
    if (width == m_panelWidth && m_panelWidth != 0) {
        return;
    }
    m_panelWidth = width;
    // A tip shown over a drive button, START or the chooser would stay where the control was.
    QToolTip::hideText();
    QFontMetrics fm(font());
    const QSize sizeW = fm.size(Qt::TextSingleLine, "W:");
    const QSize sample = fm.size(Qt::TextSingleLine, "C:\\WINDOWS\\SYSTEM\\MYDIRECTORY");
    // Captions are mount points, each as wide as it needs; a very long one elided in the middle.
    const int maxCaption = fm.horizontalAdvance("/media/MYDIRECTORY");
    std::vector<QString> captions;
    PanelMetrics m;
    for (const std::string& name : m_driveNames) {
        captions.push_back(fm.elidedText(PathText(name), Qt::ElideMiddle, maxCaption));
        m.captionWidths.push_back(fm.horizontalAdvance(captions.back()));
    }
    m.imageWidth = 16;
    m.imageHeight = m_driveImages.height() > 0 ? m_driveImages.height() : 16;
    m.captionHeight = sizeW.height();
    m.minCaptionWidth = sizeW.width();
    m.sampleHeight = sample.height();
    m.listWidth = sample.width();
    // Enough for the way up and a short name beside the images, and the scroll bar.
    m.listMinWidth =
        std::min(m.listWidth, 3 * m.imageWidth + 6 + fm.horizontalAdvance(UiText(kStrUpperLevel)) +
                                  m_listFolder->style()->pixelMetric(QStyle::PM_ScrollBarExtent));

    const PanelLayout layout =
        LayOutDrivePanel(DriveButtonsPerRow(g_nOrikaesi), std::max(width, 1), m);
    for (std::size_t i = 0; i < m_driveButtons.size(); ++i) {
        const PanelRect& r = layout.buttons[i];
        m_driveButtons[i]->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
        // A button narrowed below its caption shows it elided in the middle.
        const int room = r.right - r.left - DriveButtonWidth(0, m.imageWidth);
        m_driveButtons[i]->setText(m.captionWidths[i] > room
                                       ? fm.elidedText(captions[i], Qt::ElideMiddle, room)
                                       : captions[i]);
    }
    const PanelRect& l = layout.list;
    m_listFolder->setGeometry(l.left, l.top, l.right - l.left, l.bottom - l.top);
    m_panel->SetFramedRect(m_listFolder->geometry());
    const PanelRect& s = layout.start;
    m_btnStart->setGeometry(s.left, s.top, s.right - s.left, s.bottom - s.top);
    m_panel->setFixedSize(layout.width, layout.height);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_wndToolBar && event->type() == QEvent::Resize && m_panel) {
        const Qt::Orientation orientation = m_wndToolBar->orientation();
        if (orientation == Qt::Horizontal) {
            LayOutPanel(m_wndToolBar->width() - PanelMargins());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::NameControls() {
    m_view->setAccessibleName(UiText(kStrAccFolderTree));
    m_graph->setAccessibleName(UiText(kStrAccShareGraph));
    m_treemap->setAccessibleName(UiText(kStrAccTreemap));
    m_listFolder->setAccessibleName(UiText(kStrTipFolderList));
    m_wndToolBar->setAccessibleName(UiText(kStrAccToolBar));
    // The tool bar's button for what does not fit (a check box to assistive technology).
    if (auto* more = m_wndToolBar->findChild<QToolButton*>("qt_toolbar_ext_button")) {
        more->setAccessibleName(UiText(kStrAccToolBarMore));
    }
    m_panel->setAccessibleName(UiText(kStrAccDrivePanel));
    for (QSplitter* splitter : {m_resultSplitter, m_wndSplitter}) {
        for (int i = 0; i < splitter->count(); ++i) {
            splitter->handle(i)->setAccessibleName(UiText(kStrAccSplitter));
        }
    }
    m_wndStatusBar->setAccessibleName(UiText(kStrAccStatusBar));
    if (auto* grip = m_wndStatusBar->findChild<QSizeGrip*>()) {
        grip->setAccessibleName(UiText(kStrAccSizeGrip));
    }
    m_paneStrip->setAccessibleName(UiText(kStrAccStatusPanes));
}

void CMainFrame::SetupStatusPanes() {
    if (!m_paneStrip) {
        m_paneStrip = new CStatusPaneStrip(m_wndStatusBar);
        m_wndStatusBar->addPermanentWidget(m_paneStrip);
        for (int i = 1; i <= 5; ++i) {
            m_panes[i] = m_paneStrip->Pane(i);
        }
    }
    QFontMetrics fm(m_wndStatusBar->font());
    for (int i = 1; i <= 5; ++i) {
        std::string_view pattern = kStatusPaneTemplates[static_cast<std::size_t>(i - 1)];
        m_paneStrip->SetPaneWidth(
            i, fm.horizontalAdvance(UiText(pattern)) + 2 * m_panes[i]->frameWidth() + 4);
    }
}

void CMainFrame::UpdateStatusPanes() {
    if (!m_wndStatusBar) {
        return;
    }
    if (!m_paneStrip) {
        SetupStatusPanes();  // the first update comes while the panel is built
    }
    m_panes[0]->setText(FirstPaneText());
    std::array<std::string, 5> texts =
        StatusPaneTexts(m_doc->m_dCapacity, m_doc->m_dUsed, m_doc->m_nFiles, m_doc->m_nFolders,
                        m_doc->m_nBytesPerCluster, UiLookup());
    QFontMetrics fm(m_wndStatusBar->font());
    for (int i = 1; i <= 5; ++i) {
        QString text = Text(texts[static_cast<std::size_t>(i - 1)]);
        m_panes[i]->setText(text);
        m_paneStrip->SetPaneWidth(i, fm.horizontalAdvance(text) + 2 * m_panes[i]->frameWidth() + 4);
    }
}

int CMainFrame::SelectDrive(int index) {
    if (index < 0 || index >= static_cast<int>(m_driveNames.size())) {
        return 0;
    }
    CheckDriveButton(index);
    const std::string& name = m_driveNames[static_cast<std::size_t>(index)];
    bool listed = false;
    {
        // This fill is the drive's own: it is made current below, once.
        const bool wasSelecting = m_selectingDrive;
        m_selectingDrive = true;
        listed = m_listFolder->ListFolder(name, false);
        if (!listed) {
            Notice(UiText(kStrDriveUnusable), true);
            m_listFolder->ListFolder(m_strDefaultDrive, false);
            CheckDriveButton(m_nDefaultDrive);
        }
        m_selectingDrive = wasSelecting;
    }
    if (!listed) {
        return 0;
    }
    MakeDriveCurrent(index);
    return 1;
}

void CMainFrame::MakeDriveCurrent(int index) {
    const std::string& name = m_driveNames[static_cast<std::size_t>(index)];
    CheckDriveButton(index);
    m_nCurrentDrive = index;
    m_strDrive = name;
    DiskGeometry g;
    if (m_services.geometry(name, &g)) {
        m_dwSectorsPerCluster = g.sectorsPerCluster;
        m_dwBytesPerSector = g.bytesPerSector;
        m_dwFreeClusters = g.freeClusters;
        m_dwTotalClusters = g.totalClusters;
    }
    const std::uint32_t cb = m_dwSectorsPerCluster * m_dwBytesPerSector;
    m_doc->m_nBytesPerCluster = cb;
    m_doc->m_dCapacity = static_cast<double>(cb) * static_cast<double>(m_dwTotalClusters);
    m_doc->m_nFiles = -1;
    m_doc->m_nFolders = -1;
    const std::uint64_t used =
        m_dwTotalClusters > m_dwFreeClusters ? m_dwTotalClusters - m_dwFreeClusters : 0;
    m_doc->m_dUsed = static_cast<double>(used) * static_cast<double>(cb);
    UpdateStatusPanes();
}

void CMainFrame::OnFolderListed() {
    if (m_selectingDrive) {
        return;
    }
    // The chooser went into a drive mounted below the current one, or up out of it: the drive
    // that holds the folder it shows is the current drive.
    const std::string drive =
        GetDriveSpec(m_listFolder->ShownFolder(), PathStyle::kPosix, &m_driveNames);
    const int index = DriveIndex(m_driveNames, drive);
    if (index >= 0 && index != m_nCurrentDrive) {
        MakeDriveCurrent(index);
    }
}

void CMainFrame::CheckDriveButton(int index) {
    for (std::size_t i = 0; i < m_driveButtons.size(); ++i) {
        m_driveButtons[i]->SetCheck(static_cast<int>(i) == index);
    }
}

void CMainFrame::SelectFolder(const std::string& path) {
    // The chooser lists real folders only: a symbolic link (given on the command line, dropped)
    // is followed to the folder it names, on whatever drive that is.
    std::string copy = ResolvedPath(path);
    while (copy.size() > 1 && copy.back() == '/') {
        copy.pop_back();
    }
    const int drive =
        DriveIndex(m_driveNames, GetDriveSpec(copy, PathStyle::kPosix, &m_driveNames));
    if (drive < 0) {
        return;  // no drive holds it
    }
    if (SelectDrive(drive) == 1) {
        m_listFolder->ListFolder(copy, true);
    }
}

void CMainFrame::UpdateFolderTitle() {
    if (!m_listFolder) {
        return;
    }
    SetFolderTitle(PathText(m_listFolder->SelectedText()));
}

void CMainFrame::SetFolderTitle(const QString& text) {
    setWindowTitle(UiText(kStrAppName) + " - " + text);
    // A result from a file says so, whatever the chooser shows.
    setWindowTitle(m_savedResult ? SavedResultTitle() : Text(kStrAppName) + " - " + text);
}

void CMainFrame::SetDocumentTitle(const QString& title) {
    SetFolderTitle(title);
}

bool CMainFrame::ValidateStartFolder(const std::string& path) const {
    return IsUsableStartFolder(path, m_driveNames, IsExistingFolder(path));
}

void CMainFrame::StartFolderStep() {
    if (!g_strOpenFile.empty()) {
        // A result file in place of a scan, read once the window is shown.
        const std::string file = std::exchange(g_strOpenFile, std::string());
        QTimer::singleShot(0, this, [this, file] { OpenResult(file, g_nOpenCluster); });
        return;
    }
    if (!ValidateStartFolder(g_strStartFolder)) {
        g_strStartFolder.clear();
    }
    if (!g_strStartFolder.empty()) {
        SelectFolder(g_strStartFolder);
        PostCommand(kCmdStartScan);
    } else if (g_bDoOnStart == 1) {
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd) - 1)) {
            SelectFolder(cwd);
        }
        PostCommand(kCmdStartScan);
    }
}

void CMainFrame::PostCommand(int command, long long param) {
    QTimer::singleShot(0, this, [this, command, param] { OnCommand(command, param); });
}

void CMainFrame::Notice(const QString& text, bool warning) {
    m_services.notice(text, UiText(kStrNotice), warning);
}

void CMainFrame::CyclePane(int step) {
    std::vector<QWidget*> panes = {m_wndSplitter->widget(0), m_wndSplitter->widget(1)};
    if (!m_treemap->isHidden()) {
        panes.push_back(m_treemap);
    }
    const int n = static_cast<int>(panes.size());
    int current = 0;
    for (int i = 1; i < n; ++i) {
        QWidget* pane = panes[static_cast<std::size_t>(i)];
        if (pane->hasFocus() || pane->isAncestorOf(focusWidget())) {
            current = i;
        }
    }
    panes[static_cast<std::size_t>((current + step + n) % n)]->setFocus();
}

void CMainFrame::OnCommand(int command, long long param) {
    switch (command) {
        case kCmdStartScan:
            OnStartScan();
            break;
        case kCmdScanFinished:
            OnScanFinished();
            break;
        case kCmdDriveChosen:
            SelectDrive(static_cast<int>(param));
            break;
        case kCmdFolderFrame:
            break;  // the frame of the chooser stays pressed; nothing to do
        case kCmdCopyToClipboard:
            OnCopyToClipboard();
            break;
        case kCmdToggleCluster:
            OnToggleCluster();
            break;
        case kCmdExpandAll:
        case kCmdFoldFolders:
        case kCmdSortByName:
        case kCmdSortBySize:
        case kCmdSortByGrowth:
        case kCmdSortByAge:
            OnOrderCommand(command);
            break;
        case kCmdSaveCsv:
            OnSaveCsv();
            break;
        case kCmdSaveResult:
            OnSaveResult();
            break;
        case kCmdOpenResult:
            OnOpenResult(false);
            break;
        case kCmdCompareResult:
            OnOpenResult(true);
            break;
        case kCmdEndCompare:
            OnEndCompare();
            break;
        case kCmdChangeColumn:
            OnToggleChangeColumn();
            break;
        case kCmdOptions:
            OnOptions();
            break;
        case kCmdDriveInfo:
            OnDriveInfo();
            break;
        case kCmdLargestFiles:
            OnLargestFiles();
            m_largestFiles->ShowKind(std::nullopt);  // the menu's list is of every kind
            break;
        case kCmdFileKinds:
            OnFileKinds();
            break;
        case kCmdTreemap:
            OnToggleTreemap();
            break;
        case kCmdAppAbout:
            OnAppAbout();
            break;
        case kCmdHelp:
            OnHelp();
            break;
        case kCmdFileNew:
            OnFileNew();
            break;
        case kCmdFileOpen:
            OnFileOpen();
            break;
        case kCmdFileSave:
            OnFileSave();
            break;
        case kCmdFileSaveAs:
            OnFileSaveAs();
            break;
        case kCmdAppExit:
            close();
            break;
        case kCmdNextPane:
            CyclePane(1);
            break;
        case kCmdPrevPane:
            CyclePane(-1);
            break;
        case kCmdViewToolBar:
            m_wndToolBar->setVisible(!m_wndToolBar->isVisible());
            break;
        case kCmdViewStatusBar:
            m_wndStatusBar->setVisible(!m_wndStatusBar->isVisible());
            break;
        case kCmdOpenFolder:
        case kCmdFolderTerminal:
        case kCmdCopyPath:
        case kCmdRescanFolder:
        case kCmdScanFolderAsNew:
        case kCmdTrashFolder:
        case kCmdFolderFiles:
            OnFolderCommand(command);
            break;
        default:
            // The editing accelerators and print reach no handler: the tree has nothing to edit
            // and nothing to print.
            break;
    }
}

void CMainFrame::OnOrderCommand(int command) {
    if (Scanning()) {
        return;  // the tree being filled is not the document's yet
    }
    switch (command) {
        case kCmdExpandAll:
            m_view->ExpandAllFolders();
            break;
        case kCmdFoldFolders:
            m_view->FoldFolders();
            break;
        case kCmdSortByName:
        case kCmdSortBySize:
        case kCmdSortByAge:
            m_nSortType = command == kCmdSortByName  ? kSortByName
                          : command == kCmdSortByAge ? kSortByAge
                                                     : kSortBySize;
            SortTree(m_nSortType);
            break;
        case kCmdSortByGrowth:
            if (!m_earlier) {
                break;  // growth since nothing
            }
            if (m_nSortType != kSortByGrowth) {
                m_sortBeforeGrowth = m_nSortType;
            }
            m_nSortType = kSortByGrowth;
            SortTree(m_nSortType);
            break;
        default:
            break;
    }
}

void CMainFrame::OnFileNew() {
    m_doc->OnNewDocument(UiText(kStrUntitled).toStdString());
    SetDocumentTitle(PathText(m_doc->m_strTitle));
}

void CMainFrame::EnableResultCommands(bool enable) {
    for (int id : {kCmdFileSaveAs, kCmdSaveCsv, kCmdFoldFolders, kCmdExpandAll, kCmdCopyToClipboard,
                   kCmdSortByName, kCmdSortBySize, kCmdSortByAge, kCmdLargestFiles, kCmdFileKinds,
                   kCmdSaveResult, kCmdCompareResult}) {
        if (QAction* a = Action(id)) {
            a->setEnabled(enable);
        }
    }
    // The commands of a comparison, while there is one.
    for (int id : {kCmdSortByGrowth, kCmdEndCompare, kCmdChangeColumn}) {
        if (QAction* a = Action(id)) {
            a->setEnabled(enable && m_earlier);
        }
    }
    if (QAction* a = Action(kCmdOpenResult)) {
        a->setEnabled(!Scanning() && !Rescanning() && !ReadingResult());
    }
    UpdateFolderCommands();  // a scan's start and end change what the folder commands may do
}

void CMainFrame::OnStartScan() {
    if (Scanning() || Rescanning() || ReadingResult()) {
        return;  // one scan at a time
    }
    std::string folder = m_listFolder ? m_listFolder->SelectedText() : std::string();
    if (folder.empty()) {
        return;  // nothing selected, nothing to scan
    }
    ScanRequest request;
    request.folder = folder;
    request.options = ScanOptionsFromSettings();
    ApplyScanSettings(request);
    // The walk writes only its own fresh result, so it may start before the previous one goes;
    // when no thread can be had (a process limit), the previous result stays.
    std::string why;
    const Timestamp start = ScanTimes::StartNow();
    if (!m_scanJob.Start(request, &why)) {
        Notice(UiText(kStrScanNotStarted) + "\n" + QString::fromStdString(why), true);
        return;
    }
    m_scanStart = start;

    m_pProgressDlg = ShowProgress(&m_scanJob, folder).release();

    // The previous result goes as the walk starts, and what shows or names its folders with it.
    ReleaseShownResult();
    if (m_largestFiles) {
        m_largestFiles->ShowKind(std::nullopt);  // the kinds go with the result
    }
    if (m_fileKinds) {
        m_fileKinds->Reload();
    }
    m_panes[0]->setText(UiText(kStrReady));
    m_graph->RepaintAll();

    // Nothing reads the model while the walk writes it: the commands on it wait for the end.
    HoldChanges(true);
    m_scanTimer->start();
}

void CMainFrame::ApplyScanSettings(ScanRequest& request) const {
    request.threads = m_services.scanThreads != 0 ? m_services.scanThreads : g_nScanThreads;
    request.showFolder = g_bNoShowFolder == 0;
    request.fileSystem = m_services.fileSystem;
}

std::unique_ptr<CProgressDialog> CMainFrame::ShowProgress(ScanJob* job, const std::string& folder) {
    auto dialog = std::make_unique<CProgressDialog>(job, this);
    if (!IsDriveName(m_driveNames, folder)) {
        // The bar measures clusters against the drive's used space: a folder has no such measure.
        dialog->HideProgressBar();
    }
    dialog->show();
    return dialog;
}

void CMainFrame::HoldChanges(bool hold) {
    m_btnStart->setEnabled(!hold);
    EnableResultCommands(!hold && m_resultEnabled);
}

void CMainFrame::FollowResult() {
    m_graph->RepaintAll();
    UpdateStatusPanes();
    if (m_largestFiles) {
        m_largestFiles->Reload();
    }
    if (m_fileKinds) {
        m_fileKinds->Reload();
    }
}

void CMainFrame::FollowChangeInPlace(const std::vector<TreeItem>& kept) {
    FollowComparison();  // the records changed: matched again
    FollowResult();
    m_treemap->ResultChanged(kept.at(0));
    // A handle the edit freed may now be another folder's: the tree's current item tells.
    m_treemap->SetCurrentItem(m_view->CurrentItem());
    m_listedItem = kept.at(1);
    if (m_folderFiles) {
        m_folderFiles->ResultChanged();
    }
}

void CMainFrame::PollScan() {
    if (!Scanning()) {
        return;
    }
    m_view->AddLiveItems(m_scanJob.TakeLiveItems());
    if (m_scanJob.Ended()) {
        OnCommand(kCmdScanFinished);  // the walk's end, as the scan-finished command
    }
}

void CMainFrame::FinishScan() {
    if (!Scanning()) {
        return;
    }
    m_scanJob.Cancel();
    OnScanFinished();
}

void CMainFrame::OnScanFinished() {
    if (!Scanning()) {
        return;  // already taken (the window closed during the scan)
    }
    m_scanTimer->stop();
    if (m_pProgressDlg) {
        m_pProgressDlg->close();
        delete m_pProgressDlg;
        m_pProgressDlg = nullptr;
    }
    TreeCtrl tree;
    ScanResult result = m_scanJob.TakeResult(&tree);  // waits for the walk's last step
    const std::string failure = result.error;
    m_doc->AdoptScan(std::move(result), std::move(tree));
    m_scanTimes.NewScan(m_scanStart);
    m_savedResult = false;  // the disk's now, and compared as it is
    m_assumedCluster = 0;
    // A result with records enables the commands on it for good; an empty one (cancelled before
    // the root was read) leaves them as they were before the scan.
    m_resultEnabled = m_resultEnabled || !m_doc->m_folders.empty();
    HoldChanges(false);
    tamrisk::SortTree(*m_doc, m_nSortType == kSortByGrowth ? kSortBySize : m_nSortType);
    m_view->ShowResult();
    m_treemap->ShowResult();
    m_treemap->SetCurrentItem(m_view->CurrentItem());
    FollowComparison();
    FollowResult();
    UpdateFolderTitle();
    if (!failure.empty()) {
        Notice(UiText(kStrScanFailed) + "\n" + QString::fromStdString(failure), true);
    }
}

void CMainFrame::OnFileKinds() {
    if (!m_fileKinds) {
        m_fileKinds = new CFileKindsDialog(m_doc, this);
        m_fileKinds->setObjectName("fileKinds");
        connect(m_fileKinds, &CFileKindsDialog::KindChosen, this, [this](KindKey kind) {
            OnLargestFiles();
            m_largestFiles->ShowKind(kind);
        });
    }
    m_fileKinds->Reload();
    m_fileKinds->show();
    m_fileKinds->raise();
    m_fileKinds->activateWindow();
}

void CMainFrame::OnLargestFiles() {
    if (!m_largestFiles) {
        m_largestFiles = new CLargestFilesDialog(m_doc, this);
        m_largestFiles->setObjectName("largestFiles");
        connect(m_largestFiles, &CLargestFilesDialog::FolderWanted, this, [this](int file) {
            if (Scanning() || file < 0 ||
                static_cast<std::size_t>(file) >= m_doc->largestFiles.size()) {
                return;
            }
            const auto folder = static_cast<std::size_t>(
                m_doc->largestFiles[static_cast<std::size_t>(file)].folder);
            m_view->RevealFolder(m_doc->m_folders[folder].hItem);
        });
        connect(m_largestFiles, &CLargestFilesDialog::FileCommand, this,
                [this](int command, int file) { OnFileCommand(command, file); });
    }
    m_largestFiles->SetChangeable(!Scanning() && !Rescanning());
    m_largestFiles->Reload();
    m_largestFiles->show();
    m_largestFiles->raise();
    m_largestFiles->activateWindow();
}

void CMainFrame::SortTree(int sortType) {
    if (sortType == kSortByGrowth) {
        if (m_earlier) {
            const EarlierResult& e = *m_earlier;
            m_view->BeginReorder();
            SortTreeByGrowth(m_doc->GetTreeCtrl(), m_doc->m_folders, e.Folders(), e.Comparison(),
                             m_doc->m_nDispByCluster == 1);
            m_view->EndReorder();
        }
        m_graph->RepaintAll();
        return;
    }
    // The order is taken by each folder's children when they are read (the rows on screen), and
    // the view moves its current row and selection along: no pass over the whole tree here.
    m_view->BeginReorder();
    tamrisk::SortTree(*m_doc, sortType);
    m_view->EndReorder();
    m_graph->RepaintAll();
}

void CMainFrame::OnToggleCluster() {
    if (Scanning()) {
        // The flag alone: the tree being filled is not the document's yet, and the end of the
        // scan orders it with the flag as it then is.
        ToggleCluster(*m_doc, m_nSortType, [](int) {});
    } else {
        ToggleCluster(*m_doc, m_nSortType, [this](int sortType) { SortTree(sortType); });
        if (m_nSortType == kSortByGrowth) {
            SortTree(kSortByGrowth);  // the growth is counted in the sizes shown
        }
        m_graph->RepaintAll();
    }
    m_treemap->DisplayRuleChanged();
    if (m_folderFiles) {
        m_folderFiles->SetClusterSizes(m_doc->m_nDispByCluster == 1);
    }
    if (m_fileKinds) {
        m_fileKinds->Reload();
    }
}

namespace {

// The wait cursor, for as long as a long operation on the user-interface thread runs.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

void CMainFrame::OnCopyToClipboard() {
    if (Scanning()) {
        return;
    }
    WaitCursor wait;
    if (m_doc->m_folders.empty()) {
        return;  // the clipboard keeps what it had
    }
    std::string text = BuildClipboardText(*m_doc);
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

bool CMainFrame::SaveReport(const std::string& path) {
    WaitCursor wait;
    AtomicFileWriter writer(path);
    const std::optional<ChangeColumn> change =
        WantsChangeColumn() ? std::optional<ChangeColumn>(m_earlier->Column()) : std::nullopt;
    WriteReport(
        *m_doc, ReportEncoding::kCp932, [&](std::string_view chunk) { return writer.Write(chunk); },
        1, change ? &*change : nullptr);
    FileWriteResult result = writer.Commit();
    if (!result.ok) {
        // The reason as the system gives it; the framework's own texts when it gives none.
        QString text = result.error == ENOENT || result.error == EINVAL || result.error == EISDIR
                           ? UiText(QT_TRANSLATE_NOOP("Tamrisk", "無効なﾌｧｲﾙ名です。"))
                           : UiText(QT_TRANSLATE_NOOP("Tamrisk", "ﾄﾞｷｭﾒﾝﾄの保存に失敗しました。"));
        m_services.notice(text + "\n" + QString::fromLocal8Bit(result.message.c_str()),
                          UiText(kStrAppName), true);
        return false;
    }
    m_doc->SetPathName(path);
    SetDocumentTitle(PathText(m_doc->m_strTitle));
    return true;
}

void CMainFrame::OnFileSaveAs() {
    if (Scanning()) {
        return;
    }
    QString path =
        m_services.chooseSaveFile(UiText(QT_TRANSLATE_NOOP("Tamrisk", "名前を付けて保存")),
                                  UiText(QT_TRANSLATE_NOOP("Tamrisk", "すべてのﾌｧｲﾙ (*)")),
                                  PathText(ProposedSaveName(*m_doc)));
    if (path.isEmpty()) {
        return;
    }
    SaveReport(LocalPath(path));
}

void CMainFrame::OnFileSave() {
    if (Scanning()) {
        return;
    }
    const std::string& path = m_doc->m_strPathName;
    if (!path.empty() && access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) == 0) {
        SaveReport(path);
        return;
    }
    OnFileSaveAs();  // no path yet, the file is gone or read-only
}

void CMainFrame::OnSaveCsv() {
    if (Scanning()) {
        return;
    }
    QString path =
        m_services.chooseSaveFile(UiText(QT_TRANSLATE_NOOP("Tamrisk", "CSVファイル名の指定")),
                                  QString::fromUtf8(" (*.csv)"), QString());
    if (path.isEmpty()) {
        return;
    }
    WaitCursor wait;
    FileWriteResult result;
    if (WantsChangeColumn()) {
        AtomicFileWriter writer(LocalPath(path));
        const ChangeColumn change = m_earlier->Column();
        WriteCsvTo(
            *m_doc, ReportEncoding::kCp932,
            [&](std::string_view chunk) { return writer.Write(chunk); }, &change);
        result = writer.Commit();
    } else {
        result = WriteCsv(*m_doc, LocalPath(path));
    }
    if (!result.ok) {
        m_services.notice(
            UiText(QT_TRANSLATE_NOOP("Tamrisk", "CSVファイルを書き込めませんでした。\n")) +
                QString::fromLocal8Bit(result.message.c_str()),
            UiText(kStrAppName), true);
    }
}

void CMainFrame::OnFileOpen() {
    QString path =
        m_services.chooseOpenFile(UiText(QT_TRANSLATE_NOOP("Tamrisk", "開く")),
                                  UiText(QT_TRANSLATE_NOOP("Tamrisk", "すべてのﾌｧｲﾙ (*)")));
    if (path.isEmpty()) {
        return;
    }
    // The document reads nothing: it only takes the file's path and title.
    m_doc->SetPathName(LocalPath(path));
    SetDocumentTitle(PathText(m_doc->m_strTitle));
}

void CMainFrame::OnOptions() {
    OptionServices services;
    services.repaintGraph = [this] {
        m_doc->m_nBaseUnit = g_nBaseUnit;  // the sheet's OK: the base may have changed
        m_graph->RepaintAll();
        m_treemap->DisplayRuleChanged();  // the base, the threshold, the colours
    };
    services.run = m_services.runOptions;
    services.message = [this](const QString& text, const QString& caption, QWidget*) {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, this);
        if (m_services.runDialog) {
            m_services.runDialog(box);
        }
    };
    tamrisk::OnOptions(this, services);
}

void CMainFrame::OnDriveInfo() {
    CDriveInfoDialog dialog(this);
    dialog.m_strDrive = m_strDrive;
    dialog.m_dwSectorsPerCluster = m_dwSectorsPerCluster;
    dialog.m_dwBytesPerSector = m_dwBytesPerSector;
    dialog.m_dwFreeClusters = m_dwFreeClusters;
    dialog.m_dwTotalClusters = m_dwTotalClusters;
    m_services.runDialog(dialog);
}

void CMainFrame::OnAppAbout() {
    CAboutDialog about(this);
    m_services.runDialog(about);
}

void CMainFrame::OnHelp() {
    HelpServices services;
    services.openUrl = m_services.openUrl;
    services.message = [this](const QString& text, const QString& caption, QWidget*) {
        m_services.notice(text, caption, false);
    };
    OpenHelp(this, services);
}

void CMainFrame::OnFolderDropped(const QString& path) {
    if (Scanning() || Rescanning()) {
        return;  // a drop during a scan does nothing
    }
    SelectFolder(LocalPath(path));
    PostCommand(kCmdStartScan);
}

void CMainFrame::StoreSettings() {
    if (m_settingsStored) {
        return;
    }
    m_settingsStored = true;
    QRect outer = frameGeometry();
    g_rcWindow = {outer.left(), outer.top(), outer.left() + outer.width(),
                  outer.top() + outer.height()};
    if (m_wndSplitter && m_wndSplitter->count() > 0) {
        g_nSplitterPos = m_wndSplitter->sizes().value(0, g_nSplitterPos);
    }
    if (m_treemap) {
        g_bTreemap = m_treemap->isHidden() ? 0 : 1;
        KeepTreemapHeight();
    }
    g_nSortType = m_nSortType == kSortByGrowth ? m_sortBeforeGrowth : m_nSortType;
    g_nDispByCluster = m_doc->m_nDispByCluster;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    AbandonResultRead();
    FinishScan();  // the walk stops and its threads end before anything they write goes
    CancelRescan();
    StoreSettings();
    QMainWindow::closeEvent(event);
}

// ---- The commands on one folder of the result: its context menu and keys.

void CMainFrame::BuildFolderMenu() {
    m_pathActions = new CPathActions(this, m_services.pathActions);
    m_results = std::make_unique<CResultActions>(ResultActionsHostFor());
    m_folderMenu = new QMenu(this);
    m_folderMenu->setObjectName("folderMenu");
    // The keys work wherever the result is shown: in the tree, in the graph and in the map.
    KeepActions(FillCommandMenu(m_folderMenu, FolderContextMenu(), m_resultSplitter,
                                [this](int id) { OnCommand(id); }));
    connect(m_view, &CTamriskView::ContextMenuRequested, this, &CMainFrame::ShowFolderMenu);
    connect(m_view, &CTamriskView::CurrentItemChanged, this, &CMainFrame::UpdateFolderCommands);
    // The map and the tree share the current folder: what one chooses, the other shows.
    connect(m_view, &CTamriskView::CurrentItemChanged, this,
            [this] { m_treemap->SetCurrentItem(m_view->CurrentItem()); });
    connect(m_treemap, &CTreemapView::FolderSelected, this,
            [this](TreeItem item) { m_view->RevealFolder(item); });
    connect(m_treemap, &CTreemapView::ContextMenuRequested, this,
            [this](TreeItem item, const QPoint& global) {
                m_view->RevealFolder(item);  // the menu acts on the tree's current folder
                ShowFolderMenu(item, global);
            });
    connect(m_treemap, &CTreemapView::FilesTileActivated, this, &CMainFrame::OnFolderFiles);
    // The tile under the mouse in the first pane's place, as a menu item's prompt is shown; what
    // the pane said comes back when the mouse leaves.
    connect(m_treemap, &CTreemapView::TileHovered, this, [this](const QString& text) {
        if (text.isEmpty()) {
            m_wndStatusBar->clearMessage();
        } else {
            m_wndStatusBar->showMessage(text);
        }
    });
    UpdateFolderCommands();
}

ResultActionsHost CMainFrame::ResultActionsHostFor() {
    ResultActionsHost host;
    host.doc = m_doc;
    host.view = m_view;
    host.scan = &m_scanJob;
    host.pathActions = m_pathActions;
    host.fileSystem = m_services.fileSystem;
    host.sortType = [this] { return m_nSortType; };
    host.isDrive = [this](const std::string& path) { return IsDriveName(m_driveNames, path); };
    host.scanSettings = [this](ScanRequest& request) { ApplyScanSettings(request); };
    host.showProgress = [this](ScanJob* job, const std::string& folder) {
        return ShowProgress(job, folder);
    };
    host.notice = [this](const QString& text, bool warning) { Notice(text, warning); };
    host.holdChanges = [this](bool hold) { HoldChanges(hold); };
    host.times = &m_scanTimes;
    host.keptItems = [this] { return std::vector<TreeItem>{m_treemap->ZoomRoot(), m_listedItem}; };
    host.resultChanged = [this](const std::vector<TreeItem>& kept) { FollowChangeInPlace(kept); };
    host.selectFolder = [this](const std::string& path) {
        SelectFolder(path);
        return m_listFolder->SelectedText();
    };
    host.startScan = [this] { OnCommand(kCmdStartScan); };
    return host;
}

void CMainFrame::ReleaseShownResult() {
    m_view->BeginLiveList();
    m_treemap->Clear();
    if (m_folderFiles) {
        m_folderFiles->hide();
    }
    m_listedItem = TreeItem::kNone;
    m_listedPath.clear();
    m_disposal.Dispose(m_doc->GetTreeCtrl().TakeAllItems());
    m_disposal.Dispose(m_doc->TakeAllFolders());
}

bool CMainFrame::MayChangeResult() const {
    // A result file being read may replace the result, and reads its folders meanwhile.
    return m_results->MayChange() && !ReadingResult();
}

void CMainFrame::UpdateFolderCommands() {
    if (m_largestFiles) {
        m_largestFiles->SetChangeable(MayChangeResult());
    }
    if (m_folderFiles) {
        m_folderFiles->SetChangeable(MayChangeResult());
    }
    if (!m_folderMenu) {
        return;
    }
    const int record = m_results->CurrentRecord();
    const bool folder = record >= 0;
    // Only a result no scan is changing may be changed.
    const bool changeable = folder && MayChangeResult();
    Action(kCmdOpenFolder)->setEnabled(folder);
    Action(kCmdFolderTerminal)->setEnabled(folder);
    Action(kCmdCopyPath)->setEnabled(folder);
    for (QAction* a : Actions(kCmdFolderFiles)) {
        a->setEnabled(folder);  // in the view menu and in the folder's
    }
    Action(kCmdRescanFolder)->setEnabled(changeable);
    Action(kCmdScanFolderAsNew)->setEnabled(changeable);
    Action(kCmdTrashFolder)->setEnabled(changeable && m_results->CanTrash(record));
}

void CMainFrame::ShowFolderMenu(TreeItem item, const QPoint& global) {
    if (m_doc->FindFolder(0, item) < 0) {
        return;
    }
    UpdateFolderCommands();
    m_folderMenu->popup(global);
}

void CMainFrame::OnFolderCommand(int command) {
    const int record = m_results->CurrentRecord();
    if (record < 0) {
        return;
    }
    if ((command == kCmdRescanFolder || command == kCmdScanFolderAsNew ||
         command == kCmdTrashFolder) &&
        !MayChangeResult()) {
        return;
    }
    const std::string path = m_doc->m_folders.PathOf(static_cast<std::size_t>(record));
    // A saved result's folder may be gone, or another folder's now.
    if ((command == kCmdOpenFolder || command == kCmdRescanFolder || command == kCmdTrashFolder) &&
        !MayTouchDisk(path, command != kCmdOpenFolder)) {
        return;
    }
    switch (command) {
        case kCmdOpenFolder:
            m_pathActions->OpenInFileManager(path, true);
            break;
        case kCmdFolderTerminal:
            m_pathActions->OpenInTerminal(path);
            break;
        case kCmdCopyPath:
            m_pathActions->CopyPath(path);
            break;
        case kCmdRescanFolder:
            m_results->RescanCurrent();
            break;
        case kCmdScanFolderAsNew:
            m_results->ScanCurrentAsNew();
            break;
        case kCmdTrashFolder:
            m_results->TrashCurrent();
            break;
        case kCmdFolderFiles:
            OnFolderFiles(m_doc->m_folders[static_cast<std::size_t>(record)].hItem);
            break;
        default:
            break;
    }
}

void CMainFrame::OnFileCommand(int command, int file) {
    if (file < 0 || static_cast<std::size_t>(file) >= m_doc->largestFiles.size()) {
        return;
    }
    if (command == kCmdTrashFile && !MayChangeResult()) {
        return;
    }
    const LargeFile& f = m_doc->largestFiles[static_cast<std::size_t>(file)];
    if ((command == kCmdOpenFile || command == kCmdTrashFile) &&
        !MayTouchDisk(m_doc->m_folders.PathOf(static_cast<std::size_t>(f.folder)),
                      command == kCmdTrashFile)) {
        return;
    }
    switch (command) {
        case kCmdOpenFile:
            m_pathActions->OpenInFileManager(LargeFilePath(*m_doc, f), false);
            break;
        case kCmdFileTerminal:
            m_pathActions->OpenInTerminal(FolderOf(LargeFilePath(*m_doc, f)));
            break;
        case kCmdCopyFilePath:
            m_pathActions->CopyPath(LargeFilePath(*m_doc, f));
            break;
        case kCmdTrashFile:
            TrashFile(f);
            break;
        default:
            break;
    }
}

// ---- The treemap pane.

void CMainFrame::OnToggleTreemap() {
    ShowTreemap(m_treemap->isHidden());
}

void CMainFrame::ShowTreemap(bool show) {
    if (show != m_treemap->isHidden()) {
        return;
    }
    if (!show) {
        KeepTreemapHeight();
        const bool hadFocus = m_treemap->hasFocus();
        m_treemap->hide();
        if (hadFocus) {
            m_view->setFocus();
        }
        return;
    }
    m_treemap->SetCurrentItem(m_view->CurrentItem());
    m_treemap->show();
    // Before the window is shown its client area is not laid out yet.
    m_treemapSizeWanted = !m_resultSplitter->isVisible();
    if (!m_treemapSizeWanted) {
        SizeTreemap();
    }
}

void CMainFrame::KeepTreemapHeight() {
    if (!m_treemap->isHidden() && !m_treemapSizeWanted) {
        g_nTreemapHeight = m_resultSplitter->sizes().value(1, g_nTreemapHeight);
    }
}

void CMainFrame::SizeTreemap() {
    const int total = m_resultSplitter->height();
    int height = g_nTreemapHeight;
    if (height <= 0 || height >= total) {
        height = total / 2;
    }
    m_resultSplitter->setSizes({std::max(1, total - height), std::max(1, height)});
}

// ---- The files of one folder.

int CMainFrame::ListedRecord() const {
    if (Scanning() || m_listedItem == TreeItem::kNone) {
        return -1;
    }
    const int record = m_doc->FindFolder(0, m_listedItem);
    if (record < 0 || m_doc->m_folders.PathOf(static_cast<std::size_t>(record)) != m_listedPath) {
        return -1;  // gone, or its handle now another folder's
    }
    return record;
}

void CMainFrame::OnFolderFiles(TreeItem item) {
    const int record = Scanning() ? -1 : m_doc->FindFolder(0, item);
    if (record < 0) {
        return;
    }
    if (!m_folderFiles) {
        m_folderFiles = new CFolderFilesDialog(this);
        m_folderFiles->setObjectName("folderFiles");
        connect(m_folderFiles, &CFolderFilesDialog::FileCommand, this,
                &CMainFrame::OnListedFileCommand);
    }
    m_listedItem = item;
    m_listedPath = m_doc->m_folders.PathOf(static_cast<std::size_t>(record));
    m_folderFiles->SetClusterSizes(m_doc->m_nDispByCluster == 1);
    m_folderFiles->SetChangeable(!Scanning() && !Rescanning());
    // Asked at each listing and each change: the figures it compares with are the result's then.
    m_folderFiles->ShowFolder([this]() -> std::optional<ResultFolderFiles> {
        const int listed = ListedRecord();
        if (listed < 0) {
            return std::nullopt;
        }
        ResultFolderFiles files =
            FolderFilesOf(*m_doc, listed, m_scanTimes.Of(m_doc->GetTreeCtrl(), m_listedItem));
        files.request.fileSystem = m_services.fileSystem;  // where the scans read
        return files;
    });
    m_folderFiles->show();
    m_folderFiles->raise();
    m_folderFiles->activateWindow();
}

void CMainFrame::OnListedFileCommand(int command, const ListedFile& file) {
    switch (command) {
        case kCmdOpenFile:
            m_pathActions->OpenInFileManager(file.path, false);
            break;
        case kCmdFileTerminal:
            m_pathActions->OpenInTerminal(FolderOf(file.path));
            break;
        case kCmdCopyFilePath:
            m_pathActions->CopyPath(file.path);
            break;
        case kCmdTrashFile: {
            const int record = ListedRecord();
            if (record < 0 || !MayChangeResult()) {
                return;  // no result to take it from (the window then says so)
            }
            const ListedFile gone = file;  // the window's rows change below
            if (m_results->TrashFileOf(record, gone.path, gone.size, gone.allocSize, gone.name,
                                       gone.inResult)) {
                m_folderFiles->FileRemoved(gone.index);
            }
            break;
        }
        default:
            break;
    }
}

bool CMainFrame::Rescanning() const {
    return m_results && m_results->Rescanning();
}

const ScanJob& CMainFrame::RescanJob() const {
    return m_results->RescanJob();
}

void CMainFrame::CancelRescan() {
    if (m_results) {
        m_results->CancelRescan();
    }
}

CProgressDialog* CMainFrame::ProgressDialog() const {
    if (m_pProgressDlg || !m_results) {
        return m_pProgressDlg;
    }
    return m_results->ProgressDialog();
}

bool CMainFrame::TrashFile(const LargeFile& file) {
    return MayChangeResult() && m_results->TrashFile(file);
}

}  // namespace tamrisk
