#pragma once

#include <QDialog>

namespace tamrisk {

// The about box (template 100): the application icon, "Tamrisk Version" and the version, the rights
// line and where users find help. OK and Escape close it.
class CAboutDialog : public QDialog {
    Q_OBJECT
  public:
    // Lays the template out with the dialog's font; the texts are the template's.
    explicit CAboutDialog(QWidget* parent = nullptr);
};

}  // namespace tamrisk
