#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace tamrisk {

// One drive's button: a 3-D face with the drive's image and its name, drawn sunken while it is
// the selected drive. Clicking a button that is not the selected one sends the drive-chosen
// command with the button's drive index.
class CDriveButton : public QAbstractButton {
    Q_OBJECT
  public:
    // `caption` is shown (a long one elided in the middle); `fullName` is the tip's and the
    // drive's name.
    CDriveButton(const QString& caption, const QString& fullName, int driveType, int driveIndex,
                 QWidget* parent = nullptr);

    // Attaches the drive image strip; the image is the drive type's (fixed for any other type).
    void SetImageList(const QPixmap* strip);
    // The selected drive's button is checked: sunken, and clicking it does nothing.
    void SetCheck(bool checked);
    bool IsChecked() const { return m_bChecked; }
    int DriveIndex() const { return m_driveIndex; }
    int ImageIndex() const { return m_nImage; }

  signals:
    // The command number and the drive index, for the frame's dispatcher.
    void Command(int command, int driveIndex);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void OnClicked();

    unsigned m_nCommandID;
    int m_cxImage = 0;
    int m_cyImage = 0;
    int m_nImage = -1;
    const QPixmap* m_pImageList = nullptr;
    bool m_bChecked = false;
    int m_driveType;
    int m_driveIndex;
};

// Whether the palette is a dark one (light text on a dark window).
bool IsDarkPalette(const QPalette& palette);
// The 3-D relief's outermost line: black, or the palette's shadow where black would not show.
QColor ReliefBlack(const QPalette& palette);

// Draws a polyline as the platform's line drawing does: the last point itself is not painted.
void DrawPolyline(class QPainter& painter, std::initializer_list<QPoint> points);

}  // namespace tamrisk
