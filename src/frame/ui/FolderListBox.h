#pragma once

#include <QListWidget>
#include <QPixmap>
#include <functional>
#include <string>

class QStyledItemDelegate;

namespace tamrisk {

class FileSystem;

// The folder chooser: always one folder and its sub-folders. The first entry is the folder itself,
// drawn as the way back up (or, for a whole drive, as the drive), the others its sub-folders, each
// entry's text a full path. Double-clicking a sub-folder, or Enter on it, opens it; the same on the
// first entry goes up one level: from a drive mounted inside another to the folder that holds it,
// while at the top of the file system the way up is that folder itself. The selected entry is the
// folder a scan examines. Entries are sorted without regard to letter case, the folder before its
// sub-folders.
class CFolderListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit CFolderListBox(QWidget* parent = nullptr, FileSystem* fs = nullptr);

    // The minimum entry height (the frame passes the image height).
    void Create(int minimumEntryHeight);
    // The images (the drive image strip) and the gap around images and text.
    void SetImageList(const QPixmap& strip, int margin);
    // Tells which paths are drive roots and their drive type (kDriveRemovable..kDriveRamDisk);
    // any other path answers 0. Without it only "/" is a drive (a fixed one).
    void SetDriveTypeOf(std::function<int(const std::string& path)> driveTypeOf);

    // Shows `path` (or, with bShowInParent, the folder that holds it, with its entry selected:
    // the one with exactly that text, else the first whose text differs in letter case alone,
    // else none; the folder that holds a drive root is the drive root itself). Symbolic links and
    // files are left out. False when the folder cannot be opened or its listing fails part way;
    // the list then holds the folder alone (selected without bShowInParent) and SelectionShown is
    // not emitted. Shows no message.
    bool ListFolder(const std::string& path, bool bShowInParent);
    // Opens the selected entry, as a double-click does: a sub-folder is shown, the first entry
    // goes up a level. False when the folder shown then could not be listed, or nothing is
    // selected.
    bool OpenSelected();
    // The folder whose sub-folders the list shows (its first entry's text).
    std::string ShownFolder() const { return EntryText(0); }

    // The selected entry's text, or empty when none is selected. Texts are the bytes the file
    // system gave, valid UTF-8 or not; what the list shows is their readable form.
    std::string SelectedText() const;
    // The text of entry `row`; empty when there is no such entry.
    std::string EntryText(int row) const;

  signals:
    // After a fill or a change of the selection (the frame then updates its title).
    void SelectionShown();
    // After a fill that could list the folder (the frame then makes its drive the current one).
    void FolderListed();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    friend class FolderListDelegate;

    // A click or a key never takes the selection away: the selected entry is the folder a scan
    // examines.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

    // Shows `shown` and its sub-folders, then selects the entry `select` (exact text first, then
    // one differing in letter case alone; none when absent) or, without it, the first entry.
    bool Fill(const std::string& shown, const std::string* select);
    // The drive type of `path` when it is a drive root, else 0.
    int DriveTypeOfPath(const std::string& path) const;
    bool IsDriveRoot(const std::string& path) const;
    // The image of entry `row` (0 folder, 1 back up, 2..6 a drive of that type).
    int EntryImage(int row, const std::string& text) const;
    // What entry `row` shows: the way back up, a drive's name or the folder's name.
    std::string EntryLabel(int row, const std::string& text, int image) const;

    FileSystem* m_fs;
    std::function<int(const std::string& path)> m_driveTypeOf;
    QStyledItemDelegate* m_delegate;
    QPixmap m_strip;
    int m_cyImage = 0;
    int m_cxImage = 0;
    int m_nMargin = 0;
    int m_cyText = 0;  // measured on the first drawing, kept from then on
    int m_cyItem = 0;
    bool m_filling = false;  // a fill's own selection changes are not the user's
};

}  // namespace tamrisk
