#pragma once

#include <QDialog>
#include <memory>

#include "app/Settings.h"

class QKeyEvent;
class QPaintEvent;

namespace tamrisk {

class DialogLayout;
struct OptionServices;

// The options page (template 136, tab "オプション"): the bar colours with their swatches, the
// 100 % base, start-up scan, threshold and wrap count with their spins, and the no-show-folder
// option, and the window's language. The members hold the edited values; the controls show them.
//
// A page is a dialog without a frame of its own, as the platform's property pages are; it lives
// inside its sheet, which hands it Enter and Escape.
class COptionPage1 : public QDialog {
    Q_OBJECT
  public:
    explicit COptionPage1(QWidget* parent = nullptr);
    ~COptionPage1() override;

    ColorRef m_crLargeColor = 0;
    ColorRef m_crSmallColor = 0;
    ColorRef m_crGrowthColor = 0;  // the growth since a compared result
    int m_nBaseUnit = 0;
    int m_bDoOnStart = 0;
    unsigned m_nThreshold = 0;
    int m_nOrikaesi = 0;
    int m_bNoShowFolder = 0;
    int m_nLanguage = 0;    // kLanguageJapanese, kLanguageEnglish
    int m_bShowNewest = 0;  // the newest file's date in the graph

    // The colour chooser and the field complaint come from `services` (not owned; it must
    // outlive the page); null or an empty entry: the platform's own dialogs.
    void UseServices(const OptionServices* services) { m_services = services; }

    // The control with the template's number `id`, or null.
    QWidget* Control(int id) const;
    template <typename T>
    T* ControlAs(int id) const {
        return qobject_cast<T*>(Control(id));
    }

    // Members to controls (`saveAndValidate` false), or controls to members (true). Reading stops
    // at the first field that does not hold its number: the user is told, the field is selected,
    // and the result is false; the members read before it keep their new values.
    virtual bool DoDataExchange(bool saveAndValidate);
    // Shows the members: the data exchange, the 100 % radio pair and both spins. Always true.
    virtual bool OnInitDialog();
    // The confirmation, after the data exchange has read the controls: takes the 100 % base
    // and the language from their radio pairs.
    virtual void OnOK();

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Enter and Escape belong to the sheet, not to the page.
    void keyPressEvent(QKeyEvent* event) override;

  private slots:
    void OnLargeColor();
    void OnSmallColor();
    void OnGrowthColor();

  private:
    void ChooseColor(ColorRef* colour);
    void RefuseField(int id, const char* message);

    std::unique_ptr<DialogLayout> m_layout;
    const OptionServices* m_services = nullptr;
};

}  // namespace tamrisk
