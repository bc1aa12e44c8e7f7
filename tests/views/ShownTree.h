#pragma once

#include <QApplication>
#include <QPixmap>
#include <QSize>
#include <memory>

#include "document/TamriskDoc.h"
#include "resources/ui/DriveImages.h"
#include "views/ui/TamriskView.h"

namespace tamrisk::testing {

// A folder tree on screen showing `doc`'s result, as the frame shows it after a scan.
struct ShownTree {
    explicit ShownTree(CTamriskDoc& doc, QSize size = QSize(300, 400)) : images(DriveImageStrip()) {
        view = std::make_unique<CTamriskView>(&doc, &images);
        view->resize(size);
        view->show();
        view->ShowResult();
        QApplication::processEvents();
    }
    QPixmap images;
    std::unique_ptr<CTamriskView> view;
};

}  // namespace tamrisk::testing
