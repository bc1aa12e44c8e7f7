#pragma once

#include <QDialog>
#include <QFontMetrics>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QTimer;

namespace tamrisk {

class DialogLayout;
class ScanJob;

// `text` in at most `lines` lines of `width` pixels, broken anywhere; when it needs more, the last
// line holds its end after an ellipsis (the middle is left out).
QString FitInLines(const QString& text, const QFontMetrics& fm, int width, int lines);

// The modeless dialog of a running scan (template 130): "検索しています", the folder being read
// (unless the NoShowFolder option is on) and, for a whole drive, a progress bar. "中断" and Escape
// raise the cancel flag; the dialog stays until the scan has ended.
class CProgressDialog : public QDialog {
    Q_OBJECT
  public:
    // Shows `job`'s progress, and cancels it; the job outlives the dialog.
    explicit CProgressDialog(ScanJob* job, QWidget* parent = nullptr);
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
    ScanJob* m_job;
    std::unique_ptr<DialogLayout> m_layout;
    QTimer* m_timer;
};

}  // namespace tamrisk
