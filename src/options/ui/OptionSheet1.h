#pragma once

#include <QDialog>
#include <QMessageBox>
#include <functional>
#include <optional>

#include "app/Settings.h"
#include "options/ui/OptionPage1.h"
#include "options/ui/OptionPage2.h"
#include "options/ui/OptionPage3.h"

class QShowEvent;
class QTabWidget;
class QWidget;

namespace tamrisk {

class COptionSheet1;

// What the options sheet asks of the window, replaceable for tests. An empty entry means the
// platform's own: QColorDialog, a QMessageBox, no repaint, exec().
struct OptionServices {
    // The colour chooser, starting at `initial`; nothing when cancelled.
    std::function<std::optional<ColorRef>(ColorRef initial, QWidget* parent)> chooseColor;
    // A message box with `caption`, an OK button and no icon (the restart notice).
    std::function<void(const QString& text, const QString& caption, QWidget* owner)> message;
    // Draws the share graph anew (new colours, threshold and base show at once).
    std::function<void()> repaintGraph;
    // Runs the sheet modally; its result (QDialog::Accepted on OK).
    std::function<int(COptionSheet1& sheet)> run;
    // The complaint about a field that holds no number when OK is pressed: a message box with
    // `caption`, `icon` (the exclamation) and an OK button, owned by the sheet.
    std::function<void(const QString& text, const QString& caption, QMessageBox::Icon icon,
                       QWidget* owner)>
        fieldError;
};

// The options property sheet (caption "オプションプロパティ"): the options page and the scan's page
// (検索), OK, Cancel and Help (which does nothing), no Apply. Its second page is made but not
// added.
//
// OK first reads the page's controls into its members; a field that holds no number keeps the
// sheet open. The page shows its members when the sheet is first shown (or, for a sheet confirmed
// without ever being shown, when it is confirmed), so the members are set between construction
// and the run.
class COptionSheet1 : public QDialog {
    Q_OBJECT
  public:
    // `services` (not owned) must outlive the sheet; null: the platform's dialogs.
    explicit COptionSheet1(QWidget* parent = nullptr, OptionServices* services = nullptr);
    ~COptionSheet1() override;

    COptionPage1 m_page1;
    COptionPage2 m_page2;
    COptionPage3 m_page3;

  public slots:
    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private slots:
    // The help command of the sheet: nothing, so that it never reaches the main window's help.
    void OnHelp();

  private:
    void InitPages();

    QTabWidget* m_tabs;
    bool m_bPagesInitialized = false;
};

// The frame's handler of the options command: copies the seven settings into the first page and
// the scan's settings into the 検索 page, runs the sheet, and on OK stores them (asking for a
// restart when the wrap count changed) and repaints the graph. Nothing is written to the settings
// store here. `owner` (may be null) owns the sheet and the restart notice.
void OnOptions(QWidget* owner, const OptionServices& services);

}  // namespace tamrisk
