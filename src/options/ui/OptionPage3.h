#pragma once

#include <QDialog>
#include <memory>
#include <string>

class QKeyEvent;

namespace tamrisk {

class DialogLayout;
struct OptionServices;

// The scan's options page (template 140, tab "検索"): how many of the largest files a scan names,
// the thread count, hard links counted once, other file systems entered, and the exclusion
// patterns, one a line. The members hold the edited values; the controls show them. They take
// effect at the next scan.
class COptionPage3 : public QDialog {
    Q_OBJECT
  public:
    explicit COptionPage3(QWidget* parent = nullptr);
    ~COptionPage3() override;

    unsigned m_nLargestFiles = 0;
    unsigned m_nScanThreads = 0;
    int m_bHardLinksOnce = 0;
    int m_bCrossFileSystems = 0;
    std::string m_strExcludePatterns;

    // The field complaint comes from `services` (not owned); null: the platform's message box.
    void UseServices(const OptionServices* services) { m_services = services; }

    QWidget* Control(int id) const;
    template <typename T>
    T* ControlAs(int id) const {
        return qobject_cast<T*>(Control(id));
    }

    // Members to controls (`saveAndValidate` false), or controls to members (true); false when a
    // count field holds no number (the user is told and the field selected).
    bool DoDataExchange(bool saveAndValidate);
    // Shows the members, with both spins set. Always true.
    bool OnInitDialog();

  protected:
    // Enter and Escape belong to the sheet, not to the page.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::unique_ptr<DialogLayout> m_layout;
    const OptionServices* m_services = nullptr;
};

}  // namespace tamrisk
