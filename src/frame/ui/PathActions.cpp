#include "frame/ui/PathActions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>

#include "document/TextReport.h"
#include "platform/MimeApps.h"
#include "platform/Terminal.h"
#include "resources/Resources.h"
#include "resources/ui/UiText.h"
#include "scan/ScanJob.h"
#include "scan/TextHelpers.h"

namespace tamrisk {

namespace {

constexpr char kFileManager[] = "org.freedesktop.FileManager1";
constexpr char kFileManagerPath[] = "/org/freedesktop/FileManager1";
constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kPortalOpenUri[] = "org.freedesktop.portal.OpenURI";

QString Text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool IsUtf8(const std::string& bytes) {
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QString::fromUtf8(raw).toUtf8() == raw;
}

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

QString Bytes(double size) {
    return Text(InsertThousandsCommas(FormatWhole(size))) + " Bytes";
}

// The trash's size as the message after a move gives it, on a line of its own; `complete`: all
// of the trash was read.
QString SizeLine(double bytes, bool complete) {
    return "\n" + UiText(kStrTrashSize) + Bytes(bytes) +
           (complete ? QString() : UiText(kStrTrashSizeAtLeast));
}

// The size line from a finished measure of the trash; empty when there was no trash to read.
QString MeasuredSize(const ScanResult& result, bool clusterSizes) {
    if (result.m_folders.size() == 0) {
        return {};
    }
    const FolderInfo& root = result.m_folders[0];
    return SizeLine(clusterSizes ? root.dAllocSize : root.dSize,
                    !result.cancelled && result.unreadable.empty());
}

QDBusConnection Bus(const QString& address) {
    if (address.isEmpty()) {
        return QDBusConnection::sessionBus();
    }
    // One connection per address: a name once used keeps its connection.
    return QDBusConnection::connectToBus(address, QStringLiteral("tamrisk:") + address);
}

QDBusMessage BusDaemonCall(const char* method) {
    return QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QString::fromLatin1(method));
}

// A call that got no answer may still be carried out: the service may be busy starting.
bool IsNoAnswer(const QDBusError& error) {
    const QDBusError::ErrorType type = error.type();
    return type == QDBusError::NoReply || type == QDBusError::Timeout ||
           type == QDBusError::TimedOut || type == QDBusError::Disconnected;
}

// A descriptor the portal takes: it prefers one open for reading, and takes an O_PATH one only
// without O_NOFOLLOW. Only folders and regular files are opened for reading (never a FIFO or a
// device, which an open could block or act on), the rest O_PATH.
int OpenForPortal(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) {
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            return fd;
        }
    }
    return open(path.c_str(), O_PATH | O_CLOEXEC);
}

QStringList Names(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toStringList()
                                                      : QStringList();
}

}  // namespace

struct CPathActions::OpenRequest {
    std::string path;
    bool isFolder = true;
    QDBusConnection bus{QString()};
    bool fileManager = false;  // runs, or the bus starts it when asked
    bool portal = false;
    bool defaultChecked = false;
};

// The scan's own walk over the trash, on its threads. A file of several links is counted once, as
// emptying the trash frees it once.
struct CPathActions::TrashMeasure {
    ScanJob job;
    QString text;  // the message, without the size
    bool clusterSizes = false;
    QElapsedTimer clock;
    bool told = false;  // the wait is over: the message went with what was counted by then
};

CPathActions::CPathActions(QWidget* parent, PathActionServices services)
    : QObject(parent),
      m_parent(parent),
      m_services(std::move(services)),
      m_trashPoll(new QTimer(this)),
      m_terminalReap(new QTimer(this)) {
    m_trashPoll->setInterval(20);
    connect(m_trashPoll, &QTimer::timeout, this, &CPathActions::PollTrashMeasures);
    m_terminalReap->setInterval(500);
    connect(m_terminalReap, &QTimer::timeout, this, &CPathActions::ReapTerminals);
    if (!m_services.confirm) {
        m_services.confirm = [this](const QString& text, const QString& caption) {
            QMessageBox box(QMessageBox::Question, caption, text,
                            QMessageBox::Yes | QMessageBox::No, m_parent);
            box.setDefaultButton(QMessageBox::No);
            return box.exec() == QMessageBox::Yes;
        };
    }
    if (!m_services.notice) {
        m_services.notice = [this](const QString& text, const QString& caption, bool warning) {
            QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, caption,
                            text, QMessageBox::Ok, m_parent);
            box.exec();
        };
    }
    if (!m_services.openUrl) {
        m_services.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
    if (!m_services.moveToTrash) {
        m_services.moveToTrash = [](const std::string& path) {
            return MoveToTrash(path, TrashHome::FromEnvironment());
        };
    }
}

CPathActions::~CPathActions() {
    ReapTerminals();  // those still running are left to the system once this program ends
}

QUrl CPathActions::FileUrl(const std::string& path) {
    const std::string encoded = "file://" + PercentEncodePath(path);
    return QUrl::fromEncoded(QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size())),
                             QUrl::StrictMode);
}

void CPathActions::OpenInFileManager(const std::string& path, bool isFolder) {
    auto request = std::make_shared<OpenRequest>();
    request->path = path;
    request->isFolder = isFolder;
    request->bus = Bus(m_services.busAddress);
    if (!request->bus.isConnected()) {
        TryOpener(request);
        return;
    }
    AskServices(request);
}

void CPathActions::Ask(const OpenRequest& request, const QDBusMessage& call,
                       std::function<void(const QDBusMessage& reply, bool answered)> done) {
    auto* watcher =
        new QDBusPendingCallWatcher(request.bus.asyncCall(call, m_services.busWaitMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->reply(), !IsNoAnswer(watcher->error()));
    });
}

void CPathActions::AskServices(std::shared_ptr<OpenRequest> request) {
    // Which of the two runs or can be started: the bus's own lists, asked without waiting.
    Ask(*request, BusDaemonCall("ListNames"), [this, request](const QDBusMessage& owned, bool) {
        Ask(*request, BusDaemonCall("ListActivatableNames"),
            [this, request, running = Names(owned)](const QDBusMessage& startable, bool) {
                const QStringList known = running + Names(startable);
                request->fileManager = known.contains(QString::fromLatin1(kFileManager));
                request->portal = known.contains(QString::fromLatin1(kPortal));
                TryFileManager(request);
            });
    });
}

void CPathActions::TryFileManager(std::shared_ptr<OpenRequest> request) {
    if (!request->fileManager) {
        TryPortal(request);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kFileManager), QString::fromLatin1(kFileManagerPath),
        QString::fromLatin1(kFileManager),
        request->isFolder ? QStringLiteral("ShowFolders") : QStringLiteral("ShowItems"));
    call << QStringList{QString::fromLatin1(FileUrl(request->path).toEncoded())} << QString();
    Ask(*request, call, [this, request](const QDBusMessage& reply, bool answered) {
        if (!answered) {
            emit OpenEnded(OpenedBy::kNoAnswer);
        } else if (reply.type() == QDBusMessage::ErrorMessage) {
            TryPortal(request);  // it could not be started, or refused: nothing opened
        } else {
            emit OpenEnded(OpenedBy::kFileManager);
        }
    });
}

void CPathActions::TryPortal(std::shared_ptr<OpenRequest> request) {
    if (!request->portal ||
        !(request->bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing)) {
        TryOpener(request);
        return;
    }
    // Without a file manager on the bus the portal hands the folder to the default application.
    if (!DefaultIsFit(*request)) {
        return;
    }
    // The portal shows the entry its descriptor names in the folder that holds it.
    const int fd = OpenForPortal(request->path);
    if (fd < 0) {
        TellNotOpened(*request, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    const QDBusUnixFileDescriptor descriptor(fd);  // a duplicate goes with the call
    close(fd);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kPortal), QString::fromLatin1(kPortalPath),
        QString::fromLatin1(kPortalOpenUri), QStringLiteral("OpenDirectory"));
    call << QString() << QVariant::fromValue(descriptor) << QVariantMap();
    Ask(*request, call, [this, request](const QDBusMessage& reply, bool answered) {
        if (!answered) {
            emit OpenEnded(OpenedBy::kNoAnswer);
        } else if (reply.type() == QDBusMessage::ErrorMessage) {
            TryOpener(request);  // a portal without OpenDirectory, or one that refused it
        } else {
            emit OpenEnded(OpenedBy::kPortal);
        }
    });
}

void CPathActions::TryOpener(std::shared_ptr<OpenRequest> request) {
    if (!DefaultIsFit(*request)) {
        return;
    }
    // The opener is handed an encoded URL, which it passes on as one argument.
    const std::string& path = request->path;
    if (m_services.openUrl(FileUrl(request->isFolder ? path : ParentOf(path)))) {
        emit OpenEnded(OpenedBy::kOpener);
    } else {
        TellNotOpened(*request, QString());
    }
}

bool CPathActions::DefaultIsFit(OpenRequest& request) {
    if (request.defaultChecked) {
        return true;
    }
    const std::optional<DesktopEntry> app =
        DefaultApplication("inode/directory", XdgDirs::FromEnvironment());
    if (app && IsDiskAnalyzer(*app)) {
        const std::string& name = app->name.empty() ? app->id : app->name;
        TellNotOpened(request, UiText(kStrDefaultIsAnalyzer).arg(Text(name)));
        return false;
    }
    request.defaultChecked = true;
    return true;
}

void CPathActions::TellNotOpened(const OpenRequest& request, const QString& why) {
    QString text = UiText(kStrNoFileManager);
    if (!why.isEmpty()) {
        text += "\n" + why;
    }
    text += "\n\n" + Text(request.path) + "\n\n" + UiText(kStrCopyPathHint);
    m_services.notice(text, UiText(kStrNotice), true);
    emit OpenEnded(OpenedBy::kNothing);
}

bool CPathActions::OpenInTerminal(const std::string& folder) {
    // As the rescan and the trash take it: gone when it is missing or no folder now.
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 ? errno == ENOENT || errno == ENOTDIR || errno == ELOOP
                                       : !S_ISDIR(st.st_mode)) {
        m_services.notice(UiText(kStrFolderGone) + "\n" + Text(folder), UiText(kStrNotice), true);
        return false;
    }
    const char* path = std::getenv("PATH");
    const std::optional<std::string> terminal = FindDesktopTerminal(path ? path : "");
    QString why;
    if (!terminal) {
        why = UiText(kStrNoTerminalFound);
    } else {
        const SpawnResult started = SpawnInFolder({*terminal}, folder);
        if (started.pid > 0) {
            m_terminals.push_back(started.pid);
            m_terminalReap->start();
            return true;
        }
        why = Text(*terminal) + ": " + QString::fromLocal8Bit(std::strerror(started.error));
    }
    m_services.notice(UiText(kStrNoTerminal) + "\n" + why + "\n\n" + Text(folder) + "\n\n" +
                          UiText(kStrCopyPathHint),
                      UiText(kStrNotice), true);
    return false;
}

void CPathActions::ReapTerminals() {
    std::erase_if(m_terminals, [](pid_t pid) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        return done == pid || (done < 0 && errno == ECHILD);
    });
    if (m_terminals.empty()) {
        m_terminalReap->stop();
    }
}

void CPathActions::CopyPath(const std::string& path) {
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    if (!IsUtf8(path)) {
        // The text has lost some bytes; the URL keeps them for whoever takes URLs.
        data->setData(QStringLiteral("text/uri-list"), FileUrl(path).toEncoded() + "\r\n");
    }
    QGuiApplication::clipboard()->setMimeData(data);
}

bool CPathActions::AskAndMoveToTrash(const std::string& path, bool isFolder, double size,
                                     bool clusterSizes) {
    const QString name = QString::fromUtf8(NameOf(path).c_str());
    const QString where = Text(path);
    const QString question = UiText(isFolder ? kStrAskTrashFolder : kStrAskTrashFile).arg(name) +
                             "\n\n" + where + "\n" + Bytes(size);
    if (!m_services.confirm(question, UiText(kStrTrashCaption))) {
        return false;
    }
    const TrashResult result = m_services.moveToTrash(path);
    if (!result.ok) {
        const QString reason = QString::fromLocal8Bit(std::strerror(result.error));
        const QString text = result.noTrash
                                 ? UiText(kStrNoTrash) + "\n" + where + "\n" + reason
                                 : UiText(kStrTrashFailed) + "\n" + where + "\n" + reason;
        m_services.notice(text, UiText(kStrTrashCaption), true);
        return false;
    }
    const QString text = UiText(isFolder ? kStrTrashedFolder : kStrTrashedFile).arg(name) +
                         UiText(kStrTrashFreesLater);
    if (result.trashDir.empty()) {
        TellSoon(text);
    } else {
        TellWithTrashSize(result.trashDir, clusterSizes, text + "\n\n" + Text(result.trashDir));
    }
    return true;
}

void CPathActions::TellWithTrashSize(const std::string& trashDir, bool clusterSizes,
                                     const QString& text) {
    auto measure = std::make_unique<TrashMeasure>();
    measure->text = text;
    measure->clusterSizes = clusterSizes;
    ScanRequest request;
    request.folder = trashDir + "/files";
    request.showFolder = false;
    request.options.hardLinksOnce = true;
    request.fileSystem = m_services.trashFileSystem;
    if (!measure->job.Start(request)) {
        TellSoon(text);  // without the size
        return;
    }
    measure->clock.start();
    m_trashMeasures.push_back(std::move(measure));
    m_trashPoll->start();
}

void CPathActions::TellSoon(const QString& text) {
    // Once the caller has taken the entry out of what the window shows.
    QTimer::singleShot(0, this,
                       [this, text] { m_services.notice(text, UiText(kStrTrashCaption), false); });
}

void CPathActions::PollTrashMeasures() {
    std::vector<QString> messages;
    for (auto it = m_trashMeasures.begin(); it != m_trashMeasures.end();) {
        TrashMeasure& measure = **it;
        if (measure.job.Ended()) {
            TreeCtrl tree;
            const ScanResult result = measure.job.TakeResult(&tree);
            if (!measure.told) {
                messages.push_back(measure.text + MeasuredSize(result, measure.clusterSizes));
            }
            it = m_trashMeasures.erase(it);
            continue;
        }
        if (!measure.told && measure.clock.elapsed() >= m_services.trashMeasureMs) {
            // A huge trash: at least what was counted; its walk is stopped and ends meanwhile.
            measure.job.Cancel();
            measure.told = true;
            messages.push_back(measure.text +
                               SizeLine(static_cast<double>(measure.job.Counts().bytes), false));
        }
        ++it;
    }
    if (m_trashMeasures.empty()) {
        m_trashPoll->stop();
    }
    // After the list is settled: a message box runs events, this poll among them.
    for (const QString& text : messages) {
        m_services.notice(text, UiText(kStrTrashCaption), false);
    }
}

}  // namespace tamrisk
