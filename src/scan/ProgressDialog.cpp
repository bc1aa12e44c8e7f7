/*
 * Shows a running scan's folder and position by polling, so the scan's threads never touch a
 * widget. They write into the shared ScanProgressState, and a 100 ms timer has the dialog copy it
 * into its controls. Cancelling goes the other way, through an atomic flag. The dialog only
 * borrows the state and the flag, so both must outlive it.
 */
#include "scan/ProgressDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "resources/DialogLayout.h"
#include "resources/Resources.h"

namespace tamrisk {

void ScanProgressState::SetText(std::string_view text) {
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (lock.owns_lock()) {
        m_text.assign(text);
        m_changed = true;
    }
}

bool ScanProgressState::TakeText(std::string* text) {
    std::lock_guard lock(m_mutex);
    if (!m_changed) {
        return false;
    }
    *text = m_text;
    // Cleared under the lock that covered the copy, so a text stored afterwards is still reported
    // by the next call.
    m_changed = false;
    return true;
}

CProgressDialog::CProgressDialog(std::atomic<int>* pbCancel, ScanProgressState* state,
                                 QWidget* parent)
    : QDialog(parent), m_pbCancel(pbCancel), m_state(state) {
    // A caption and a frame, but no system menu and so no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    m_layout = std::make_unique<DialogLayout>(this, FindDialogTemplate(130));
    move(0, 0);  // placed at the corner, not centred
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &CProgressDialog::Poll);
    m_timer->start();
}

// Defined here because the header only forward-declares DialogLayout, which unique_ptr needs
// complete to delete.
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
    if (m_state->TakeText(&text)) {
        if (QLabel* label = FolderText()) {
            label->setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
        }
    }
    int position = m_state->Position();
    // Until a position is set it is -1 and the bar stays untouched; 120 would show as 100.
    if (position >= 0) {
        if (QProgressBar* bar = ProgressBar()) {
            bar->setValue(std::min(position, 100));
        }
    }
}

void CProgressDialog::reject() {
    // Only the flag: the dialog stays open until the worker has stopped.
    m_pbCancel->store(1);
}

}  // namespace tamrisk
