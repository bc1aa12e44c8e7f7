#include "scan/ui/ProgressDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>

#include "resources/Resources.h"
#include "resources/ui/DialogLayout.h"
#include "scan/ScanJob.h"

namespace tamrisk {

namespace {

// The longest start of `text` from `from` that fits `width`, at least one character.
qsizetype FittingLength(const QString& text, qsizetype from, const QFontMetrics& fm, int width) {
    // A line never holds more characters than the width in pixels.
    qsizetype low = 1;
    qsizetype high = std::min<qsizetype>(text.size() - from, std::max(width, 1));
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (fm.horizontalAdvance(text.mid(from, mid)) <= width) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    if (low > 1 && text[from + low - 1].isHighSurrogate()) {
        --low;  // a character outside the BMP stays whole
    }
    return low;
}

}  // namespace

QString FitInLines(const QString& text, const QFontMetrics& fm, int width, int lines) {
    lines = std::max(lines, 1);
    // Lines broken anywhere (a path has few places to break at), the first ones from the start...
    QStringList out;
    qsizetype at = 0;
    while (at < text.size() && out.size() < lines - 1) {
        const qsizetype n = FittingLength(text, at, fm, width);
        out.push_back(text.mid(at, n));
        at += n;
    }
    // ...and the last one the rest, or, when the rest does not fit, its end after an ellipsis:
    // the path elided in its middle. No more of the rest than a line can show is laid out (a
    // character is a pixel wide at least, two halves of a surrogate pair at most): the path of a
    // folder a million levels deep is two megabytes.
    if (at < text.size()) {
        const qsizetype most = 2 * static_cast<qsizetype>(std::max(width, 1)) + 2;
        const qsizetype from = std::max(at, text.size() - most);
        out.push_back(fm.elidedText(text.mid(from), Qt::ElideLeft, width));
    }
    return out.join(u'\n');
}

CProgressDialog::CProgressDialog(ScanJob* job, QWidget* parent) : QDialog(parent), m_job(job) {
    // A caption and a frame, but no system menu and so no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    m_layout = std::make_unique<DialogLayout>(this, FindDialogTemplate(130));
    if (QLabel* label = FolderText()) {
        label->setWordWrap(false);  // lines made by FitInLines, which breaks paths anywhere
    }
    move(0, 0);  // placed at the corner, not centred
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &CProgressDialog::Poll);
    m_timer->start();
}

CProgressDialog::~CProgressDialog() = default;

void CProgressDialog::HideProgressBar() {
    if (QProgressBar* bar = ProgressBar()) {
        bar->hide();
    }
}

QLabel* CProgressDialog::FolderText() const {
    return m_layout->ControlAs<QLabel>(1001);
}

QProgressBar* CProgressDialog::ProgressBar() const {
    return m_layout->ControlAs<QProgressBar>(1003);
}

void CProgressDialog::Poll() {
    std::string text;
    if (m_job->TakeFolderText(&text)) {
        if (QLabel* label = FolderText()) {
            const QFontMetrics fm(label->font());
            const int lines = std::max(1, label->contentsRect().height() / fm.lineSpacing());
            label->setText(FitInLines(QString::fromUtf8(text.data(), static_cast<int>(text.size())),
                                      fm, label->contentsRect().width(), lines));
        }
    }
    int position = m_job->Counts().position;
    if (position >= 0) {
        if (QProgressBar* bar = ProgressBar()) {
            bar->setValue(std::min(position, 100));
        }
    }
}

void CProgressDialog::reject() {
    // Only the flag: the dialog stays open until the worker has stopped.
    m_job->Cancel();
}

}  // namespace tamrisk
