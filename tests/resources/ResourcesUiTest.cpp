// The drawn images: the drive image strip, the hard disk icon and the application icon.

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QSet>
#include <climits>

#include "resources/ui/DriveImages.h"

namespace tamrisk {
namespace {

// Checks the pixels of the drawn images: their sizes, transparency and colours, and that they
// differ from one another. Pixmaps go through Argb first, so that reading and comparing work on
// one format, and OpaquePixels gives a rough measure of how much is drawn. The strip is the
// reference for the single drive images, which must equal its 16-pixel squares. The application
// icon is held to proportions instead, since it is drawn at many sizes.
constexpr int kImages = 7;

// QImage counts images of different formats as unequal, so both sides of a comparison must pass
// through here. ARGB32 also keeps the colour unmultiplied by alpha, as the palette check needs.
QImage Argb(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts full opacity only; a half-transparent edge pixel adds nothing.
int OpaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
        }
    }
    return count;
}

TEST(DriveImageStrip, IsSevenImagesOfSixteenPixelsWithTransparentCorners) {
    const QImage strip = Argb(DriveImageStrip());
    ASSERT_EQ(strip.size(), QSize(16 * kImages, 16));
    ASSERT_TRUE(strip.hasAlphaChannel());
    // The last column is 7 * 16 - 1 = 111.
    for (const QPoint corner : {QPoint(0, 0), QPoint(111, 0), QPoint(0, 15), QPoint(111, 15)}) {
        EXPECT_EQ(qAlpha(strip.pixel(corner)), 0) << corner.x() << "," << corner.y();
    }
    // No image of the strip touches its own top left corner.
    for (int i = 0; i < kImages; ++i) {
        // Image i starts at column 16 * i, so image 3 starts at 48.
        EXPECT_EQ(qAlpha(strip.pixel(16 * i, 0)), 0) << "image " << i;
    }
}

TEST(DriveImageStrip, EveryImageIsDrawnAndDiffersFromTheOthers) {
    QList<QImage> images;
    for (int i = 0; i < kImages; ++i) {
        const QImage image = Argb(DriveImage(i));
        ASSERT_EQ(image.size(), QSize(16, 16)) << "image " << i;
        // More than 40 of the 256 pixels must be drawn, which rules out an empty or nearly empty
        // image.
        EXPECT_GT(OpaquePixels(image), 40) << "image " << i;
        EXPECT_LT(OpaquePixels(image), 16 * 16) << "image " << i << " has no transparent pixel";
        // Compares with the earlier images only, so each pair is tested once: 21 pairs for seven
        // images.
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(image, images[j]) << "images " << j << " and " << i;
        }
        images.append(image);
    }
}

// The strip keeps to the classic 16 colours, with magenta turned into transparency.
TEST(DriveImageStrip, UsesOnlyTheSixteenColoursAndNoMagenta) {
    // Fifteen entries, since magenta, 255, 0, 255, is left out and fails the check if it is ever
    // drawn opaque.
    const QSet<QRgb> palette = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),     qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128),   qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),     qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    for (const QImage& image : {Argb(DriveImageStrip()), Argb(HardDiskIcon())}) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // A fully transparent pixel shows no colour, so whatever it holds does not count.
                if (qAlpha(pixel) == 0) {
                    continue;
                }
                // Neither image may hold partial transparency. Smoothed edges would fail here
                // before their blended colours are looked at.
                ASSERT_EQ(qAlpha(pixel), 255) << x << "," << y;
                // qRgb builds colours with full alpha, so the looked-up pixel must carry the same
                // top byte to match.
                ASSERT_TRUE(palette.contains(pixel | 0xff000000u))
                    << x << "," << y << " is " << std::hex << pixel;
            }
        }
    }
}

TEST(DriveImage, IsItsPartOfTheStripAndOutOfRangeGivesTheFolder) {
    const QImage strip = Argb(DriveImageStrip());
    for (int i = 0; i < kImages; ++i) {
        EXPECT_EQ(Argb(DriveImage(i)), strip.copy(16 * i, 0, 16, 16)) << "image " << i;
    }
    const QImage folder = strip.copy(0, 0, 16, 16);
    // Includes the nearest values outside 0 to 6 and the extremes of int, for which 16 * index
    // would overflow if it were computed before the range check.
    for (int index : {-1, 7, 8, 1000, INT_MIN, INT_MAX}) {
        EXPECT_EQ(Argb(DriveImage(index)), folder) << "index " << index;
    }
}

TEST(HardDiskIcon, IsThirtyTwoPixelsDrawnOnTransparency) {
    const QImage icon = Argb(HardDiskIcon());
    ASSERT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(31, 31)), 0);
    // More than 341 of the 1024 pixels must be opaque.
    EXPECT_GT(OpaquePixels(icon), 32 * 32 / 3);
}

TEST(ApplicationIcon, OffersTheDesktopSizes) {
    const QIcon icon = ApplicationIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
        // QIcon may return a smaller pixmap than asked for, so the exact size shows that the icon
        // really has it.
        EXPECT_EQ(icon.pixmap(QSize(size, size)).size(), QSize(size, size)) << size;
    }
}

TEST(ApplicationIconPixmap, IsDrawnAtEverySizeAskedFor) {
    for (int size : {1, 16, 20, 32, 48, 64, 100, 256}) {
        const QImage image = Argb(ApplicationIconPixmap(size));
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        // The drive and its bars cover a good part of the square and leave transparency around.
        const int opaque = OpaquePixels(image);
        // Below 16 only the size is checked, as a one-pixel image cannot meet the proportions. At
        // 16 the count must lie above 85 and below 230; at 100, above 3333 and below 9000.
        if (size >= 16) {
            EXPECT_GT(opaque, size * size / 3) << size;
            EXPECT_LT(opaque, size * size * 9 / 10) << size;
            EXPECT_EQ(qAlpha(image.pixel(size - 1, 0)), 0) << size;
        }
    }
    // Zero and negative sizes give a null pixmap, not an error.
    EXPECT_TRUE(ApplicationIconPixmap(0).isNull());
    EXPECT_TRUE(ApplicationIconPixmap(-16).isNull());
}

}  // namespace
}  // namespace tamrisk
