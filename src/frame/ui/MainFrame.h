#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/ScanTimes.h"
#include "document/SortOrder.h"
#include "frame/ui/PathActions.h"
#include "frame/ui/ResultActions.h"
#include "platform/BackgroundDisposal.h"
#include "platform/DiskGeometry.h"
#include "platform/DriveList.h"
#include "platform/TreeCtrl.h"
#include "scan/ScanJob.h"

class QAction;
class QLabel;
class QMenu;
class QProgressDialog;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolBar;

namespace tamrisk {

class CDriveButton;
class CResultOpenDialog;
class EarlierResult;
struct LoadedResult;
class CDrivePanel;
class CFolderFilesDialog;
class CFolderListBox;
class CProgressDialog;
class CStatusPaneStrip;
class CTamriskDoc;
class CTamriskList;
class CTamriskView;
class CTreemapView;
class FileSystem;
struct LargeFile;
struct ListedFile;
struct ScanResult;

// The start folder given on the command line, rewritten with its folders' names as on disk;
// consumed when the frame is created.
extern std::string g_strStartFolder;
// A result file given on the command line (--open=FILE), opened once the window is shown in place
// of the start folder's scan, and the cluster size for an export that names none.
extern std::string g_strOpenFile;
extern std::uint32_t g_nOpenCluster;

// What the main frame asks of the system, replaceable for tests.
struct FrameServices {
    std::function<std::vector<Drive>()> listDrives;                   // the drive list
    std::function<bool(const std::string&, DiskGeometry*)> geometry;  // one drive's geometry
    // A message box: text, caption, and whether it is a warning (else information).
    std::function<void(const QString&, const QString&, bool)> notice;
    // A save-file dialog (title, filter, proposed name) giving the chosen path, or empty when
    // cancelled; it asks before replacing a file.
    std::function<QString(const QString&, const QString&, const QString&)> chooseSaveFile;
    // An open-file dialog (title, filter); empty when cancelled.
    std::function<QString(const QString&, const QString&)> chooseOpenFile;
    // Runs the dialog that chooses a result file (to open, or to compare with); true when a file
    // was chosen. Empty: the dialog's own modal run.
    std::function<bool(CResultOpenDialog&)> runResultDialog;
    // Runs a modal dialog (the drive information, the about box); tests look at it and close it.
    std::function<void(class QDialog&)> runDialog;
    // The options sheet's colour chooser and modal run, for tests; empty: the real ones.
    std::function<int(class COptionSheet1&)> runOptions;
    std::function<bool(const QString&)> openUrl;  // the help page's opener; empty: the desktop's
    FileSystem* fileSystem = nullptr;             // null: the real one
    int scanThreads = 0;  // 0: as the ScanThreads setting says (0 there: one per core)
    // What the actions on a folder or a file ask of the desktop (the file manager, the trash,
    // the question before the trash); empty parts: the real ones.
    PathActionServices pathActions;
};

// The program's one window and its hub: the menu, the tool bar with the drive panel (drive
// buttons, START, the folder chooser), the splitter with the folder tree on the left and the share
// graph on the right, below them the treemap when it is asked for, and the status bar with the
// drive's figures. Every command of the menu, the accelerators and the panel reaches OnCommand. It
// restores its place, the splitter and the map's pane from the settings variables and gives them
// back when it closes.
class CMainFrame : public QMainWindow {
    Q_OBJECT
  public:
    using Services = FrameServices;

    explicit CMainFrame(CTamriskDoc* doc, FrameServices services = FrameServices());
    ~CMainFrame() override;

    // Builds the window (menus, tool bar and drive panel, splitter, status bar) and takes the
    // start folder step. False when a part could not be made.
    bool Create();

    // The one dispatcher of the numbered commands; `param` carries a drive index for 32786.
    void OnCommand(int command, long long param = 0);
    // Posts a command, to be carried out after the current event.
    void PostCommand(int command, long long param = 0);

    // Makes a path's drive and folder the selection of the drive panel and the folder chooser.
    void SelectFolder(const std::string& path);
    // 1 when drive `index` became current, 0 when it cannot be used (after a warning, the default
    // drive is shown again).
    int SelectDrive(int index);
    // Drive `index` becomes the current one without a new fill of the chooser: its button, its
    // geometry, the document's drive figures and the status panes.
    void MakeDriveCurrent(int index);
    void CheckDriveButton(int index);
    void UpdateStatusPanes();
    void UpdateFolderTitle();
    void SetFolderTitle(const QString& text);
    // The framework's own title updating: "Tamrisk - " and the document's title.
    void SetDocumentTitle(const QString& title);

    CTamriskDoc* Document() const { return m_doc; }
    CFolderListBox* FolderList() const { return m_listFolder; }
    // The action of a command (the main menu's where it is there and in a context menu), and all
    // of them.
    QAction* Action(int command) const;
    std::vector<QAction*> Actions(int command) const;
    QMenu* Menu(int index) const;
    QSplitter* Splitter() const { return m_wndSplitter; }
    // The client area: the splitter of the tree and the graph above, the treemap below.
    QSplitter* ResultSplitter() const { return m_resultSplitter; }
    CTreemapView* Treemap() const { return m_treemap; }
    // The window of a folder's own files; null until first asked for.
    CFolderFilesDialog* FolderFiles() const { return m_folderFiles; }
    QLabel* StatusPane(int index) const { return m_panes[index]; }
    const std::vector<CDriveButton*>& DriveButtons() const { return m_driveButtons; }
    QPushButton* StartButton() const { return m_btnStart; }
    CDrivePanel* DrivePanel() const { return m_panel; }
    CTamriskView* TreeView() const { return m_view; }
    class CLargestFilesDialog* LargestFiles() const {
        return m_largestFiles;
    }
    class CFileKindsDialog* FileKinds() const {
        return m_fileKinds;
    }
    CTamriskList* GraphView() const { return m_graph; }
    // The dialog of the running scan or rescan; null when none runs.
    CProgressDialog* ProgressDialog() const;
    bool Scanning() const { return m_scanJob.Running(); }
    const ScanJob& Job() const { return m_scanJob; }
    // Stops a running scan: raises the cancel flag, waits for the walk to end and takes its
    // partial result (on shutdown, before anything the walk writes goes).
    void FinishScan();

    // A rescan of one folder of the result runs; the result is shown and read meanwhile, but not
    // changed.
    bool Rescanning() const;
    const ScanJob& RescanJob() const;
    // Stops a running rescan; the result stays as it was.
    void CancelRescan();
    // The context menu of a folder of the result, and the actions it shares with other lists.
    QMenu* FolderMenu() const { return m_folderMenu; }
    CPathActions* PathActions() const { return m_pathActions; }
    // One of the result's largest files to the trash, after asking (CResultActions::TrashFile).
    bool TrashFile(const LargeFile& file);
    // A command of the largest-files list's menu for the document's file `file`.
    void OnFileCommand(int command, int file);
    // The files of folder `item` of the result, in their window.
    void OnFolderFiles(TreeItem item);

    // Reads the result file `path` (a saved scan, or an ncdu export rounded to `clusterBytes`
    // where it names no cluster size) on a worker, with a progress dialog; when it has been read
    // whole it becomes the result shown (`compare` false) or the result compared with. A file
    // that cannot be read is named with its byte in a message, and what was shown stays. False
    // when no read could start now (a scan, a rescan or another read runs).
    bool OpenResult(const std::string& path, std::uint32_t clusterBytes, bool compare = false);
    // A result file is being read.
    bool ReadingResult() const;
    QProgressDialog* ReadProgress() const { return m_readProgress; }
    // The result shown came from a file (and is not a scan made since).
    bool ShowsSavedResult() const { return m_savedResult; }
    // The earlier result the shown one is compared with; null when none.
    const EarlierResult* Comparison() const { return m_earlier.get(); }
    // A command of that window's menu for a file it lists.
    void OnListedFileCommand(int command, const ListedFile& file);

    // The selected drive and its geometry, as the last successful selection left them.
    std::string m_strDrive;
    std::uint32_t m_dwSectorsPerCluster = 0;
    std::uint32_t m_dwBytesPerSector = 0;
    std::uint64_t m_dwFreeClusters = 0;
    std::uint64_t m_dwTotalClusters = 0;
    // The first fixed drive, or empty and -1.
    std::string m_strDefaultDrive;
    int m_nDefaultDrive = -1;
    // kSortByName or kSortBySize (any other value sorts by size).
    int m_nSortType;
    std::vector<std::string> m_driveNames;
    std::vector<int> m_driveTypes;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void PreCreateWindow();
    // Keeps the outer size when the window manager's decoration appears or changes.
    void FitToFrame();
    bool OnCreateClient();
    void BuildMenus();
    // Makes `actions` reachable by their command numbers (Action).
    void KeepActions(const std::vector<QAction*>& actions);
    void BuildAccelerators();
    void EnumerateDrives();
    void BuildDrivePanel();
    // Places the drive buttons, START and the chooser for a panel `width` pixels wide.
    void LayOutPanel(int width);
    int PanelMargins() const;
    void SetupStatusPanes();
    // The names assistive technology reads for the controls that show no text of their own.
    void NameControls();
    void StartFolderStep();
    bool ValidateStartFolder(const std::string& path) const;
    void OnInitMenuPopup();
    void StoreSettings();
    void OnFolderListed();
    void Notice(const QString& text, bool warning);
    void CyclePane(int step);
    // The scan's launch and end.
    void OnStartScan();
    void OnScanFinished();
    // On a timer while a scan runs: the live list and the walk's end.
    void PollScan();
    void EnableResultCommands(bool enable);
    // The window's part of a scan's request: the thread count, whether the folder being read is
    // shown, the file system.
    void ApplyScanSettings(ScanRequest& request) const;
    // The progress dialog of `job`, shown, with its bar only for a whole drive.
    std::unique_ptr<CProgressDialog> ShowProgress(ScanJob* job, const std::string& folder);
    // While a scan or a rescan runs (`hold`), START and the commands on the result wait; after
    // it, the commands on a result that has records are enabled.
    void HoldChanges(bool hold);
    // After the result changed: the graph, the status panes and the largest files follow.
    void FollowResult();
    // After a change in place (CResultActions): that, and the map and the list of a folder's
    // files; `kept` as ResultActionsHost::resultChanged gives them.
    void FollowChangeInPlace(const std::vector<TreeItem>& kept);
    // The treemap pane shown or hidden, and at which height it comes.
    void OnToggleTreemap();
    void ShowTreemap(bool show);
    // The map's pane at its stored height, or half the client area when that does not fit.
    void SizeTreemap();
    // The shown pane's height into the setting (not before the window was laid out).
    void KeepTreemapHeight();
    // The record of the folder whose files are listed; -1 when it is no longer in the result (or
    // a scan runs).
    int ListedRecord() const;
    // The commands on the result. Expand all, fold and the orders do nothing while a scan runs.
    void OnOrderCommand(int command);
    void SortTree(int sortType);
    void OnToggleCluster();
    void OnCopyToClipboard();
    void OnFileSaveAs();
    void OnFileSave();
    bool SaveReport(const std::string& path);
    void OnSaveCsv();
    void OnFileNew();
    void OnFileOpen();
    void OnFolderDropped(const QString& path);
    void OnOptions();
    void OnDriveInfo();
    void OnLargestFiles();
    // 表示 → ファイルの種類; a kind chosen there narrows the largest files to it.
    void OnFileKinds();
    void OnAppAbout();
    void OnHelp();
    // The commands on the current folder of the result.
    void BuildFolderMenu();
    ResultActionsHost ResultActionsHostFor();
    void ShowFolderMenu(TreeItem item, const QPoint& global);
    void UpdateFolderCommands();
    // Whether the result may be changed in place now: no scan, no rescan, no result file read.
    // The views, the treemap and a folder's files let go of the shown result, whose tree and
    // records are emptied (freed on the disposal thread): before a new one takes its place.
    void ReleaseShownResult();
    bool MayChangeResult() const;
    void OnFolderCommand(int command);

    // Saved results and the comparison (MainFrameResults.cpp).
    void OnSaveResult();
    void OnOpenResult(bool compare);
    void OnEndCompare();
    void OnToggleChangeColumn();
    // The worker's read has ended: its result taken, or its failure told.
    void FinishResultRead();
    // A running read is cancelled and its worker joined; what it read goes (the window closes).
    void AbandonResultRead();
    void AdoptLoaded(LoadedResult&& loaded);
    void CompareWith(std::unique_ptr<EarlierResult> earlier);
    // After the result or the comparison changed: its folders matched again (unless `rematch` is
    // false: they were just matched), the order by growth kept, the graph and the first pane told.
    void FollowComparison(bool rematch = true);
    // The first status pane: the result's notes, and what it is (a saved one, compared).
    QString FirstPaneText() const;
    // The title while a saved result is shown.
    QString SavedResultTitle() const;
    // Whether a command may act on the disk at `path` of the result shown: a saved result's
    // folder must be there (else the user is told) and the user agrees to act on it.
    bool MayTouchDisk(const std::string& path, bool change);
    // Whether the report and the CSV carry the change column: asked for, while comparing.
    bool WantsChangeColumn() const;

    CTamriskDoc* m_doc;
    Services m_services;
    // The results let go of: freed while the next one is walked or shown.
    BackgroundDisposal m_disposal;
    QSplitter* m_resultSplitter = nullptr;
    QSplitter* m_wndSplitter = nullptr;
    CTreemapView* m_treemap = nullptr;
    bool m_treemapSizeWanted = false;  // shown before the window was: sized when it is
    QToolBar* m_wndToolBar = nullptr;
    QStatusBar* m_wndStatusBar = nullptr;
    CDrivePanel* m_panel = nullptr;
    CFolderListBox* m_listFolder = nullptr;
    QPushButton* m_btnStart = nullptr;
    QPixmap m_driveImages;
    std::vector<CDriveButton*> m_driveButtons;
    std::map<int, std::vector<QAction*>> m_actions;  // in the order they were made
    std::vector<QMenu*> m_menus;
    QLabel* m_panes[6] = {};
    CStatusPaneStrip* m_paneStrip = nullptr;
    int m_panelWidth = 0;           // the width the panel was last laid out for
    int m_nCurrentDrive = -1;       // the index of m_strDrive
    bool m_selectingDrive = false;  // SelectDrive's own fills of the chooser
    bool m_settingsStored = false;
    QSize m_frameExtra{0, 0};  // the decoration's share of the outer size, as last seen

    CTamriskView* m_view = nullptr;
    CTamriskList* m_graph = nullptr;
    class CLargestFilesDialog* m_largestFiles = nullptr;  // made when first asked for
    class CFileKindsDialog* m_fileKinds = nullptr;        // likewise
    // A running scan and its dialog; the timer polls the job for the live list and the end.
    ScanJob m_scanJob;
    Timestamp m_scanStart;  // of the running scan
    // When the result's figures of each folder were taken.
    ScanTimes m_scanTimes;
    CProgressDialog* m_pProgressDlg = nullptr;
    class QTimer* m_scanTimer = nullptr;
    bool m_resultEnabled = false;  // a scan produced records: the result commands stay enabled
    QMenu* m_folderMenu = nullptr;
    CPathActions* m_pathActions = nullptr;
    // Rescan, trash and scan as new; made with the folder menu.
    std::unique_ptr<CResultActions> m_results;
    // The window of a folder's files (made when first asked for), the folder's item and its path
    // (a freed item's handle may come back for another folder).
    CFolderFilesDialog* m_folderFiles = nullptr;
    TreeItem m_listedItem = TreeItem::kNone;
    std::string m_listedPath;

    // A result file being read, its dialog, and what the shown result is.
    struct ResultRead;
    struct ResultReadDeleter {
        void operator()(ResultRead* read) const;
    };
    std::unique_ptr<ResultRead, ResultReadDeleter> m_read;
    QProgressDialog* m_readProgress = nullptr;
    bool m_savedResult = false;
    std::int64_t m_savedTime = 0;
    std::uint32_t m_assumedCluster = 0;  // an export's sizes rounded so; 0: the file said
    std::unique_ptr<EarlierResult> m_earlier;
    bool m_changeColumn = false;
    int m_sortBeforeGrowth = kSortBySize;  // the order to go back to when the comparison ends
};

}  // namespace tamrisk
