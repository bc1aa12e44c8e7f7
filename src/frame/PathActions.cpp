/*
 * Shows a path in the desktop's file manager, puts it on the clipboard or, once the user agrees,
 * moves it to the trash. The constructor fills the empty hooks of the services with real desktop
 * actions, so the methods call them without a test. OpenInFileManager tries D-Bus first and turns
 * to OpenWithOpener when no service is reachable or when the later reply is an error. URLs are
 * built by FileUrl from the raw bytes, because a QString cannot hold a path that is not UTF-8.
 */
#include "frame/PathActions.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDesktopServices>
#include <QMessageBox>
#include <QMimeData>
#include <QWidget>
#include <cstring>

#include "document/TextReport.h"
#include "resources/Resources.h"
#include "scan/TextHelpers.h"

namespace tamrisk {

namespace {

constexpr char kFileManager[] = "org.freedesktop.FileManager1";
constexpr char kFileManagerPath[] = "/org/freedesktop/FileManager1";

QString Text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Decoding puts U+FFFD in place of invalid bytes, so such a path does not survive the round trip:
// a lone byte E9 comes back as EF BF BD and the comparison fails.
bool IsUtf8(const std::string& bytes) {
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QString::fromUtf8(raw).toUtf8() == raw;
}

// "/a/b" gives "/a"; "/a", whose only slash is its first character, and a path without a slash
// both give "/".
std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

QDBusConnection Bus(const QString& address) {
    if (address.isEmpty()) {
        return QDBusConnection::sessionBus();
    }
    // One connection per address: a name once used keeps its connection.
    return QDBusConnection::connectToBus(address, QStringLiteral("tamrisk:") + address);
}

// A file manager that answers now, or that the bus starts when asked.
bool FileManagerReachable(const QDBusConnection& bus) {
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon) {
        return false;
    }
    if (daemon->isServiceRegistered(QString::fromLatin1(kFileManager))) {
        return true;
    }
    // A service that is not running can still be started by the bus when a call is sent to it. A
    // failed reply counts as unreachable, which leaves the caller with the opener.
    const QDBusReply<QStringList> activatable = daemon->call("ListActivatableNames");
    return activatable.isValid() && activatable.value().contains(QString::fromLatin1(kFileManager));
}

}  // namespace

// Hooks the caller has set are kept. The empty ones must be filled here, since calling an empty
// std::function throws.
CPathActions::CPathActions(QWidget* parent, PathActionServices services)
    : QObject(parent), m_parent(parent), m_services(std::move(services)) {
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
        // The trash home is read from the environment at each move, not once at construction.
        m_services.moveToTrash = [](const std::string& path) {
            return MoveToTrash(path, TrashHome::FromEnvironment());
        };
    }
}

QUrl CPathActions::FileUrl(const std::string& path) {
    // The URL is plain ASCII before Qt parses it, for example a space as %20, so Qt has no bytes
    // to decode and lose.
    const std::string encoded = "file://" + PercentEncodePath(path);
    return QUrl::fromEncoded(QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size())),
                             QUrl::StrictMode);
}

void CPathActions::OpenInFileManager(const std::string& path, bool isFolder) {
    QDBusConnection bus = Bus(m_services.busAddress);
    if (!bus.isConnected() || !FileManagerReachable(bus)) {
        OpenWithOpener(path, isFolder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kFileManager), QString::fromLatin1(kFileManagerPath),
        QString::fromLatin1(kFileManager),
        isFolder ? QStringLiteral("ShowFolders") : QStringLiteral("ShowItems"));
    // ShowFolders and ShowItems take the same arguments, a list of URIs and a startup id, so only
    // the method name depends on isFolder.
    call << QStringList{QString::fromLatin1(FileUrl(path).toEncoded())} << QString();
    // Asked without waiting: a file manager that has to start first takes its time.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // The reply comes through the event loop after this method has returned, so the path is
    // captured by value. With this object as the context, the handler does not run once the object
    // is gone.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, path, isFolder] {
        // The watcher is still emitting its signal here, so it may not be deleted at once.
        watcher->deleteLater();
        if (watcher->isError()) {
            OpenWithOpener(path, isFolder);
        } else {
            emit Opened(true);
        }
    });
}

bool CPathActions::OpenWithOpener(const std::string& path, bool isFolder) {
    // The opener is handed an encoded URL, which it passes on as one argument.
    const bool ok = m_services.openUrl(FileUrl(isFolder ? path : ParentOf(path)));
    if (!ok) {
        m_services.notice(Text(kStrNoFileManager), Text(kStrNotice), true);
    } else {
        emit Opened(false);
    }
    return ok;
}

void CPathActions::CopyPath(const std::string& path) {
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    if (!IsUtf8(path)) {
        // The text has lost some bytes; the URL keeps them for whoever takes URLs.
        data->setData(QStringLiteral("text/uri-list"), FileUrl(path).toEncoded() + "\r\n");
    }
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(data);
}

bool CPathActions::AskAndMoveToTrash(const std::string& path, bool isFolder, double size) {
    const QString name = QString::fromUtf8(NameOf(path).c_str());
    const QString where = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    const QString bytes = Text(InsertThousandsCommas(FormatWhole(size))) + " Bytes";
    // The name is filled in before the path is appended, so a path that contains "%1" is not taken
    // for a placeholder.
    const QString question = Text(isFolder ? kStrAskTrashFolder : kStrAskTrashFile).arg(name) +
                             "\n\n" + where + "\n" + bytes;
    if (!m_services.confirm(question, Text(kStrTrashCaption))) {
        return false;
    }
    const TrashResult result = m_services.moveToTrash(path);
    if (!result.ok) {
        // strerror answers in the locale's encoding, unlike the UTF-8 resource texts.
        const QString reason = QString::fromLocal8Bit(std::strerror(result.error));
        const QString text = result.noTrash ? Text(kStrNoTrash) + "\n" + where + "\n" + reason
                                            : Text(kStrTrashFailed) + "\n" + where + "\n" + reason;
        m_services.notice(text, Text(kStrTrashCaption), true);
        return false;
    }
    return true;
}

}  // namespace tamrisk
