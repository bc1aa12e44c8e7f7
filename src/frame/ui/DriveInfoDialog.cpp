/*
 * Shows the figures of one drive from members that the caller sets before opening the dialog. The
 * constructor binds the labels of the dialog template once, and each showing that the program
 * starts runs OnInitDialog, which writes the members into them. Changing a member while the dialog
 * is open has no effect until OnInitDialog runs again.
 */
#include "frame/ui/DriveInfoDialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QShowEvent>
#include <algorithm>
#include <string_view>

#include "resources/Resources.h"
#include "resources/ui/DialogLayout.h"
#include "resources/ui/UiText.h"

namespace tamrisk {

namespace {

// The four figure labels have consecutive numbers, so line i is control 1012 + i. The order of
// kLineTexts, m_lines and the figures in OnInitDialog must stay the same.
constexpr int kFirstLine = 1012;
constexpr int kHeading = 1016;

constexpr std::string_view kHeadingSuffix = QT_TRANSLATE_NOOP("Tamrisk", "ﾄﾞﾗｲﾌﾞの情報");
constexpr std::string_view kLineTexts[4] = {
    QT_TRANSLATE_NOOP("Tamrisk", "1ｸﾗｽﾀ当たりのｾｸﾀ数:"),
    QT_TRANSLATE_NOOP("Tamrisk", "1ｾｸﾀ当たりのﾊﾞｲﾄ数:"),
    QT_TRANSLATE_NOOP("Tamrisk", "使用可能ｸﾗｽﾀ数:"),
    QT_TRANSLATE_NOOP("Tamrisk", "全ｸﾗｽﾀ数:"),
};

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CDriveInfoDialog::CDriveInfoDialog(QWidget* parent) : QDialog(parent) {
    const DialogLayout layout(this, FindDialogTemplate(138));
    m_heading = layout.ControlAs<QLabel>(kHeading);
    for (int i = 0; i < 4; ++i) {
        m_lines[i] = layout.ControlAs<QLabel>(kFirstLine + i);
    }
    // One line each: a wrapped second line would be cut off by the control's height.
    for (QLabel* label : {m_heading, m_lines[0], m_lines[1], m_lines[2], m_lines[3]}) {
        // A control may be null, here and in OnInitDialog, and is then passed over.
        if (label) {
            label->setWordWrap(false);
        }
    }
}

QLabel* CDriveInfoDialog::Text(int id) const {
    if (id == kHeading) {
        return m_heading;
    }
    if (id >= kFirstLine && id < kFirstLine + 4) {
        return m_lines[id - kFirstLine];
    }
    return nullptr;
}

void CDriveInfoDialog::OnInitDialog() {
    if (m_heading) {
        const QString suffix = UiText(kHeadingSuffix);
        const QString drive = ToQString(m_strDrive);
        const QString full = drive.isEmpty() ? suffix : drive + u' ' + suffix;
        QString shown = full;
        const QFontMetrics metrics(m_heading->font());
        if (metrics.horizontalAdvance(full) > m_heading->width() && !drive.isEmpty()) {
            // The mount point gives way, never the words that say what the dialog shows.
            const int room =
                std::max(0, m_heading->width() - metrics.horizontalAdvance(u' ' + suffix));
            shown = metrics.elidedText(drive, Qt::ElideMiddle, room) + u' ' + suffix;
        }
        m_heading->setText(shown);
        // An empty tip clears the one that an earlier, longer mount point may have left.
        m_heading->setToolTip(shown == full ? QString() : full);
    }
    const std::uint64_t figures[4] = {m_dwSectorsPerCluster, m_dwBytesPerSector, m_dwFreeClusters,
                                      m_dwTotalClusters};
    for (int i = 0; i < 4; ++i) {
        if (m_lines[i]) {
            m_lines[i]->setText(UiText(kLineTexts[i]) +
                                QString::number(static_cast<qulonglong>(figures[i])));
        }
    }
}

void CDriveInfoDialog::showEvent(QShowEvent* event) {
    // Each opening shows the members as they are then; a window manager's re-show does not.
    if (!event->spontaneous()) {
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

}  // namespace tamrisk
