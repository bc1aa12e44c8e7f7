#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "app/Settings.h"
#include "options/OptionPage1.h"
#include "options/OptionPage2.h"

class QWidget;

namespace tamrisk {

class COptionSheet1;

// What the options sheet asks of the window, replaceable for tests.
struct OptionServices {
    // The colour chooser, starting at `initial`; nothing when cancelled.
    std::function<std::optional<ColorRef>(ColorRef initial, QWidget* parent)> chooseColor;
    // A message box with `caption`, an OK button and no icon (the restart notice).
    std::function<void(const QString& text, const QString& caption, QWidget* owner)> message;
    // Draws the share graph anew (new colours, threshold and base show at once).
    std::function<void()> repaintGraph;
    // Runs the sheet modally; its result (QDialog::Accepted on OK).
    std::function<int(COptionSheet1& sheet)> run;
};

// The options property sheet (caption "オプションプロパティ"): one visible page, OK, Cancel and
// Help (which does nothing), no Apply. Its second page is made but not added.
class COptionSheet1 : public QDialog {
    Q_OBJECT
public:
    explicit COptionSheet1(QWidget* parent = nullptr, OptionServices* services = nullptr);

    COptionPage1 m_page1;
    COptionPage2 m_page2;
    // ... the helper adds what the sheet needs
};

// The frame's handler of the options command: copies the seven settings into the page, runs the
// sheet, and on OK stores them (asking for a restart when the wrap count changed) and repaints
// the graph. Nothing is written to the settings store here.
void OnOptions(QWidget* owner, const OptionServices& services);

}  // namespace tamrisk
