// tamrisk-make-icons OUTDIR SIZE...: writes the application icon, drawn for each SIZE, as
// OUTDIR/SIZExSIZE/apps/tamrisk.png (the hicolor theme's layout). Run at build time; it needs no
// display (Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise).
// Exit status: 0 when every file was written, 1 when one could not be, 2 for a usage error.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "resources/ui/DriveImages.h"

namespace tamrisk {
namespace {

int Usage() {
    std::fprintf(stderr, "usage: tamrisk-make-icons OUTDIR SIZE...  (sizes 1 to 1024 pixels)\n");
    return 2;
}

int Run(int argc, char** argv) {
    if (argc < 3) {
        return Usage();
    }
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        long size = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || size < 1 || size > 1024) {
            std::fprintf(stderr, "tamrisk-make-icons: not a size: %s\n", argv[i]);
            return Usage();
        }
        sizes.push_back(static_cast<int>(size));
    }
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QGuiApplication app(argc, argv);

    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int size : sizes) {
        const QString folder = QString("%1x%1/apps").arg(size);
        if (!out.mkpath(folder)) {
            std::fprintf(stderr, "tamrisk-make-icons: cannot make %s\n",
                         qPrintable(out.filePath(folder)));
            return 1;
        }
        const QImage image = ApplicationIconPixmap(size).toImage();
        const QString path = out.filePath(folder + "/tamrisk.png");
        // A desktop scales an icon of the wrong size without a word: refuse to write one.
        if (image.width() != size || image.height() != size) {
            std::fprintf(stderr, "tamrisk-make-icons: the %d-pixel icon came out %d x %d\n", size,
                         image.width(), image.height());
            return 1;
        }
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "tamrisk-make-icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

}  // namespace
}  // namespace tamrisk

int main(int argc, char** argv) {
    return tamrisk::Run(argc, argv);
}
