// The commands on one folder of the result, through the window as the user runs them: the
// context menu (right click, Menu key, Shift+F10, on the tree and on the graph), the file
// manager, the path on the clipboard, a rescan, a new scan of the folder, the trash.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include "app/Settings.h"
#include "document/CsvExport.h"
#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "document/TreeOrdering.h"
#include "frame/ui/FolderListBox.h"
#include "frame/ui/MainFrame.h"
#include "platform/FakeFileSystem.h"
#include "resources/Resources.h"
#include "scan/ScanWorker.h"
#include "scan/TextHelpers.h"
#include "scan/ui/ProgressDialog.h"
#include "support/Capabilities.h"
#include "support/TempTree.h"
#include "support/TreeWalk.h"
#include "support/WalkGate.h"
#include "views/ui/FolderFilesDialog.h"
#include "views/ui/LargestFilesDialog.h"
#include "views/ui/TamriskList.h"
#include "views/ui/TamriskView.h"

namespace tamrisk {
namespace {

using testing::TempTree;
using testing::WalkGate;

// Keeps the window's events running until the condition holds or the time is up. It returns in
// silence either way, so a caller that depends on the condition has to check it again. The
// condition is tested before events are processed, and one that already holds returns at once.
void WaitUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// An environment variable set for a test's lifetime, restored after it.
class ScopedEnv {
  public:
    // The old value is copied before setenv, which may invalidate what getenv returned. The name
    // is kept as a pointer only and must outlive the object, as the literals used here do.
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // A variable that was not set is removed again and not left empty; the optional tells the
        // two cases apart.
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Gives each test a small folder tree, a desktop environment of its own and a document. Tests take
// either a whole window (MakeFrame) or the path actions alone (MakeActions). Both report into the
// same lists: notices, questions and opened URLs, so a test can check what was said and also that
// nothing was. The answer to a question is the member answer, yes unless a test changes it.
class FolderActionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The desktop's settings and applications, and the trash, are the test's own.
        env.emplace_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", t.Path("xdg/data")));
        env.emplace_back(std::make_unique<ScopedEnv>("XDG_DATA_DIRS", t.Path("xdg/system")));
        env.emplace_back(std::make_unique<ScopedEnv>("XDG_CONFIG_DIRS", t.Path("xdg/etc")));
        env.emplace_back(std::make_unique<ScopedEnv>("XDG_CURRENT_DESKTOP", "X-Test"));
        // Must be set by whoever runs the tests: mimeapps.list is written into that folder, which
        // lies outside the temporary tree. That is why TearDown removes the file.
        const char* config = std::getenv("XDG_CONFIG_HOME");
        ASSERT_NE(config, nullptr);
        mimeapps = std::string(config) + "/mimeapps.list";
        LoadSettingsFrom([](const char*, const char*) { return std::optional<std::string>(); });
        g_strStartFolder.clear();
        // The files add up to 25410 bytes in six folders, the root included; the totals expected
        // in the tests are worked out from these sizes.
        t.File("drive/docs/a.txt", 5000);
        t.File("drive/docs/old/b.txt", 100);
        t.File("drive/media/c.bin", 20000);
        t.File("drive/media/sub/d.bin", 300);
        t.File("drive/misc/e.bin", 10);
        drives = {{t.Path("drive"), kDriveFixed}};
    }

    void TearDown() override { std::filesystem::remove(mimeapps); }

    // An application for folders, installed for the user.
    void InstallFolderApp(const std::string& id, const std::string& categories) {
        // Makes the folders on the way as well, which the stream below would not do.
        t.File("xdg/data/applications/" + id, 0);
        // The command is "true", so the entry counts as an application for folders but would do
        // nothing if it were started. Its name is its id, which is what a message naming the
        // application then shows.
        std::ofstream(t.Path("xdg/data/applications/" + id))
            << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=true %f\n"
            << "Categories=" << categories << "\nMimeType=inode/directory;\n";
    }
    // This program's own entry, as it is installed.
    void InstallOwnEntry() {
        std::filesystem::create_directories(t.Path("xdg/data/applications"));
        // copy_file throws if the entry is already there, so it can be installed only once unless
        // the applications folder is cleared in between.
        std::filesystem::copy_file(QT_TESTCASE_SOURCEDIR "/../desktop/tamrisk.desktop",
                                   t.Path("xdg/data/applications/tamrisk.desktop"));
    }
    // The user's choice of the application for folders.
    void SetFolderDefault(const std::string& id) {
        std::ofstream(mimeapps) << "[Default Applications]\ninode/directory=" << id << "\n";
    }

    // Builds the actions without a window, on the bus at the given address. An answer is awaited
    // for 400 ms only, which lets the tests of late answers stay short. How a request ended
    // arrives through OpenEnded, in the order in which the requests end.
    std::unique_ptr<CPathActions> MakeActions(const QString& address) {
        PathActionServices services;
        services.busAddress = address;
        services.busWaitMs = 400;
        services.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        services.notice = [this](const QString& text, const QString&, bool) {
            notices.push_back(text);
        };
        auto actions = std::make_unique<CPathActions>(&parent, services);
        QObject::connect(actions.get(), &CPathActions::OpenEnded,
                         [this](OpenedBy how) { ended.push_back(how); });
        return actions;
    }

    // Without an argument the window scans the real temporary tree; with one it scans the file
    // system given. The document is shared by all windows of a test.
    std::unique_ptr<CMainFrame> MakeFrame(FileSystem* fs = nullptr) {
        CMainFrame::Services services;
        services.listDrives = [this] { return drives; };
        services.notice = [this](const QString& text, const QString&, bool) {
            notices.push_back(text);
        };
        services.fileSystem = fs;
        services.scanThreads = 2;
        services.pathActions.confirm = [this](const QString& text, const QString& caption) {
            questions.push_back(caption + "|" + text);
            return answer;
        };
        services.pathActions.notice = [this](const QString& text, const QString&, bool) {
            notices.push_back(text);
        };
        services.pathActions.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        // Nothing listens there, so a window never reaches the desktop's real file manager.
        // Opening a folder then falls through to openUrl, where the test can see it.
        services.pathActions.busAddress = QStringLiteral("unix:path=/nonexistent/bus");
        auto frame = std::make_unique<CMainFrame>(&doc, services);
        EXPECT_TRUE(frame->Create());
        frame->resize(800, 500);
        frame->show();
        // Watches the tree's model for the rest of the test and aborts on an inconsistent row or
        // signal. A further call replaces it, so just the newest window is watched.
        tester = std::make_unique<QAbstractItemModelTester>(
            &frame->TreeView()->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return frame;
    }

    // The folder keys work where the result has the focus, in the active window (a scan's
    // dialog took it for a while).
    void FocusTree(CMainFrame& frame) {
        frame.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
        frame.TreeView()->setFocus();
    }

    // A failed ASSERT returns from this helper only; the test itself would go on.
    void Scan(CMainFrame& frame, const std::string& folder) {
        frame.SelectFolder(folder);
        frame.OnCommand(kCmdStartScan);
        WaitUntil([&] { return !frame.Scanning(); });
        ASSERT_FALSE(frame.Scanning());
    }

    // Finds a folder by its full path among the records; the empty string means the root. Records
    // freed by a removal are passed over before their path is asked for. The result is kNone when
    // the folder is not in the result, which is how tests check that one has gone.
    TreeItem Item(const std::string& relative) const {
        const std::string path = relative.empty() ? t.Path("drive") : t.Path("drive/" + relative);
        for (std::size_t i = 0; i < doc.m_folders.size(); ++i) {
            if (!FolderArray::IsFree(doc.m_folders[i]) && doc.m_folders.PathOf(i) == path) {
                return doc.m_folders[i].hItem;
            }
        }
        return TreeItem::kNone;
    }

    // As the user does: the way to the folder opened, the folder's row made current.
    void MakeCurrent(CMainFrame& frame, TreeItem item) {
        CTamriskView* view = frame.TreeView();
        // A folder below a closed one has no row and hence no valid index, so the way to it is
        // opened first.
        if (!view->Model().IndexOf(item).isValid()) {
            view->RevealFolder(item);
        }
        view->setCurrentIndex(view->Model().IndexOf(item));
    }

    // The report and the CSV of the window's result equal those of a fresh scan, as listed now.
    void ExpectAsFreshScan(int sortType) {
        CTamriskDoc fresh;
        ScanJob job;
        ScanRequest request;
        request.folder = doc.m_folders.PathOf(0);
        // One thread gives the comparison a scan that does not depend on how work is shared out,
        // while the window scans with two.
        request.threads = 1;
        job.Run(request);
        TreeCtrl tree;
        ScanResult result = job.TakeResult(&tree);
        fresh.AdoptScan(std::move(result), std::move(tree));
        // Copied before the sort, because the flag decides which size the sort goes by.
        fresh.m_nDispByCluster = doc.m_nDispByCluster;
        SortTree(fresh, sortType);
        // Both trees are opened fully, so that a difference in what is folded cannot show up as a
        // difference in the reports.
        ExpandAllFolders(fresh.GetTreeCtrl());
        ExpandAllFolders(doc.GetTreeCtrl());
        EXPECT_EQ(BuildReport(doc), BuildReport(fresh));
        EXPECT_EQ(BuildCsv(doc), BuildCsv(fresh));
        EXPECT_EQ(doc.m_nFolders, fresh.m_nFolders);
    }

    TempTree t;
    std::vector<std::unique_ptr<ScopedEnv>> env;
    std::string mimeapps;
    std::vector<Drive> drives;
    std::vector<QString> notices;
    std::vector<QString> questions;
    std::vector<QUrl> opened;
    std::vector<OpenedBy> ended;
    QWidget parent;
    bool answer = true;
    CTamriskDoc doc;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

QStringList MenuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) {
        texts << (a->isSeparator() ? QString("-") : a->text());
    }
    return texts;
}

TEST_F(FolderActionsTest, TheContextMenuOpensOnARowItsGraphLineAndFromTheKeys) {
    auto frame = MakeFrame();
    Scan(*frame, t.Path("drive"));
    CTamriskView* view = frame->TreeView();
    QMenu* menu = frame->FolderMenu();
    EXPECT_EQ(MenuTexts(menu), (QStringList{QString::fromUtf8("ファイルマネージャで開く(&O)"),
                                            QString::fromUtf8("端末で開く(&T)"),
                                            QString::fromUtf8("パスをコピー(&C)"),
                                            QString::fromUtf8("このフォルダのファイル(&I)"), "-",
                                            QString::fromUtf8("このフォルダを再調査(&R)"),
                                            QString::fromUtf8("このフォルダを新しく調査(&N)"), "-",
                                            QString::fromUtf8("ごみ箱に移動(&D)...")}));
    EXPECT_EQ(frame->Action(kCmdRescanFolder)->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(frame->Action(kCmdTrashFolder)->shortcut(), QKeySequence(Qt::Key_Delete));
    // A command that acts on the current folder stays greyed until there is one.
    EXPECT_FALSE(frame->Action(kCmdOpenFolder)->isEnabled()) << "no folder is current yet";

    // A right click on a row makes it current and opens the menu beside the pointer.
    const QModelIndex media = view->Model().IndexOf(Item("media"));
    const QPoint at = view->visualRect(media).center();
    // The event carries the position in the viewport as well as on the screen: the first finds the
    // row, the second places the menu.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &click);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(view->CurrentItem(), Item("media"));
    EXPECT_TRUE(frame->Action(kCmdTrashFolder)->isEnabled());
    EXPECT_TRUE(frame->Action(kCmdFolderTerminal)->isEnabled());
    menu->hide();

    // The root cannot go to the trash; the rest of its menu can be used.
    MakeCurrent(*frame, Item(""));
    QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(frame->Action(kCmdTrashFolder)->isEnabled());
    EXPECT_TRUE(frame->Action(kCmdRescanFolder)->isEnabled());
    menu->hide();
    // Sending the command directly goes past the greyed action, so the handler has to refuse the
    // root on its own. It does so before asking, hence a notice and no question.
    frame->OnCommand(kCmdTrashFolder);  // as the Delete key would, were it not greyed
    EXPECT_TRUE(questions.empty());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], QString::fromUtf8(kStrNotTrashable));

    // The keyboard's menu on the tree and on the graph: the current row's.
    MakeCurrent(*frame, Item("docs"));
    // The position says (0, 0), but for a menu asked for by key the current row counts, not the
    // row at that point.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0),
                          view->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(view->viewport(), &key);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    CTamriskList* graph = frame->GraphView();
    QTest::keyClick(graph, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(view->CurrentItem(), Item("docs"));
    menu->hide();
    // A right click on a graph line is its row's.
    const QPoint line(20, view->visualRect(view->Model().IndexOf(Item("misc"))).center().y());
    QContextMenuEvent onGraph(QContextMenuEvent::Mouse, line, graph->viewport()->mapToGlobal(line));
    QApplication::sendEvent(graph->viewport(), &onGraph);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(view->CurrentItem(), Item("misc"));
    menu->hide();
}

TEST_F(FolderActionsTest, CopiesThePathAndKeepsBytesThatAreNotUtf8InAUrl) {
    // A lone byte 0xE9 followed by a blank is not valid UTF-8, so this path has no exact form as
    // text.
    const std::string odd = "drive/caf\xe9 x";
    t.File(odd + "/f", 1);
    auto frame = MakeFrame();
    Scan(*frame, t.Path("drive"));
    MakeCurrent(*frame, Item("docs"));
    frame->OnCommand(kCmdCopyPath);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text().toStdString(), t.Path("drive/docs"));
    EXPECT_FALSE(data->hasFormat("text/uri-list")) << "a UTF-8 path is text alone";

    MakeCurrent(*frame, Item("caf\xe9 x"));
    // The key works as a shortcut, which needs the active window and the focus on the tree;
    // OnCommand above needs neither.
    FocusTree(*frame);
    QTest::keyClick(frame->TreeView(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat("text/uri-list"));
    // The URL carries the raw bytes in percent form, 0xE9 as %E9 and the blank as %20, so the
    // folder can be found again where the text form would have lost the byte. A line of a URI list
    // ends in CR LF.
    EXPECT_EQ(data->data("text/uri-list").toStdString(),
              "file://" + PercentEncodePath(t.Path(odd)) + "\r\n");
    EXPECT_NE(data->data("text/uri-list").indexOf("caf%E9%20x"), -1);
}

TEST_F(FolderActionsTest, WithoutAFileManagerOnTheBusTheOpenerGetsTheFoldersUrl) {
    const std::string odd = "drive/caf\xe9";
    t.File(odd + "/f", 1);
    auto frame = MakeFrame();
    Scan(*frame, t.Path("drive"));
    MakeCurrent(*frame, Item("caf\xe9"));
    frame->OnCommand(kCmdOpenFolder);
    ASSERT_EQ(opened.size(), 1u);
    // Compared in encoded form, since decoding the URL to text would lose the byte 0xE9.
    EXPECT_EQ(opened[0].toEncoded().toStdString(), "file://" + PercentEncodePath(t.Path(odd)));
    // A file is shown by opening its folder.
    frame->PathActions()->OpenInFileManager(t.Path("drive/docs/a.txt"), false);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].toLocalFile().toStdString(), t.Path("drive/docs"));
}

// A bus of the test's own, its daemon a child of the test that says where it listens. No
// service runs on it but those a test offers, and none can be started but those named in
// `activatable` (name, program).
class PrivateBus {
  public:
    // Writes the configuration, starts the daemon and waits for the address it prints. On failure
    // nothing is thrown: the address stays empty and Ok() is false, which the tests take as a
    // reason to skip. That covers a pipe or fork that fails, a missing dbus-daemon and one that
    // stays silent.
    explicit PrivateBus(const std::string& folder,
                        const std::vector<std::pair<std::string, std::string>>& activatable = {}) {
        std::filesystem::create_directories(folder + "/services");
        for (const auto& [name, program] : activatable) {
            std::ofstream(folder + "/services/" + name + ".service")
                << "[D-BUS Service]\nName=" << name << "\nExec=" << program << "\n";
        }
        // With unix:dir the daemon chooses the name of its socket in the folder, so the address is
        // not known before it has been printed. Services can be started from the folder written
        // above alone, so none installed on the machine can answer a test.
        std::ofstream(folder + "/bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\""
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir="
            << folder << "</listen><servicedir>" << folder
            << "/services</servicedir><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n";
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        const std::string config = "--config-file=" + folder + "/bus.conf";
        m_pid = fork();
        if (m_pid == 0) {
            // It goes with the test, however the test ends, and keeps none of its other outputs.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The daemon prints its address to standard output, which is made the writing end of
            // the pipe.
            dup2(out[1], STDOUT_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            execlp("dbus-daemon", "dbus-daemon", config.c_str(), "--nofork", "--print-address=1",
                   static_cast<char*>(nullptr));
            // Reached only if the program could not be started. _exit skips the exit handlers and
            // buffers inherited from the test.
            _exit(127);
        }
        // The parent's copy of the writing end has to go: otherwise a child that has died would
        // not show as the end of the data, and the loop below would sit out its five seconds.
        close(out[1]);
        m_fd = out[0];
        std::string line;
        pollfd ready{m_fd, POLLIN, 0};
        char c = 0;
        // Reads byte by byte up to the end of the line. The wait is at most five seconds for each
        // byte, and an end of the data, an error or a timeout ends the loop as well.
        while (poll(&ready, 1, 5000) == 1 && read(m_fd, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        m_address = QString::fromStdString(line);
    }
    // The connections are closed before the daemon is stopped, so none of them sees its bus
    // disappear. The wait after the signal collects the child, which would otherwise remain as a
    // zombie.
    ~PrivateBus() {
        for (const QString& name : m_connections) {
            QDBusConnection::disconnectFromBus(name);
        }
        // This name was not made by Offer, so it is not in the list. Disconnecting a name that
        // does not exist does nothing.
        QDBusConnection::disconnectFromBus("tamrisk:" + m_address);
        if (m_fd >= 0) {
            close(m_fd);
        }
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool Ok() const { return !m_address.isEmpty(); }
    const QString& Address() const { return m_address; }

    // `service` runs, on a connection of its own, with `object` at `path`.
    bool Offer(const QString& service, const QString& path, QDBusVirtualObject* object) {
        m_connections << "fake:" + service;
        // Each service gets a connection under a name of its own, as separate programs would have.
        // The object is registered before the service name, so no call can come in while there is
        // nothing to take it; a failed step ends the chain and gives false.
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, m_connections.back());
        return bus.isConnected() && bus.registerVirtualObject(path, object) &&
               bus.registerService(service);
    }
    void Withdraw(const QString& service) {
        // connectToBus with a name already in use returns the existing connection, so this is the
        // one that owns the service name. The connection itself stays open.
        QDBusConnection(QDBusConnection::connectToBus(m_address, "fake:" + service))
            .unregisterService(service);
    }

  private:
    pid_t m_pid = -1;
    int m_fd = -1;
    QString m_address;
    QStringList m_connections;
};

// A service on the private bus: it notes what it was asked (and which file a descriptor passed
// to it names) and answers as the test says.
class FakeService : public QDBusVirtualObject {
  public:
    enum class Answer {
        kReply,
        kError,         // refused at once, as an old portal without the method does
        kNoReplyError,  // the bus's word for a service that went without answering
        kLate,          // the reply, but only after `lateMs`
    };
    explicit FakeService(QVariantList reply = {}) : m_reply(std::move(reply)) {}

    // Notes the call first and answers afterwards, so a call is on record even when it is refused
    // or answered late. If the second argument is a file descriptor, the file behind it is
    // identified through fstat, its open flags and its link in /proc.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        Call call{message.member(), message.arguments(), {}, 0, {}};
        const QVariant fd = message.arguments().value(1);
        if (fd.canConvert<QDBusUnixFileDescriptor>()) {
            const int n = fd.value<QDBusUnixFileDescriptor>().fileDescriptor();
            fstat(n, &call.st);
            call.fdFlags = fcntl(n, F_GETFL);
            call.fdPath = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(n));
        }
        calls.push_back(call);
        QDBusMessage reply = message.createReply(m_reply);
        switch (answer) {
            case Answer::kReply:
                connection.send(reply);
                break;
            case Answer::kError:
                connection.send(message.createErrorReply(QDBusError::UnknownMethod, "no"));
                break;
            case Answer::kNoReplyError:
                connection.send(message.createErrorReply(QDBusError::NoReply, "went"));
                break;
            case Answer::kLate:
                // The connection and the reply are captured by value, because the references
                // passed in end with this call. With this object as the context, the timer does
                // not fire after the service has been destroyed.
                QTimer::singleShot(lateMs, this, [this, connection, reply] {
                    connection.send(reply);
                    ++lateAnswers;
                });
                break;
        }
        // Tells Qt that the message has been dealt with, in the late case too; with false Qt would
        // send an error of its own.
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    struct Call {
        QString method;
        QVariantList arguments;
        struct stat st {};
        int fdFlags = 0;
        std::string fdPath;
    };
    std::vector<Call> calls;
    Answer answer = Answer::kReply;
    int lateMs = 0;
    int lateAnswers = 0;

  private:
    QVariantList m_reply;
};

const QString kFileManager = "org.freedesktop.FileManager1";
const QString kPortal = "org.freedesktop.portal.Desktop";

// What a portal answers: the request it made.
QVariantList PortalReply() {
    return {QVariant::fromValue(QDBusObjectPath("/org/freedesktop/portal/desktop/request/1_1/t"))};
}

TEST_F(FolderActionsTest, TheDesktopsFileManagerIsAskedOnTheBusWithTheBytesOfThePath) {
    PrivateBus bus(t.Path("bus"));
    if (!bus.Ok()) {
        GTEST_SKIP() << "no dbus-daemon to run a bus of the test's own";
    }
    FakeService manager;
    // Connecting the service must succeed here: the bus is known to run, so a failure is an error
    // and no reason to skip.
    ASSERT_TRUE(bus.Offer(kFileManager, "/org/freedesktop/FileManager1", &manager));

    // Blank, ampersand and $(x) would be changed by a shell, and 0xE9 by a conversion to text. The
    // URL the service receives must still have them all.
    const std::string odd = "drive/caf\xe9 & $(x)";
    t.File(odd + "/f", 1);
    auto actions = MakeActions(bus.Address());
    // The second request is made without waiting for the first. Both must be answered, in the
    // order in which they were asked.
    actions->OpenInFileManager(t.Path(odd), true);
    actions->OpenInFileManager(t.Path("drive/docs/a.txt"), false);
    WaitUntil([&] { return ended.size() == 2; }, 10000);
    EXPECT_EQ(ended, (std::vector<OpenedBy>{OpenedBy::kFileManager, OpenedBy::kFileManager}));
    ASSERT_EQ(manager.calls.size(), 2u);
    EXPECT_EQ(manager.calls[0].method, "ShowFolders");
    EXPECT_EQ(manager.calls[0].arguments.value(0).toStringList(),
              QStringList{QString::fromStdString("file://" + PercentEncodePath(t.Path(odd)))});
    EXPECT_EQ(manager.calls[1].method, "ShowItems") << "a file is shown selected in its folder";
    EXPECT_TRUE(opened.empty()) << "the opener is not needed";

    // The file manager goes: the opener takes over.
    bus.Withdraw(kFileManager);
    actions->OpenInFileManager(t.Path("drive/docs"), true);
    WaitUntil([&] { return ended.size() == 3; }, 10000);
    EXPECT_EQ(ended.back(), OpenedBy::kOpener);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), t.Path("drive/docs"));
}

// Where no service shows folders, the desktop's default application for them would get the
// folder: never where that is this program or another disk analyzer.
TEST_F(FolderActionsTest, WithoutAFileManagerAFolderIsNeverHandedToADiskAnalyzer) {
    PrivateBus bus(t.Path("bus"));
    if (!bus.Ok()) {
        GTEST_SKIP() << "no dbus-daemon to run a bus of the test's own";
    }
    // Each case installs its applications and says whether the folder may then be handed to the
    // opener. A refusal must name the application that is in the way.
    struct Case {
        const char* what;
        std::function<void()> install;
        bool opens;
        const char* named;  // the application the message names
    };
    const std::vector<Case> cases = {
        {"this program chosen for folders",
         [&] {
             InstallOwnEntry();
             SetFolderDefault("tamrisk.desktop");
         },
         false, "タムリスク"},
        {"this program the only one for folders", [&] { InstallOwnEntry(); }, false, "タムリスク"},
        {"a known analyzer chosen",
         [&] {
             InstallFolderApp("org.gnome.baobab.desktop", "GTK;GNOME;System;");
             SetFolderDefault("org.gnome.baobab.desktop");
         },
         false, "org.gnome.baobab.desktop"},
        {"a file system tool chosen",
         [&] {
             // Unknown by name: it is recognised by its categories, which have Filesystem but not
             // FileManager. The entry files.desktop below has System as well but also FileManager,
             // and is accepted.
             InstallFolderApp("usage.desktop", "Qt;System;Filesystem;");
             SetFolderDefault("usage.desktop");
         },
         false, "usage.desktop"},
        {"a file manager chosen, this program installed too",
         [&] {
             InstallOwnEntry();
             InstallFolderApp("files.desktop", "System;FileTools;FileManager;");
             SetFolderDefault("files.desktop");
         },
         true, ""},
        {"nothing for folders", [] {}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The entries and the chosen default of the case before must not count in this one, and
        // InstallOwnEntry needs the place to be empty.
        std::filesystem::remove_all(t.Path("xdg/data/applications"));
        std::filesystem::remove(mimeapps);
        opened.clear();
        notices.clear();
        ended.clear();
        c.install();
        // Made after the installation and anew for each case, so nothing found out about the
        // applications can carry over.
        auto actions = MakeActions(bus.Address());
        actions->OpenInFileManager(t.Path("drive/docs"), true);
        WaitUntil([&] { return !ended.empty(); }, 5000);
        if (c.opens) {
            EXPECT_EQ(ended, std::vector<OpenedBy>{OpenedBy::kOpener});
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].toLocalFile().toStdString(), t.Path("drive/docs"));
            EXPECT_TRUE(notices.empty());
        } else {
            EXPECT_EQ(ended, std::vector<OpenedBy>{OpenedBy::kNothing});
            // The message is built only when the expectation fails, that is when there is a first
            // element.
            EXPECT_TRUE(opened.empty()) << opened[0].toString().toStdString();
            ASSERT_EQ(notices.size(), 1u);
            // The text has four parts: that there is no file manager, which application is the
            // default, the path, and the hint about copying the path.
            EXPECT_EQ(notices[0],
                      QString::fromUtf8(kStrNoFileManager) + "\n" +
                          QString::fromUtf8(kStrDefaultIsAnalyzer).arg(QString::fromUtf8(c.named)) +
                          "\n\n" + QString::fromStdString(t.Path("drive/docs")) + "\n\n" +
                          QString::fromUtf8(kStrCopyPathHint));
        }
    }
}

TEST_F(FolderActionsTest, ThePortalGetsADescriptorOfTheFolderWhereNoFileManagerRuns) {
    PrivateBus bus(t.Path("bus"));
    if (!bus.Ok()) {
        GTEST_SKIP() << "no dbus-daemon to run a bus of the test's own";
    }
    FakeService portal(PortalReply());
    ASSERT_TRUE(bus.Offer(kPortal, "/org/freedesktop/portal/desktop", &portal));
    const std::string odd = "drive/caf\xe9 & $(x)";
    t.File(odd + "/f", 1);
    auto actions = MakeActions(bus.Address());
    // Compares device and inode, which identify the file itself whatever path led to it.
    auto same = [](const struct stat& st, const std::string& path) {
        struct stat want {};
        return lstat(path.c_str(), &want) == 0 && st.st_dev == want.st_dev &&
               st.st_ino == want.st_ino;
    };

    actions->OpenInFileManager(t.Path(odd), true);
    actions->OpenInFileManager(t.Path("drive/docs/a.txt"), false);
    WaitUntil([&] { return ended.size() == 2; }, 10000);
    EXPECT_EQ(ended, (std::vector<OpenedBy>{OpenedBy::kPortal, OpenedBy::kPortal}));
    ASSERT_EQ(portal.calls.size(), 2u);
    EXPECT_EQ(portal.calls[0].method, "OpenDirectory");
    // OpenDirectory takes the parent window, the descriptor and the options; the service looks for
    // the descriptor in the second place.
    EXPECT_EQ(portal.calls[0].arguments.size(), 3);
    EXPECT_TRUE(same(portal.calls[0].st, t.Path(odd))) << portal.calls[0].fdPath;
    EXPECT_EQ(portal.calls[0].fdPath, t.Path(odd));
    // What the portal takes: open for reading (an O_PATH one only without O_NOFOLLOW).
    EXPECT_EQ(portal.calls[0].fdFlags & (O_ACCMODE | O_PATH), O_RDONLY);
    EXPECT_TRUE(same(portal.calls[1].st, t.Path("drive/docs/a.txt")))
        << "a file: the portal shows it in its folder";
    EXPECT_TRUE(opened.empty());

    // An older portal, without OpenDirectory: the opener.
    portal.answer = FakeService::Answer::kError;
    actions->OpenInFileManager(t.Path("drive/docs"), true);
    WaitUntil([&] { return ended.size() == 3; }, 10000);
    EXPECT_EQ(ended.back(), OpenedBy::kOpener);
    EXPECT_EQ(opened.size(), 1u);

    // Without a file manager the portal gives the folder to the default application: not to
    // this program.
    portal.answer = FakeService::Answer::kReply;
    InstallOwnEntry();
    actions->OpenInFileManager(t.Path("drive/docs"), true);
    WaitUntil([&] { return ended.size() == 4; }, 10000);
    EXPECT_EQ(ended.back(), OpenedBy::kNothing);
    // Still three: the default application is checked before the portal is asked. One more notice
    // and no further URL show that the request ended with the message.
    EXPECT_EQ(portal.calls.size(), 3u);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(FolderActionsTest, AFileManagerThatAnswersLateOrNotAtAllGetsNoSecondWindowBesideIt) {
    PrivateBus bus(t.Path("bus"));
    if (!bus.Ok()) {
        GTEST_SKIP() << "no dbus-daemon to run a bus of the test's own";
    }
    FakeService manager;
    FakeService portal(PortalReply());
    ASSERT_TRUE(bus.Offer(kFileManager, "/org/freedesktop/FileManager1", &manager));
    ASSERT_TRUE(bus.Offer(kPortal, "/org/freedesktop/portal/desktop", &portal));
    auto actions = MakeActions(bus.Address());  // waits 400 ms for an answer

    // It answers after the wait: the request has ended without trying anything else.
    manager.answer = FakeService::Answer::kLate;
    // Well beyond the 400 ms the actions wait, so the two outcomes cannot be confused by a slow
    // machine alone.
    manager.lateMs = 1500;
    QElapsedTimer timer;
    timer.start();
    actions->OpenInFileManager(t.Path("drive/docs"), true);
    WaitUntil([&] { return !ended.empty(); }, 5000);
    EXPECT_EQ(ended, std::vector<OpenedBy>{OpenedBy::kNoAnswer});
    EXPECT_LT(timer.elapsed(), 1500) << "ended before the answer came";
    // Events go on until the late reply has been sent and for another 300 ms, giving it time to
    // arrive. Without that, the check that it starts nothing would prove nothing.
    WaitUntil([&] { return manager.lateAnswers == 1; }, 5000);
    QTest::qWait(300);
    EXPECT_EQ(manager.lateAnswers, 1);
    EXPECT_EQ(ended.size(), 1u) << "the late answer starts nothing";

    // The bus says it went without answering: it may have opened the folder all the same.
    manager.answer = FakeService::Answer::kNoReplyError;
    actions->OpenInFileManager(t.Path("drive/docs"), true);
    WaitUntil([&] { return ended.size() == 2; }, 5000);
    EXPECT_EQ(ended.back(), OpenedBy::kNoAnswer);
    EXPECT_EQ(manager.calls.size(), 2u);
    EXPECT_TRUE(portal.calls.empty()) << "one way only";
    EXPECT_TRUE(opened.empty()) << "one way only";
    EXPECT_TRUE(notices.empty());

    // One that the bus cannot start fails at once: the next way is taken.
    PrivateBus broken(t.Path("broken"), {{"org.freedesktop.FileManager1", "/bin/false"}});
    ASSERT_TRUE(broken.Ok());
    auto second = MakeActions(broken.Address());
    second->OpenInFileManager(t.Path("drive/docs"), true);
    WaitUntil([&] { return ended.size() == 3; }, 5000);
    EXPECT_EQ(ended.back(), OpenedBy::kOpener);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(FolderActionsTest, F5RescansTheFolderAndKeepsTheRestOfTheView) {
    // Brings the total to 25411 bytes and gives media/sub a folder of its own, so that sub can be
    // open or closed.
    t.File("drive/media/sub/x/y.bin", 1);
    auto frame = MakeFrame();
    Scan(*frame, t.Path("drive"));
    CTamriskView* view = frame->TreeView();
    frame->OnCommand(kCmdExpandAll);
    MakeCurrent(*frame, Item("media/sub"));
    const QString folders = frame->StatusPane(4)->text();

    // Changed outside: media grows by a new folder and a file, docs/old stays open.
    t.File("drive/media/sub/new/n.bin", 70000);
    t.File("drive/media/more.bin", 1);
    MakeCurrent(*frame, Item("media"));
    FocusTree(*frame);
    QTest::keyClick(view, Qt::Key_F5);
    // A tree this small may be read completely before the key press returns. Either the rescan is
    // still running or the total has already grown past the 25411 bytes of the first scan.
    ASSERT_TRUE(frame->Rescanning() || doc.m_folders[0].dSize > 25411);
    if (frame->Rescanning()) {
        ASSERT_NE(frame->ProgressDialog(), nullptr);
        EXPECT_FALSE(frame->Action(kCmdTrashFolder)->isEnabled()) << "nothing changes it meanwhile";
        EXPECT_FALSE(frame->Action(kCmdSortByName)->isEnabled());
        EXPECT_FALSE(frame->StartButton()->isEnabled());
    }
    WaitUntil([&] { return !frame->Rescanning(); });
    EXPECT_EQ(frame->ProgressDialog(), nullptr);
    // 95412 in all: the 25411 of before, 70000 in the new folder and 1 in more.bin. The root has
    // to take on the growth of the folder that was scanned again.
    EXPECT_EQ(doc.m_folders[0].dSize, 5000 + 100 + 20000 + 300 + 10 + 1 + 70000 + 1);
    EXPECT_NE(Item("media/sub/new"), TreeItem::kNone);
    EXPECT_TRUE(view->isExpanded(view->Model().IndexOf(Item("docs"))));
    EXPECT_TRUE(view->isExpanded(view->Model().IndexOf(Item("media/sub")))) << "open again";
    // The rows counted as the new ones came are the tree's listing.
    const FolderTreeModel& model = view->Model();
    // The model lists the visible rows one after another, with the level kept beside each row.
    // Item and level are both compared with a walk through the tree control, which catches a row
    // put in the wrong place as well as one missing.
    std::vector<testing::WalkedRow> shown;
    for (int r = 0; r < model.rowCount(); ++r) {
        shown.push_back({model.ItemOf(model.index(r)), model.LevelOf(model.index(r))});
    }
    EXPECT_EQ(shown, testing::WalkListing(doc.GetTreeCtrl()));
    // The bar scrolls by rows. With more rows than fit, its maximum is the rows minus a page;
    // otherwise it is 0 and the sum is just the page.
    EXPECT_EQ(view->verticalScrollBar()->maximum() + view->verticalScrollBar()->pageStep(),
              std::max(model.rowCount(), view->verticalScrollBar()->pageStep()));
    EXPECT_EQ(view->CurrentItem(), Item("media"));
    EXPECT_NE(frame->StatusPane(4)->text(), folders);
    EXPECT_TRUE(frame->Action(kCmdTrashFolder)->isEnabled());
    EXPECT_TRUE(frame->Action(kCmdSortByName)->isEnabled());
    ExpectAsFreshScan(kSortBySize);
}

TEST_F(FolderActionsTest, ARescanOfAFolderThatVanishedOrWasCancelledChangesNothing) {
    auto frame = MakeFrame();
    Scan(*frame, t.Path("drive"));
    const std::string before = BuildReport(doc);
    std::filesystem::remove_all(t.Path("drive/docs"));
    MakeCurrent(*frame, Item("docs"));
    frame->OnCommand(kCmdRescanFolder);
    // The missing folder is noticed before a scan is started, so there is nothing to wait for.
    EXPECT_FALSE(frame->Rescanning());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].startsWith(QString::fromUtf8(kStrFolderGone)));
    EXPECT_EQ(BuildReport(doc), before);

    // A folder on the stand-in file system that stops the walk until the cancel.
    FakeFileSystem fs(t.Path("drive"));
    auto a = fs.AddFolder(fs.Root(), "a");
    auto inner = fs.AddFolder(a, "inner");
    fs.AddFile(inner, "x", 10);
    // The second window is made before the first one goes, and with it the model tester moves to
    // the new window's model while the old model still exists.
    auto frame2 = MakeFrame(&fs);
    frame.reset();
    WalkGate gate;
    frame2->OnCommand(kCmdStartScan);
    WaitUntil([&] { return !frame2->Scanning(); });
    const std::string scanned = BuildReport(doc);
    // Set after the first scan, so that only the rescan is held. It stops inside a, at the folder
    // inner.
    fs.SetOnOpen([&](FakeFileSystem::NodeId node) {
        if (node == inner) {
            gate.Arrive();
        }
    });
    // Without a new file a rescan that was taken over by mistake would leave the same report, and
    // the test could not tell.
    fs.AddFile(inner, "y", 5000);
    MakeCurrent(*frame2, Item("a"));
    frame2->OnCommand(kCmdRescanFolder);
    WaitUntil([&] { return gate.Arrived(); });
    ASSERT_NE(frame2->ProgressDialog(), nullptr);
    // The cancel is given while the walk is held, so the rescan cannot have finished before it.
    // The gate must then be opened, or the walk could not end and notice the cancel.
    QTest::mouseClick(frame2->ProgressDialog()->findChild<QPushButton*>(), Qt::LeftButton);
    gate.Open();
    WaitUntil([&] { return !frame2->Rescanning(); });
    EXPECT_EQ(BuildReport(doc), scanned) << "the previous records stay";
    EXPECT_EQ(frame2->ProgressDialog(), nullptr);
    EXPECT_TRUE(frame2->StartButton()->isEnabled());
}

TEST_F(FolderActionsTest, ARescanThatFailsSaysWhyAndChangesNothing) {
    FakeFileSystem fs(t.Path("drive"));
    auto a = fs.AddFolder(fs.Root(), "a");
    auto inner = fs.AddFolder(a, "inner");
    fs.AddFile(inner, "x", 10);
    auto frame = MakeFrame(&fs);
    frame->OnCommand(kCmdStartScan);
    WaitUntil([&] { return !frame->Scanning(); });
    const std::string scanned = BuildReport(doc);
    fs.AddFile(inner, "y", 5000);
    fs.SetOnReadPage([&](FakeFileSystem::NodeId node, int n) {
        // Fails on the first page of inner, when a has been opened already: the rescan breaks off
        // halfway with folders still open. The text of the exception has to reach the notice.
        if (node == inner && n == 0) {
            throw std::length_error("too many folders for one scan");
        }
    });
    MakeCurrent(*frame, Item("a"));
    frame->OnCommand(kCmdRescanFolder);
    WaitUntil([&] { return !frame->Rescanning(); });
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], QString::fromUtf8(kStrScanFailed) +
                              QStringLiteral("\ntoo many folders for one scan"));
    EXPECT_EQ(BuildReport(doc), scanned) << "the previous records stay";
    EXPECT_TRUE(frame->StartButton()->isEnabled());
    // Folders that were open when the exception came through must have been closed on the way out.
    EXPECT_EQ(fs.OpenHandles(), 0);
}

TEST_F(FolderActionsTest, DeleteMovesTheFolderToTheTrashAfterAskingAndTheTotalsDrop) {
    auto frame = MakeFrame();
    Scan(*frame, t.Path("drive"));
    CTamriskView* view = frame->TreeView();
    frame->OnCommand(kCmdExpandAll);
    const TreeItem docs = Item("docs");
    MakeCurrent(*frame, Item("media"));

    // First a no: the question must be asked, and neither the folder nor the result may change.
    answer = false;
    FocusTree(*frame);
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_EQ(questions.size(), 1u);
    // The confirm service of the fixture joins the caption and the text with a bar, so both are
    // checked at once.
    EXPECT_TRUE(questions[0].startsWith(QString::fromUtf8("ごみ箱に移動|フォルダ「media」")));
    EXPECT_TRUE(questions[0].contains(QString::fromStdString(t.Path("drive/media"))));
    // Which size is shown depends on m_nDispByCluster, which is set only for the second question
    // below. Here the unit alone has to match.
    EXPECT_TRUE(questions[0].endsWith(QString::fromUtf8("\n20,300 Bytes")) ||
                questions[0].endsWith(" Bytes"))
        << questions[0].toStdString();
    EXPECT_TRUE(std::filesystem::exists(t.Path("drive/media"))) << "no: nothing happens";

    answer = true;
    // Selects exact sizes, so media shows 20000 + 300 = 20,300 bytes whatever the block size of
    // the disk.
    doc.m_nDispByCluster = 0;
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_TRUE(questions[1].endsWith(QString::fromUtf8("\n20,300 Bytes"))) << "the size shown";
    // The folder has moved by the time the key press returns; only the message about the trash
    // comes later.
    EXPECT_FALSE(std::filesystem::exists(t.Path("drive/media")));
    EXPECT_TRUE(std::filesystem::exists(t.Path("xdg/data/Trash/files/media/sub/d.bin")))
        << "in the test's own trash, whole";
    // Once the window shows the change: where the space went, and how much the trash now holds.
    EXPECT_TRUE(notices.empty());
    WaitUntil([&] { return !notices.empty(); }, 5000);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].toStdString(),
              "フォルダ「media」をごみ箱に移動しました。ディスクの空き容量は、ごみ箱を空にするまで"
              "増えません。\n\n" +
                  t.Path("xdg/data/Trash") + "\nごみ箱の大きさ 20,300 Bytes");
    EXPECT_EQ(Item("media"), TreeItem::kNone);
    EXPECT_EQ(doc.m_folders[0].dSize, 5000 + 100 + 10);
    // The root is not counted: docs, docs/old and misc are left.
    EXPECT_EQ(doc.m_nFolders, 3);
    EXPECT_EQ(frame->StatusPane(4)->text(), QString::fromUtf8("全ﾌｫﾙﾀﾞ数 3"));
    EXPECT_EQ(view->CurrentItem(), Item("docs")) << "its neighbour takes its place";
    // Uses the handle taken before the removal: it must still mean docs, and docs must still be
    // open.
    EXPECT_TRUE(view->isExpanded(view->Model().IndexOf(docs)));
    ExpectAsFreshScan(kSortBySize);
}

TEST_F(FolderActionsTest, ATrashThatFailsShowsTheReasonAndChangesNothing) {
    auto frame = MakeFrame();
    Scan(*frame, t.Path("drive"));
    // Moving old out of docs needs write permission on docs, which is taken away here. The folder
    // to be moved is itself untouched.
    ASSERT_EQ(chmod(t.Path("drive/docs").c_str(), 0555), 0);
    MakeCurrent(*frame, Item("docs/old"));
    const std::string before = BuildReport(doc);
    {
        // A process with root's capabilities passes over file permissions, and the move would
        // succeed. They are dropped for this block only.
        testing::DacCapabilitiesDropped dropped;
        ASSERT_TRUE(dropped.Ok());
        frame->OnCommand(kCmdTrashFolder);
    }
    // Restored before the checks, so that the temporary tree can be removed even if one of them
    // ends the test.
    chmod(t.Path("drive/docs").c_str(), 0755);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].startsWith(QString::fromUtf8(kStrTrashFailed)));
    // The notice ends with the system's own words for the error, in the language of the locale.
    EXPECT_TRUE(notices[0].endsWith(QString::fromLocal8Bit(std::strerror(EACCES))))
        << notices[0].toStdString();
    EXPECT_TRUE(std::filesystem::exists(t.Path("drive/docs/old/b.txt")));
    EXPECT_EQ(BuildReport(doc), before);
    EXPECT_NE(Item("docs/old"), TreeItem::kNone);
}

// The trash is measured after a move while the window goes on: its message comes when the walk
// is done, or, for a trash too large to read in time, after the wait with what was counted.
TEST_F(FolderActionsTest, TheTrashIsMeasuredWithoutHoldingTheWindow) {
    // A trash of 1000 + 50 = 1050 bytes. The walk can be held at the folder slow.
    FakeFileSystem fs(t.Path("trash/files"));
    fs.AddFile(fs.Root(), "a", 1000);
    const auto slow = fs.AddFolder(fs.Root(), "slow");
    fs.AddFile(slow, "b", 50);
    struct Case {
        bool walkEndsInTime;
        int waitMs;
        const char* sizeLine;
    } cases[] = {
        {true, 20000, "\nごみ箱の大きさ 1,050 Bytes"},
        {false, 300, " Bytes 以上（すべては数えられませんでした）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waitMs);
        notices.clear();
        WalkGate gate;
        // Replaces the callback of the case before, which refers to a gate that no longer exists.
        fs.SetOnOpen([&](FakeFileSystem::NodeId node) {
            if (node == slow) {
                gate.Arrive();
            }
        });
        PathActionServices services;
        services.confirm = [](const QString&, const QString&) { return true; };
        services.notice = [this](const QString& text, const QString&, bool) {
            notices.push_back(text);
        };
        // Reports success without moving anything: what is tested is the measuring that follows,
        // in the folder named here.
        services.moveToTrash = [this](const std::string&) {
            TrashResult moved;
            moved.ok = true;
            moved.trashDir = t.Path("trash");
            return moved;
        };
        services.trashFileSystem = &fs;
        services.trashMeasureMs = c.waitMs;
        CPathActions actions(&parent, services);
        ASSERT_TRUE(actions.AskAndMoveToTrash(t.Path("drive/docs"), true, 5100, false));
        // Blocks without running events. That the walk still arrives shows that it does not need
        // the window's thread.
        gate.WaitForArrival();
        ASSERT_TRUE(gate.Arrived());
        // The walk is held: the window's events run meanwhile, and nothing is told yet.
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        WaitUntil([&] { return ran; });
        EXPECT_TRUE(ran);
        EXPECT_TRUE(notices.empty());
        if (c.walkEndsInTime) {
            gate.Open();
        }
        WaitUntil([&] { return !notices.empty(); });
        // For the second case, where the gate is still shut: the walk has to be let go before the
        // gate and the actions are destroyed. For the first case it is already open.
        gate.Open();
        ASSERT_EQ(notices.size(), 1u);
        const std::string text = notices[0].toStdString();
        EXPECT_TRUE(text.starts_with("フォルダ「docs」をごみ箱に移動しました。")) << text;
        EXPECT_NE(text.find("\n\n" + t.Path("trash") + "\n"), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with(c.sizeLine)) << text;
    }
}

TEST_F(FolderActionsTest, ScansTheFolderAsANewResultAsTheChooserAndStartWould) {
    auto frame = MakeFrame();
    Scan(*frame, t.Path("drive"));
    MakeCurrent(*frame, Item("media"));
    frame->OnCommand(kCmdScanFolderAsNew);
    WaitUntil([&] { return !frame->Scanning(); });
    EXPECT_EQ(doc.m_folders[0].strName, t.Path("drive/media"));
    EXPECT_EQ(frame->FolderList()->SelectedText(), t.Path("drive/media"));
    // The folder media and its sub: the records of the wider scan are gone.
    EXPECT_EQ(doc.m_folders.LiveCount(), 2u);
}

TEST_F(FolderActionsTest, OneOfTheLargestFilesGoesToTheTrashAndLeavesTheTotals) {
    auto frame = MakeFrame();
    Scan(*frame, t.Path("drive"));
    // As a list of the largest files would hold them.
    doc.options.largestFiles = 2;
    // An entry holds the exact size, the allocated size, the index of the folder's record and the
    // name. The totals are later lowered by exactly these two sizes.
    doc.largestFiles = {{20000, 20480, doc.FindFolder(0, Item("media")), "c.bin"}};
    const double alloc = doc.m_folders[0].dAllocSize;
    // The trash holds a folder that cannot be read: its size is a lower bound.
    t.File("xdg/data/Trash/files/old/locked/x", 7000);
    ASSERT_EQ(chmod(t.Path("xdg/data/Trash/files/old/locked").c_str(), 0), 0);
    // With the flag at 1 the size of the trash is told in allocated bytes as well, which is why
    // the expected figure below is computed from the block size.
    doc.m_nDispByCluster = 1;
    {
        testing::DacCapabilitiesDropped dropped;
        ASSERT_TRUE(dropped.Ok());
        ASSERT_TRUE(frame->TrashFile(doc.largestFiles[0]));
        // The wait belongs inside the block: the trash is measured after the move, and with the
        // capabilities back the locked folder might be read after all. Its 7000 bytes must stay
        // out of the figure.
        WaitUntil([&] { return !notices.empty(); }, 5000);
    }
    chmod(t.Path("xdg/data/Trash/files/old/locked").c_str(), 0700);
    struct statvfs fs {};
    // The block size is the disk's and differs between machines, so it is asked for and not
    // written down.
    ASSERT_EQ(statvfs(t.Path("drive").c_str(), &fs), 0);
    const std::uint64_t inTrash = AllocatedSize(20000, static_cast<std::uint32_t>(fs.f_frsize));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].toStdString(),
              "ファイル「c.bin」をごみ箱に移動しました。ディスクの空き容量は、ごみ箱を空にするまで"
              "増えません。\n\n" +
                  t.Path("xdg/data/Trash") + "\nごみ箱の大きさ " +
                  InsertThousandsCommas(std::to_string(inTrash)) +
                  " Bytes 以上（すべては数えられませんでした）");
    EXPECT_TRUE(questions[0].contains(QString::fromUtf8("ファイル「c.bin」")));
    EXPECT_FALSE(std::filesystem::exists(t.Path("drive/media/c.bin")));
    EXPECT_TRUE(doc.largestFiles.empty());
    EXPECT_EQ(doc.m_folders[0].dSize, 5000 + 100 + 300 + 10);
    // Lowered by the 20480 of the entry, not by what the disk says, so this holds for any block
    // size.
    EXPECT_EQ(doc.m_folders[0].dAllocSize, alloc - 20480);
    EXPECT_EQ(frame->StatusPane(3)->text(), QString::fromUtf8("全ﾌｧｲﾙ数 4"));
    // media (300 bytes) now comes after docs (5,100).
    const TreeCtrl& tree = doc.GetTreeCtrl();
    EXPECT_EQ(tree.GetItemText(tree.GetChildItem(tree.GetRootItem())), "docs");
}

TEST_F(FolderActionsTest, TheLargestFilesListActsOnAFileThroughItsMenu) {
    auto frame = MakeFrame();
    Scan(*frame, t.Path("drive"));
    frame->OnCommand(kCmdLargestFiles);
    CLargestFilesDialog* list = frame->LargestFiles();
    ASSERT_NE(list, nullptr);
    QMenu* menu = list->findChild<QMenu*>("fileMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(MenuTexts(menu), (QStringList{QString::fromUtf8("フォルダをツリーで表示(&S)"),
                                            QString::fromUtf8("ファイルマネージャで開く(&O)"),
                                            QString::fromUtf8("端末で開く(&T)"),
                                            QString::fromUtf8("パスをコピー(&C)"), "-",
                                            QString::fromUtf8("ごみ箱に移動(&D)...")}));
    // Finds an entry of the menu by the command number in its data and not by its text. Gives null
    // if there is none, which the calls below do not check.
    auto action = [&](int command) {
        for (QAction* a : menu->actions()) {
            if (a->data().toInt() == command) {
                return a;
            }
        }
        return static_cast<QAction*>(nullptr);
    };
    // The largest first: c.bin of media.
    QTableView* table = list->Table();
    table->setCurrentIndex(table->model()->index(0, 0));
    ASSERT_EQ(table->model()->index(0, 1).data().toString(), "c.bin");
    action(kCmdCopyFilePath)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QString::fromStdString(t.Path("drive/media/c.bin")));
    action(kCmdOpenFile)->trigger();
    ASSERT_EQ(opened.size(), 1u) << "no file manager on the bus: the folder's URL";
    EXPECT_EQ(opened[0].toLocalFile(), QString::fromStdString(t.Path("drive/media")));
    // The menu acts on the list's current row, and showing its folder moves the tree to media.
    action(kCmdShowFileFolder)->trigger();
    EXPECT_EQ(frame->TreeView()->CurrentItem(), Item("media"));

    action(kCmdTrashFile)->trigger();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QString::fromUtf8("ファイル「c.bin」")));
    EXPECT_FALSE(std::filesystem::exists(t.Path("drive/media/c.bin")));
    EXPECT_EQ(doc.m_folders[0].dSize, 5000 + 100 + 300 + 10);
    // Five files were listed, and the next largest, a.txt with 5000 bytes, moves up to the first
    // row.
    EXPECT_EQ(table->model()->rowCount(), 4) << "the list lost the file";
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), "a.txt");
    ExpectAsFreshScan(kSortBySize);
}

// This process's children that have ended and not been waited for.
int Zombies() {
    // Reads the stat entry of each numbered folder in /proc and counts those in state Z whose
    // parent is this process.
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;  // not a process
        }
        // A process that ends between the listing and the read fails the read (ESRCH), which
        // the stream reports by throwing: it is no child of ours to count then.
        std::string stat;
        try {
            std::ifstream in(entry.path() / "stat");
            stat.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::ios_base::failure&) {
            continue;
        }
        // The program's name stands in parentheses and may itself contain blanks or parentheses,
        // so the fields are read from behind the last one. In "7 (a) b) Z 42" that leaves state Z
        // and parent 42.
        const std::size_t end = stat.rfind(')');
        if (end == std::string::npos) {
            continue;
        }
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + end + 1, " %c %d", &state, &ppid) == 2 && state == 'Z' &&
            ppid == getpid()) {
            ++n;
        }
    }
    return n;
}

// A terminal of the test's own on PATH that writes where it was started, under what name and
// with how many arguments, and ends.
class FakeTerminal {
  public:
    FakeTerminal(const TempTree& t, const std::string& name)
        : m_log(t.Path("terminal.log")), m_path(t.Path("terminal/" + name)) {
        t.File("terminal/" + name, 0);
        // The log is written under another name and then renamed, so a test that sees the log sees
        // all of it. mv is given with its full path because PATH holds only the test's folder; pwd
        // and echo are part of the shell.
        std::ofstream(m_path) << "#!/bin/sh\n{ pwd -P; echo \"$0 $#\"; } > '" << m_log
                              << ".new' && /bin/mv '" << m_log << ".new' '" << m_log << "'\n";
        chmod(m_path.c_str(), 0755);
    }
    // What it wrote once it has (at most 10 s), then gone for the next start; empty if it never
    // ran.
    std::string Taken(int ms = 10000) {
        WaitUntil([&] { return std::filesystem::exists(m_log); }, ms);
        const std::string text = testing::ReadWholeFile(m_log);
        // Removed, so that the next call waits for a new start and does not take this one for it.
        std::filesystem::remove(m_log);
        return text;
    }
    // Its log for a start in `folder`.
    std::string StartedIn(const std::string& folder) const {
        char real[PATH_MAX];
        // pwd -P prints the path with links resolved, so the expected folder is resolved too. The
        // 0 is the number of arguments: the folder is passed on as the working directory and not
        // on the command line.
        return (realpath(folder.c_str(), real) ? std::string(real) : "?") + "\n" + m_path + " 0\n";
    }

  private:
    std::string m_log, m_path;
};

TEST_F(FolderActionsTest, TheTerminalStartsInTheFolderOrTheFilesFolder) {
    // Quotes, $(y) and a byte that is not UTF-8: a start through a shell command line would not
    // arrive in this folder.
    t.File("drive/caf\xe9 'x' $(y)/f", 1);
    FakeTerminal terminal(t, "xdg-terminal-exec");
    // Hides the terminals installed on the machine; the only one to be found is the test's own.
    ScopedEnv path("PATH", t.Path("terminal"));
    auto frame = MakeFrame();
    Scan(*frame, t.Path("drive"));
    for (const std::string folder : {"caf\xe9 'x' $(y)", ""}) {
        MakeCurrent(*frame, Item(folder));
        frame->OnCommand(kCmdFolderTerminal);
        EXPECT_EQ(terminal.Taken(),
                  terminal.StartedIn(folder.empty() ? t.Path("drive") : t.Path("drive/" + folder)));
    }

    // A file's menu, in the largest files and in a folder's files: the folder that holds it.
    frame->OnCommand(kCmdLargestFiles);
    QTableView* largest = frame->LargestFiles()->Table();
    largest->setCurrentIndex(largest->model()->index(0, 0));
    ASSERT_EQ(largest->model()->index(0, 1).data().toString(), "c.bin");
    frame->OnFolderFiles(Item("docs"));
    CFolderFilesDialog* files = frame->FolderFiles();
    // The files of a folder are read in the background, and there is no first row to select before
    // that has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !files->Model()->Busy(); }, 10000));
    files->Table()->setCurrentIndex(files->Model()->index(0, 0));
    const struct {
        QWidget* window;
        std::string folder;
    } lists[] = {{frame->LargestFiles(), "drive/media"}, {files, "drive/docs"}};
    for (const auto& list : lists) {
        QAction* action = nullptr;
        for (QAction* a : list.window->findChild<QMenu*>("fileMenu")->actions()) {
            // Keeps the matching entry while the loop runs on to the end of the menu; it stays
            // null if there is none.
            action = a->data().toInt() == kCmdFileTerminal ? a : action;
        }
        ASSERT_NE(action, nullptr) << list.folder;
        action->trigger();
        EXPECT_EQ(terminal.Taken(), terminal.StartedIn(t.Path(list.folder)));
    }
    EXPECT_TRUE(notices.empty())
        << QStringList(notices.begin(), notices.end()).join("|").toStdString();
    // Each ended terminal is waited for.
    WaitUntil([] { return Zombies() == 0; }, 3000);
    EXPECT_EQ(Zombies(), 0);
}

TEST_F(FolderActionsTest, WithoutATerminalOrWithTheFolderGoneItSaysSo) {
    // An empty folder as the whole PATH: no terminal can be found, whatever the machine has.
    t.Folder("terminal");
    ScopedEnv path("PATH", t.Path("terminal"));
    auto frame = MakeFrame();
    Scan(*frame, t.Path("drive"));
    MakeCurrent(*frame, Item("docs"));
    frame->OnCommand(kCmdFolderTerminal);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].toStdString(),
              std::string(kStrNoTerminal) + "\n" + std::string(kStrNoTerminalFound) + "\n\n" +
                  t.Path("drive/docs") + "\n\n" + std::string(kStrCopyPathHint));

    // Gone as the rescan sees it: refused before any terminal is asked.
    FakeTerminal terminal(t, "x-terminal-emulator");
    std::filesystem::remove_all(t.Path("drive/docs/old"));
    // The path exists but is not a folder any more, so a check for mere existence would not be
    // enough.
    t.File("drive/docs/old", 1);  // a file in its place
    MakeCurrent(*frame, Item("docs/old"));
    frame->OnCommand(kCmdFolderTerminal);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].toStdString(),
              std::string(kStrFolderGone) + "\n" + t.Path("drive/docs/old"));
    // The absence of a start can only be seen by waiting a little; 300 ms are allowed for it.
    EXPECT_EQ(terminal.Taken(300), "");
    // The Debian alternative where xdg-terminal-exec is not installed.
    MakeCurrent(*frame, Item("media"));
    frame->OnCommand(kCmdFolderTerminal);
    EXPECT_EQ(terminal.Taken(), terminal.StartedIn(t.Path("drive/media")));
    EXPECT_EQ(notices.size(), 2u);
}

TEST_F(FolderActionsTest, DuringAScanTheCommandsThatChangeTheResultWait) {
    FakeFileSystem fs(t.Path("drive"));
    auto a = fs.AddFolder(fs.Root(), "a");
    fs.AddFolder(fs.Root(), "b");
    auto frame = MakeFrame(&fs);
    frame->OnCommand(kCmdStartScan);
    WaitUntil([&] { return !frame->Scanning(); });
    MakeCurrent(*frame, Item("a"));
    EXPECT_TRUE(frame->Action(kCmdRescanFolder)->isEnabled());
    WalkGate gate;
    // Set after the first scan, so the second one stops at a and the state during a scan can be
    // looked at for as long as needed.
    fs.SetOnOpen([&](FakeFileSystem::NodeId node) {
        if (node == a) {
            gate.Arrive();
        }
    });
    frame->OnCommand(kCmdStartScan);
    WaitUntil([&] { return gate.Arrived(); });
    for (int id : {kCmdRescanFolder, kCmdScanFolderAsNew, kCmdTrashFolder, kCmdOpenFolder}) {
        EXPECT_FALSE(frame->Action(id)->isEnabled()) << id;
    }
    // As a direct command it does not pass the greyed action. The handler must turn it down as
    // well, before any question is asked.
    frame->OnCommand(kCmdTrashFolder);
    EXPECT_TRUE(questions.empty());
    // The walk refers to the gate, which is destroyed before the window, so the scan has to end
    // while both still exist.
    gate.Open();
    WaitUntil([&] { return !frame->Scanning(); });
}

}  // namespace
}  // namespace tamrisk
