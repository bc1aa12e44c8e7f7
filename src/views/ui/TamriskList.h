#pragma once

#include <QAbstractScrollArea>
#include <QRect>
#include <QString>

#include "scan/ScanJob.h"

namespace tamrisk {

class CTamriskDoc;
class CTamriskView;
class EarlierResult;

// The share graph, the right pane: for every row the tree shows, at the same height, a bar for the
// folder's share of 100 %, its size and its percentage. It has no rows of its own; it follows the
// tree's scrolling and repaints when the tree's rows change. Only the rows that meet the area to
// repaint are drawn. Nothing is drawn while a scan runs.
class CTamriskList : public QAbstractScrollArea {
    Q_OBJECT
  public:
    CTamriskList(CTamriskDoc* doc, CTamriskView* tree, QWidget* parent = nullptr);
    // The scan the view asks whether one runs (while one does, the result is not read).
    void SetScanJob(const ScanJob* job) { m_scanJob = job; }
    // The earlier result each row shows its change since (null: none); it outlives its use here.
    void SetComparison(const EarlierResult* earlier);

    // What one row draws, in the viewport's coordinates.
    struct RowDrawing {
        QRect bar;            // empty when the base is 0
        bool large = false;   // the bar's colour: LargeColor, else SmallColor
        QRect hollow;         // the outlined cluster slack, or empty
        QString sizeText;     // grouped digits
        int sizeX = 0;        // where the size text starts (it ends on the column edge)
        int bytesX = 0;       // where " Bytes" starts
        QString percentText;  // "%6.1f%%"
        int percentX = 0;
        int textY = 0;
        // With a comparison: the part of the bar that grew since (empty when none grew), the
        // change ("+1,234", "-56", "0") right-aligned on its column, and the mark of a new folder.
        QRect growth;
        QString changeText;
        int changeX = 0;
        QString newMark;
        int newMarkX = 0;
        QString newestText;  // with ShowNewest, the newest file's date; empty without files
        int newestX = 0;
    };
    // The drawing of record `record` (an index of m_folders) on graph row `row`.
    RowDrawing ComputeRow(int record, int row, int rowHeight) const;
    // The comparison's part of a row: its growth, change and mark, right of `textsEnd`; returns
    // where a column after them may start.
    int ComputeChange(RowDrawing& d, int record, double size, double base, int textsEnd) const;
    // The rows that meet the pixel rows top..bottom-1 of the viewport.
    static std::pair<int, int> RowsToDraw(int top, int bottom, int rowHeight);
    CTamriskView* Tree() const { return m_tree; }

    // 3 x the width of "1234567890" in the graph's font.
    int BarUnit() const;

    // The whole graph drawn anew.
    void RepaintAll();
    // The tree scrolled by `rows` rows: the same rows move here, and the strip they uncover is
    // drawn.
    void ScrollRows(int rows);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int, int) override {}
    // The graph has no rows of its own: the wheel scrolls the tree (and so the graph), and a drop
    // is the tree's.
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // A line's context menu is its tree row's.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void DrawRow(class QPainter& painter, int record, int row, int rowHeight);

    CTamriskDoc* m_doc;
    CTamriskView* m_tree;
    const ScanJob* m_scanJob = nullptr;
    const EarlierResult* m_earlier = nullptr;
    bool ScanRuns() const { return m_scanJob && m_scanJob->Running(); }
};

}  // namespace tamrisk
