#include "frame/ui/FolderListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/DiskGeometry.h"
#include "platform/FileSystem.h"
#include "resources/Resources.h"
#include "resources/ui/UiText.h"
#include "scan/Cp932Codec.h"
#include "scan/TextHelpers.h"

namespace tamrisk {

namespace {

// An entry's text exactly as the file system gave it; names need not be valid UTF-8.
constexpr int kRawTextRole = Qt::UserRole;

constexpr int kImageCount = 7;
constexpr int kImageFolder = 0;
constexpr int kImageUpperLevel = 1;

const QColor kSelectedBack(0, 128, 128);
const QColor kSelectedText(255, 255, 255);
const QColor kSelectedOutline(128, 0, 0);
// A one-pixel dashed pen: 18 pixels on, 6 off, the gaps in the background colour.
constexpr int kDashOn = 18;
constexpr int kDashPeriod = 24;

QString Readable(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string RawText(const QVariant& data) {
    const QByteArray bytes = data.toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string RawText(const QListWidgetItem* item) {
    return item ? RawText(item->data(kRawTextRole)) : std::string();
}

// The next unit of `s` at `pos` for comparisons that ignore letter case: a case-folded character,
// or a byte that is not valid UTF-8, kept as itself above every character so that two different
// names never compare equal.
char32_t NextFoldedUnit(std::string_view s, std::size_t& pos) {
    std::size_t start = pos;
    std::int32_t c = DecodeUtf8(s, pos);
    if (c >= 0) {
        return QChar::toCaseFolded(static_cast<char32_t>(c));
    }
    return 0x110000 + static_cast<unsigned char>(s[start]);
}

// Negative, zero or positive; a text orders before every longer text that begins with it.
int CompareIgnoringCase(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t x = NextFoldedUnit(a, i);
        char32_t y = NextFoldedUnit(b, j);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return (i < a.size()) - (j < b.size());
}

std::string DropTrailingSlash(std::string path) {
    if (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The selected label's outline, pixel by pixel so that the dashes come out exactly: a polyline from
// the top left corner round to it again, each side without its last point, the dash pattern
// running on across the corners.
void DrawDashedOutline(QPainter* painter, const QRect& cell) {
    QList<QPoint> dashes;
    QList<QPoint> gaps;
    int step = 0;
    auto plot = [&](int x, int y) {
        (step++ % kDashPeriod < kDashOn ? dashes : gaps).append(QPoint(x, y));
    };
    const int left = cell.left();
    const int top = cell.top();
    const int right = cell.left() + cell.width() - 1;
    const int bottom = cell.top() + cell.height() - 1;
    for (int x = left; x < right; ++x) {
        plot(x, top);
    }
    for (int y = top; y < bottom; ++y) {
        plot(right, y);
    }
    for (int x = right; x > left; --x) {
        plot(x, bottom);
    }
    for (int y = bottom; y > top; --y) {
        plot(left, y);
    }
    painter->setPen(QPen(kSelectedOutline, 1));
    painter->drawPoints(dashes);
    painter->setPen(QPen(kSelectedBack, 1));
    painter->drawPoints(gaps);
}

// A fill's redraw and selection notices are held back until it is done.
class ScopedFill {
  public:
    ScopedFill(QWidget* widget, bool& filling) : m_widget(widget), m_filling(filling) {
        m_filling = true;
        m_widget->setUpdatesEnabled(false);
    }
    ~ScopedFill() {
        m_widget->setUpdatesEnabled(true);
        m_filling = false;
    }
    ScopedFill(const ScopedFill&) = delete;
    ScopedFill& operator=(const ScopedFill&) = delete;

  private:
    QWidget* m_widget;
    bool& m_filling;
};

class ScopedHandle {
  public:
    ScopedHandle(FileSystem& fs, FileSystem::Handle handle) : m_fs(fs), m_handle(handle) {}
    ~ScopedHandle() {
        if (m_handle != FileSystem::kInvalid) {
            m_fs.Close(m_handle);
        }
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    FileSystem::Handle Get() const { return m_handle; }

  private:
    FileSystem& m_fs;
    FileSystem::Handle m_handle;
};

// The real sub-folders of `folder` (symbolic links and files left out) into `names`. False when
// the folder cannot be opened or its listing fails part way: a partial list would pass for the
// whole folder.
bool ReadSubFolderNames(FileSystem& fs, const std::string& folder,
                        std::vector<std::string>& names) {
    ScopedHandle dir(fs, fs.OpenPath(folder).handle);
    if (dir.Get() == FileSystem::kInvalid) {
        return false;
    }
    DirPage page;
    for (;;) {
        int n = fs.ReadPage(dir.Get(), page);
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            return false;
        }
        for (const DirEntry& e : page.entries) {
            bool isFolder = false;
            switch (e.kind) {
                case EntryKind::kDirectory:
                    isFolder = true;
                    break;
                case EntryKind::kOther:
                    break;
                case EntryKind::kUnknown: {
                    EntryStat stat;
                    isFolder = fs.StatAt(dir.Get(), e.name, &stat) == 0 && stat.isDirectory;
                    break;
                }
            }
            if (isFolder) {
                names.emplace_back(e.name, e.length);
            }
        }
    }
}

}  // namespace

// Draws one entry as the folder chooser always has: the image, then the label in its own cell;
// a selected entry's cell in teal with white text and a dashed dark-red outline. The rest of the
// row is left as the list's background.
class FolderListDelegate : public QStyledItemDelegate {
  public:
    explicit FolderListDelegate(CFolderListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        CFolderListBox& l = *m_list;
        const QFontMetrics fm(option.font);
        if (l.m_cyText == 0) {
            l.m_cyText = fm.size(Qt::TextSingleLine, "W").height();
        }
        const int row = index.row();
        const std::string text = RawText(index.data(kRawTextRole));
        const int image = l.EntryImage(row, text);
        const QString label = Readable(l.EntryLabel(row, text, image));

        const QRect& r = option.rect;
        const int imageX = r.left() + (row == 0 ? l.m_nMargin : l.m_cxImage + l.m_nMargin);
        const int textX = imageX + l.m_cxImage + l.m_nMargin;
        const int textY = r.top() + (r.height() - l.m_cyText) / 2;
        const int imageY = r.top() + (r.height() - l.m_cyImage) / 2;
        const QRect cell(textX, textY, fm.horizontalAdvance(label), fm.height());

        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QPalette::ColorGroup group =
            option.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->fillRect(cell,
                          selected ? kSelectedBack : option.palette.color(group, QPalette::Base));
        painter->setFont(option.font);
        painter->setPen(selected ? kSelectedText : option.palette.color(group, QPalette::Text));
        painter->drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
        if (selected && !cell.isEmpty()) {
            DrawDashedOutline(painter, cell);
        }
        if (!l.m_strip.isNull() && l.m_cxImage > 0) {
            const qreal dpr = l.m_strip.devicePixelRatio();
            const QRectF source(image * l.m_cxImage * dpr, 0, l.m_cxImage * dpr, l.m_cyImage * dpr);
            painter->drawPixmap(QRectF(imageX, imageY, l.m_cxImage, l.m_cyImage), l.m_strip,
                                source);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const CFolderListBox& l = *m_list;
        const QFontMetrics fm(option.font);
        const int row = index.row();
        const std::string text = RawText(index.data(kRawTextRole));
        const QString label = Readable(l.EntryLabel(row, text, l.EntryImage(row, text)));
        const int textX = (row == 0 ? 0 : l.m_cxImage) + l.m_cxImage + 2 * l.m_nMargin;
        return QSize(textX + fm.horizontalAdvance(label) + l.m_nMargin,
                     std::max(fm.height(), l.m_cyItem));
    }

  private:
    CFolderListBox* m_list;
};

CFolderListBox::CFolderListBox(QWidget* parent, FileSystem* fs)
    : QListWidget(parent),
      m_fs(fs ? fs : &RealFileSystem()),
      m_delegate(new FolderListDelegate(this)) {
    setItemDelegate(m_delegate);
    // The sunken frame around the list is the drive panel's.
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_filling) {
            emit SelectionShown();
        }
    });
}

void CFolderListBox::Create(int minimumEntryHeight) {
    m_cyItem = minimumEntryHeight;
    scheduleDelayedItemsLayout();
}

void CFolderListBox::SetImageList(const QPixmap& strip, int margin) {
    m_strip = strip;
    const QSizeF size = strip.deviceIndependentSize();
    m_cxImage = static_cast<int>(size.width()) / kImageCount;
    m_cyImage = static_cast<int>(size.height());
    m_nMargin = margin;
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void CFolderListBox::SetDriveTypeOf(std::function<int(const std::string& path)> driveTypeOf) {
    m_driveTypeOf = std::move(driveTypeOf);
    viewport()->update();
}

int CFolderListBox::DriveTypeOfPath(const std::string& path) const {
    if (m_driveTypeOf) {
        return m_driveTypeOf(path);
    }
    return path == "/" ? kDriveFixed : kDriveUnknown;
}

bool CFolderListBox::IsDriveRoot(const std::string& path) const {
    const int type = DriveTypeOfPath(path);
    return type != kDriveUnknown && type != kDriveNoRootDir;
}

int CFolderListBox::EntryImage(int row, const std::string& text) const {
    if (row != 0) {
        return kImageFolder;
    }
    const std::string folder = DropTrailingSlash(text);
    // A drive root is a mount point: it has a parent folder, but its way up is itself.
    if (!IsDriveRoot(folder) && GetParentFolder(folder, PathStyle::kPosix) != folder) {
        return kImageUpperLevel;
    }
    const int type = DriveTypeOfPath(folder);
    return type >= kDriveRemovable && type <= kDriveRamDisk ? type : kImageFolder;
}

std::string CFolderListBox::EntryLabel(int row, const std::string& text, int image) const {
    if (image == kImageUpperLevel) {
        return UiText(kStrUpperLevel).toStdString();
    }
    if (row == 0) {
        return DropTrailingSlash(text);  // a drive by its name, the whole mount point
    }
    return GetFolderName(text, PathStyle::kPosix);
}

bool CFolderListBox::ListFolder(const std::string& path, bool bShowInParent) {
    // The folder that holds a drive root, for a selection among its siblings, is the drive root
    // itself: a drive is shown as a drive.
    if (bShowInParent) {
        const std::string shown =
            IsDriveRoot(path) ? path : CutLastComponent(path, PathStyle::kPosix);
        return Fill(shown, &path);
    }
    return Fill(path, nullptr);
}

bool CFolderListBox::Fill(const std::string& shown, const std::string* select) {
    bool listed = false;
    {
        ScopedFill fill(this, m_filling);
        clear();
        std::vector<std::string> names;
        listed = ReadSubFolderNames(*m_fs, shown, names);
        if (!listed) {
            names.clear();
        }
        // Every sub-folder's text is the shown folder, '/' and its name, so ordering the names
        // orders the texts, and the shown folder, a prefix of them all, comes first.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            int c = CompareIgnoringCase(a, b);
            return c != 0 ? c < 0 : a < b;
        });
        const std::string prefix = shown.ends_with('/') ? shown : shown + "/";
        auto add = [this](const std::string& text) {
            auto* entry = new QListWidgetItem;
            entry->setData(kRawTextRole,
                           QByteArray(text.data(), static_cast<qsizetype>(text.size())));
            const int row = count();
            entry->setText(Readable(EntryLabel(row, text, EntryImage(row, text))));
            entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            addItem(entry);
        };
        add(shown);
        for (const std::string& name : names) {
            add(prefix + name);
        }

        int selected = 0;
        if (select) {
            // The exact name first: on Linux two folders may differ in letter case alone.
            selected = -1;
            for (int i = 0; i < count() && selected < 0; ++i) {
                if (EntryText(i) == *select) {
                    selected = i;
                }
            }
            for (int i = 0; i < count() && selected < 0; ++i) {
                if (CompareIgnoringCase(EntryText(i), *select) == 0) {
                    selected = i;
                }
            }
        }
        if (selected >= 0) {
            setCurrentRow(selected);
            scrollToItem(item(selected), QAbstractItemView::EnsureVisible);
        }
    }
    if (listed) {
        emit FolderListed();
        emit SelectionShown();
    }
    return listed;
}

bool CFolderListBox::OpenSelected() {
    const QList<QListWidgetItem*> items = selectedItems();
    if (items.isEmpty()) {
        return false;
    }
    const int selected = row(items.first());
    const std::string text = EntryText(selected);
    if (selected != 0) {
        return ListFolder(text, false);
    }
    // Up a level. A drive mounted inside another drive goes to the folder that holds it; a drive
    // that no other holds (the top of the file system) is its own way up.
    const std::string folder = DropTrailingSlash(text);
    std::string up = CutLastComponent(folder, PathStyle::kPosix);
    if (IsDriveRoot(folder)) {
        bool nested = false;
        for (std::string p = up; !nested; p = CutLastComponent(p, PathStyle::kPosix)) {
            nested = IsDriveRoot(p);
            if (p == "/" || p.empty() || p.find('/') == std::string::npos) {
                break;
            }
        }
        if (!nested) {
            up = folder;
        }
    }
    return Fill(up, &folder);
}

std::string CFolderListBox::SelectedText() const {
    const QList<QListWidgetItem*> items = selectedItems();
    return items.isEmpty() ? std::string() : RawText(items.first());
}

std::string CFolderListBox::EntryText(int row) const {
    return RawText(item(row));
}

void CFolderListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton || !itemAt(event->position().toPoint())) {
        return;
    }
    // A folder that cannot be listed is shown alone; the list says nothing about it.
    OpenSelected();
}

void CFolderListBox::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        OpenSelected();  // as a double-click: the keyboard goes down and up too
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

QItemSelectionModel::SelectionFlags CFolderListBox::selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const {
    QItemSelectionModel::SelectionFlags flags = QListWidget::selectionCommand(index, event);
    if (flags.testAnyFlags(QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) {
        const bool selectable = index.isValid() && !selectionModel()->isSelected(index);
        return selectable ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate;
    }
    return flags;
}

void CFolderListBox::paintEvent(QPaintEvent* event) {
    // Each entry is drawn by the delegate; the rows outside the label cells keep the background.
    QListWidget::paintEvent(event);
}

}  // namespace tamrisk
