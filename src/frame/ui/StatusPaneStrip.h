#pragma once

#include <QWidget>
#include <array>

class QLabel;

namespace tamrisk {

// The five figure panes of the status bar, side by side at their own widths. When the window is
// too narrow for them they are cut off at the right, not squeezed into one another.
class CStatusPaneStrip : public QWidget {
    Q_OBJECT
  public:
    explicit CStatusPaneStrip(QWidget* parent = nullptr);

    // Pane 1 to 5.
    QLabel* Pane(int index) const { return m_panes[static_cast<std::size_t>(index - 1)]; }
    void SetPaneWidth(int index, int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Place();

    std::array<QLabel*, 5> m_panes;
};

}  // namespace tamrisk
