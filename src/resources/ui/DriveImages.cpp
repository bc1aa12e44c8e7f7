#include "resources/ui/DriveImages.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "resources/images/appicon16.xpm"
#include "resources/images/drive_cdrom.xpm"
#include "resources/images/drive_fixed.xpm"
#include "resources/images/drive_folder.xpm"
#include "resources/images/drive_incomplete.xpm"
#include "resources/images/drive_ramdisk.xpm"
#include "resources/images/drive_remote.xpm"
#include "resources/images/drive_removable.xpm"
#include "resources/images/drive_upper.xpm"
#include "resources/images/harddisk.xpm"

namespace tamrisk {

namespace {

constexpr int kImageSize = 16;
constexpr int kImageCount = 7;

// The artwork marks transparent pixels with magenta, as the strip's image list expects.
QImage FromArt(const char* const xpm[]) {
    QImage image = QImage(xpm).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x])) == qRgb(255, 0, 255)) {
                line[x] = qRgba(0, 0, 0, 0);
            }
        }
    }
    return image;
}

const QImage& StripImage() {
    static const QImage strip = [] {
        const char* const* const art[kImageCount] = {
            drive_folder_xpm, drive_upper_xpm, drive_removable_xpm, drive_fixed_xpm,
            drive_remote_xpm, drive_cdrom_xpm, drive_ramdisk_xpm};
        QImage image(kImageSize * kImageCount, kImageSize, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        for (int i = 0; i < kImageCount; ++i) {
            painter.drawImage(i * kImageSize, 0, FromArt(art[i]));
        }
        return image;
    }();
    return strip;
}

}  // namespace

QPixmap DriveImageStrip(const QColor& ink) {
    if (ink == QColor(Qt::black)) {
        return QPixmap::fromImage(StripImage());
    }
    // The way up's dots (the folders of the level above) are black ink: they take the text's
    // colour, so that they show on a dark list too.
    QImage strip = StripImage();
    for (int y = 0; y < kImageSize; ++y) {
        auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
        for (int x = kImageSize; x < 2 * kImageSize; ++x) {
            if (line[x] == qRgba(0, 0, 0, 255)) {
                line[x] = ink.rgba();
            }
        }
    }
    return QPixmap::fromImage(strip);
}

QPixmap DriveImage(int index) {
    if (index < 0 || index >= kImageCount) {
        index = 0;
    }
    return QPixmap::fromImage(StripImage().copy(index * kImageSize, 0, kImageSize, kImageSize));
}

QPixmap IncompleteFolderImage() {
    return QPixmap::fromImage(FromArt(drive_incomplete_xpm));
}

QPixmap HardDiskIcon() {
    return QPixmap::fromImage(FromArt(harddisk_xpm));
}

namespace {

// The application icon's drawing grid, whose lines 0..15 are the centres of the outlines. Each
// point is rounded to the pixel grid and shifted by half the outline width, so that the strokes
// of straight edges cover whole pixels and the small sizes stay sharp.
class IconGrid {
  public:
    IconGrid(QPainter& painter, int size)
        : m_painter(painter),
          m_line(std::max(1.0, std::round(size / 40.0))),
          m_scale((size - m_line) / 15.0) {}

    QPointF At(double x, double y) const {
        return QPointF(m_line / 2 + std::round(x * m_scale), m_line / 2 + std::round(y * m_scale));
    }
    // For fills without an outline: whole pixels.
    QPointF Pixel(double x, double y) const {
        return QPointF(std::round(m_line / 2 + x * m_scale), std::round(m_line / 2 + y * m_scale));
    }
    void Shape(std::initializer_list<QPointF> points, const QColor& edge, const QBrush& fill) {
        m_painter.setPen(QPen(edge, m_line, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        m_painter.setBrush(fill);
        m_painter.drawPolygon(QPolygonF(points));
    }
    QPainter& Painter() { return m_painter; }

  private:
    QPainter& m_painter;
    double m_line;
    double m_scale;
};

QBrush Gradient(QPointF from, QPointF to, const QColor& a, const QColor& b) {
    QLinearGradient g(from, to);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return QBrush(g);
}

// The drive, as the drive buttons show it: a box seen from the front, a little above and to the
// right.
constexpr double kLeft = 0, kRight = 12, kFront = 11, kBottom = 15, kDepth = 3;
const QColor kEdge(48, 48, 48);

void DrawDriveTopAndSide(IconGrid& grid) {
    grid.Shape({grid.At(kLeft, kFront), grid.At(kLeft + kDepth, kFront - kDepth),
                grid.At(kRight + kDepth, kFront - kDepth), grid.At(kRight, kFront)},
               kEdge,
               Gradient(grid.At(0, kFront - kDepth), grid.At(0, kFront), QColor(196, 196, 196),
                        Qt::white));
    grid.Shape({grid.At(kRight, kFront), grid.At(kRight + kDepth, kFront - kDepth),
                grid.At(kRight + kDepth, kBottom - kDepth), grid.At(kRight, kBottom)},
               kEdge, QColor(128, 128, 128));
}

// The share graph standing on the drive: two large shares and a small one, in the graph's
// default colours.
void DrawShareBars(IconGrid& grid) {
    struct Bar {
        double x, top;
        QColor edge, light, dark;
    };
    const Bar bars[] = {
        {2, 0, QColor(128, 0, 0), QColor(255, 64, 64), QColor(208, 16, 16)},
        {6, 3, QColor(128, 0, 0), QColor(255, 64, 64), QColor(208, 16, 16)},
        {10, 6, QColor(0, 96, 0), QColor(32, 224, 32), QColor(0, 168, 0)},
    };
    for (const Bar& bar : bars) {
        const double base = kFront - 1.5;
        grid.Shape({grid.At(bar.x, bar.top), grid.At(bar.x + 3, bar.top), grid.At(bar.x + 3, base),
                    grid.At(bar.x, base)},
                   bar.edge,
                   Gradient(grid.At(bar.x, 0), grid.At(bar.x + 3, 0), bar.light, bar.dark));
    }
}

void DrawDriveFront(IconGrid& grid) {
    grid.Shape({grid.At(kLeft, kFront), grid.At(kRight, kFront), grid.At(kRight, kBottom),
                grid.At(kLeft, kBottom)},
               kEdge,
               Gradient(grid.At(0, kFront), grid.At(0, kBottom), QColor(236, 236, 236),
                        QColor(168, 168, 168)));
    // Its lamp.
    QPainter& painter = grid.Painter();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 208, 0));
    painter.drawRect(QRectF(grid.Pixel(8, 12.5), grid.Pixel(10.5, 13.5)));
}

}  // namespace

QPixmap ApplicationIconPixmap(int size) {
    if (size <= 0) {
        return {};
    }
    if (size == 16) {
        // Drawn by hand: at this size the painted one blurs.
        return QPixmap::fromImage(FromArt(appicon16_xpm));
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    IconGrid grid(painter, size);
    DrawDriveTopAndSide(grid);
    DrawShareBars(grid);
    DrawDriveFront(grid);
    painter.end();
    return QPixmap::fromImage(image);
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(ApplicationIconPixmap(size));
    }
    return icon;
}

}  // namespace tamrisk
