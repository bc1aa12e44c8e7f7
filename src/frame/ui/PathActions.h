#pragma once

#include <sys/types.h>

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Trash.h"

class QDBusMessage;
class QTimer;
class QWidget;

namespace tamrisk {

class FileSystem;

// What the actions ask of the desktop, replaceable for tests.
struct PathActionServices {
    // A yes/no question (text, caption), no being the default; empty: a message box.
    std::function<bool(const QString&, const QString&)> confirm;
    // A notice (text, caption, whether a warning); empty: a message box.
    std::function<void(const QString&, const QString&, bool)> notice;
    // Opens a file: URL when no service on D-Bus can show it; empty: QDesktopServices::openUrl.
    std::function<bool(const QUrl&)> openUrl;
    // Moves a path to the trash; empty: the freedesktop.org trash of the user's home.
    std::function<TrashResult(const std::string&)> moveToTrash;
    // The D-Bus bus to find the file manager and the portal on; empty: the session bus.
    QString busAddress;
    // How long an answer on the bus is waited for. A service asked to show something that has
    // not answered by then is left to do it in its own time: nothing else is asked, so that a
    // late file manager never makes a second window.
    int busWaitMs = 3000;
    // How long the message after a move waits for the trash's size, which is measured while the
    // window goes on; a bigger trash is reported as at least what was counted by then.
    int trashMeasureMs = 500;
    // The file system the trash is measured on; null: the real one.
    FileSystem* trashFileSystem = nullptr;
};

// How a request to show a folder or a file ended; each ends exactly once.
enum class OpenedBy {
    kFileManager,  // the org.freedesktop.FileManager1 service answered
    kPortal,       // the desktop portal took the folder's descriptor
    kOpener,       // the desktop's opener took the file: URL
    kNoAnswer,     // a service was asked and did not answer in time; nothing more was tried
    kNothing,      // nothing could be asked, or nothing that was fit; the user was told
};

// The actions on one folder or file that a list of the result names (the folder tree's context
// menu, a list of the largest files): show it in the file manager, copy its path, move it to the
// trash after asking. Paths are the file system's bytes; they reach D-Bus, Qt and the system as
// arguments (a file: URL with every other byte percent-encoded, or a descriptor), never through a
// shell.
class CPathActions : public QObject {
    Q_OBJECT
  public:
    explicit CPathActions(QWidget* parent, PathActionServices services = {});
    ~CPathActions() override;

    // A folder opens in the file manager; a file is shown selected in its folder. One way is
    // chosen and asked, without blocking the window: the desktop's org.freedesktop.FileManager1
    // service where it runs or can be started; else the desktop portal's OpenURI.OpenDirectory
    // (the entry shown in its folder); else the desktop's opener with the file: URL (of a file's
    // folder). The portal and the opener hand folders to the desktop's default application for
    // them, so neither is used where that is a disk analyzer (this program among them): the user
    // is told instead, with the path. A way that fails at once gives way to the next; one that
    // does not answer in time ends the request.
    void OpenInFileManager(const std::string& path, bool isFolder);
    // The desktop's terminal (xdg-terminal-exec, else x-terminal-emulator, found on PATH) started
    // with `folder` as its working directory, without a shell. Where neither is installed, or it
    // cannot be started, the user is told, with the path; a folder that is gone is refused as the
    // other folder actions refuse it. True when the terminal started.
    bool OpenInTerminal(const std::string& folder);
    // The path as text on the clipboard; a path that is not UTF-8 also as a text/uri-list entry,
    // whose URL keeps its bytes.
    void CopyPath(const std::string& path);
    // Asks, naming the entry and its size (`size` bytes), then moves it to the trash and says
    // that the space comes free only when the trash is emptied, and how large that trash now is
    // (cluster-rounded with `clusterSizes`). That is said once the trash is measured or the wait
    // for it is over, after the call has returned. True when it went; otherwise the user has been
    // told why (unless they said no) and nothing changed.
    bool AskAndMoveToTrash(const std::string& path, bool isFolder, double size, bool clusterSizes);

    // file:// and the path, every byte but the unreserved ones and '/' percent-encoded.
    static QUrl FileUrl(const std::string& path);

  signals:
    // A request of OpenInFileManager has ended.
    void OpenEnded(OpenedBy how);

  private:
    struct OpenRequest;
    struct TrashMeasure;

    void AskServices(std::shared_ptr<OpenRequest> request);
    void TryFileManager(std::shared_ptr<OpenRequest> request);
    void TryPortal(std::shared_ptr<OpenRequest> request);
    void TryOpener(std::shared_ptr<OpenRequest> request);
    // False, after telling the user, where the desktop's default for folders is a disk analyzer.
    bool DefaultIsFit(OpenRequest& request);
    void TellNotOpened(const OpenRequest& request, const QString& why);
    // Sends `call` and hands the answer to `done`; `answered` is false when none came in time.
    void Ask(const OpenRequest& request, const QDBusMessage& call,
             std::function<void(const QDBusMessage& reply, bool answered)> done);
    // Says `text`, the message after a move, with the size of the trash at `trashDir` once it is
    // measured or the wait for it is over.
    void TellWithTrashSize(const std::string& trashDir, bool clusterSizes, const QString& text);
    void PollTrashMeasures();
    void TellSoon(const QString& text);
    void ReapTerminals();

    QWidget* m_parent;
    PathActionServices m_services;
    // The walks that measure the trash after a move: those whose message is still to come, and
    // those cut short by the wait that are still ending.
    std::vector<std::unique_ptr<TrashMeasure>> m_trashMeasures;
    QTimer* m_trashPoll;
    // The terminals started and not yet ended, reaped as they end so that none stays a zombie.
    std::vector<pid_t> m_terminals;
    QTimer* m_terminalReap;
};

}  // namespace tamrisk
