#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace tamrisk {

// The drive image strip, drawn in the classic 16 colours and compiled in: seven 16 x 16 images
// side by side, transparent where the artwork is magenta: 0 folder, 1 back to the upper level, 2
// removable, 3 fixed, 4 remote, 5 CD-ROM, 6 RAM disk (image n shows drive type n). The dots of
// the way up are drawn in `ink` (the list's text colour: black in a light palette).
QPixmap DriveImageStrip(const QColor& ink = Qt::black);
// One image of the strip; an index out of range gives the folder.
QPixmap DriveImage(int index);
// A folder that could not be read completely (the tree's image 7, kept beside the strip): the
// folder with a red exclamation mark.
QPixmap IncompleteFolderImage();
// A 32 x 32 hard disk drive, for the drive information dialog.
QPixmap HardDiskIcon();
// The application's icon, at the sizes a desktop asks for (16 to 256 pixels): a drive with a
// share bar graph standing on it.
QIcon ApplicationIcon();
// The application's icon as a square pixmap of `size` pixels, drawn for that size; null when
// `size` is not positive.
QPixmap ApplicationIconPixmap(int size);

}  // namespace tamrisk
