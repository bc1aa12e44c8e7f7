#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <string>

#include "platform/Trash.h"

class QWidget;

namespace tamrisk {

// What the actions ask of the desktop, replaceable for tests.
struct PathActionServices {
    // A yes/no question (text, caption), no being the default; empty: a message box.
    std::function<bool(const QString&, const QString&)> confirm;
    // A notice (text, caption, whether a warning); empty: a message box.
    std::function<void(const QString&, const QString&, bool)> notice;
    // Opens a file: URL when no file manager answers on D-Bus; empty: QDesktopServices::openUrl.
    std::function<bool(const QUrl&)> openUrl;
    // Moves a path to the trash; empty: the freedesktop.org trash of the user's home.
    std::function<TrashResult(const std::string&)> moveToTrash;
    // The D-Bus bus to find the file manager on; empty: the session bus.
    QString busAddress;
};

// The actions on one folder or file that a list of the result names (the folder tree's context
// menu, a list of the largest files): show it in the file manager, copy its path, move it to the
// trash after asking. Paths are the file system's bytes; they reach D-Bus, Qt and the system as
// arguments (a file: URL with every other byte percent-encoded), never through a shell.
class CPathActions : public QObject {
    Q_OBJECT
  public:
    explicit CPathActions(QWidget* parent, PathActionServices services = {});

    // A folder opens in the file manager; a file is shown selected in its folder. Through the
    // desktop's org.freedesktop.FileManager1 service when one runs or can be started, else the
    // desktop's opener of the folder's file: URL (a file's folder: an opener selects nothing).
    void OpenInFileManager(const std::string& path, bool isFolder);
    // The path as text on the clipboard; a path that is not UTF-8 also as a text/uri-list entry,
    // whose URL keeps its bytes.
    void CopyPath(const std::string& path);
    // Asks, naming the entry and its size (`size` bytes), then moves it to the trash. True when
    // it went; otherwise the user has been told why (unless they said no) and nothing changed.
    bool AskAndMoveToTrash(const std::string& path, bool isFolder, double size);

    // file:// and the path, every byte but the unreserved ones and '/' percent-encoded.
    static QUrl FileUrl(const std::string& path);

  signals:
    // The file manager was asked on D-Bus (true) or the opener was used (false); for tests.
    void Opened(bool throughFileManager);

  private:
    bool OpenWithOpener(const std::string& path, bool isFolder);

    QWidget* m_parent;
    PathActionServices m_services;
};

}  // namespace tamrisk
