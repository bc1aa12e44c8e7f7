#pragma once

#include <QDialog>
#include <QFontMetrics>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class QLabel;
class QProgressBar;
class QTimer;

namespace tamrisk {

class DialogLayout;

// `text` in at most `lines` lines of `width` pixels, broken anywhere; when it needs more, the last
// line holds its end after an ellipsis (the middle is left out).
QString FitInLines(const QString& text, const QFontMetrics& fm, int width, int lines);

// What a running scan shows: the folder being read and the position, written by the walk's
// threads and read by the progress dialog on a timer.
class ScanProgressState {
  public:
    // Never waits: when the dialog is reading the text, this one is dropped.
    void SetText(std::string_view text);
    void SetPosition(int position) { m_position.store(position, std::memory_order_relaxed); }
    // The text, when it changed since the last call.
    bool TakeText(std::string* text);
    int Position() const { return m_position.load(std::memory_order_relaxed); }

  private:
    std::mutex m_mutex;
    std::string m_text;
    bool m_changed = false;
    std::atomic<int> m_position{-1};
};

// The modeless dialog of a running scan (template 130): "検索しています", the folder being read
// (unless the NoShowFolder option is on) and, for a whole drive, a progress bar. "中断" and Escape
// raise the cancel flag; the dialog stays until the scan has ended.
class CProgressDialog : public QDialog {
    Q_OBJECT
  public:
    CProgressDialog(std::atomic<int>* pbCancel, ScanProgressState* state,
                    QWidget* parent = nullptr);
    ~CProgressDialog() override;

    // Hides the progress bar (a folder, not a whole drive, is scanned).
    void HideProgressBar();
    QLabel* FolderText() const;
    QProgressBar* ProgressBar() const;

    // Reads the state now (the timer does it ten times a second).
    void Poll();

  protected:
    void reject() override;  // the cancel button and Escape

  private:
    std::atomic<int>* m_pbCancel;
    ScanProgressState* m_state;
    std::unique_ptr<DialogLayout> m_layout;
    QTimer* m_timer;
};

}  // namespace tamrisk
