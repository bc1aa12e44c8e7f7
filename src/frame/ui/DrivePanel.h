#pragma once

#include <QWidget>

namespace tamrisk {

// The container of the drive panel inside the tool bar: its children are placed by the frame
// (drive buttons, START, the folder chooser); it draws the sunken two-pixel frame around the
// chooser, the tool bar's pressed button that holds it.
class CDrivePanel : public QWidget {
    Q_OBJECT
  public:
    explicit CDrivePanel(QWidget* parent = nullptr);
    // The chooser's own rectangle, which the frame is drawn around.
    void SetFramedRect(const QRect& rect);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRect m_framed;
};

}  // namespace tamrisk
