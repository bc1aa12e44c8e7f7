#pragma once

#include <QDialog>
#include <memory>

namespace tamrisk {

class DialogLayout;

// The second options page (template 137, "ﾀﾞｲｱﾛｸﾞ"): no controls and nothing to exchange; the
// sheet makes it but does not show it.
class COptionPage2 : public QDialog {
    Q_OBJECT
  public:
    explicit COptionPage2(QWidget* parent = nullptr);
    ~COptionPage2() override;

  private:
    std::unique_ptr<DialogLayout> m_layout;
};

}  // namespace tamrisk
