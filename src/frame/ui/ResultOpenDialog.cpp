/*
 * Extends Qt's own file dialog, set to pick one existing file, with a number field, its label and
 * a note. The constructor does all the building. Once the dialog has run, the caller takes the
 * path from ChosenPath and the number from ClusterBytes, which read the widgets afresh at each
 * call.
 */
#include "frame/ui/ResultOpenDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include "resources/Resources.h"
#include "resources/ui/UiText.h"

namespace tamrisk {

CResultOpenDialog::CResultOpenDialog(QWidget* parent, const QString& title)
    : QFileDialog(parent, title) {
    setObjectName("resultOpenDialog");
    // The platform's dialog has no room for a field of ours.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilters({UiText(kStrResultFilesFilter), UiText(kStrAllFilesFilter)});

    m_cluster = new QSpinBox(this);
    m_cluster->setObjectName("clusterField");
    // The top, 1073741824, fits the spin box's int, and with no negative values the cast in
    // ClusterBytes loses nothing.
    m_cluster->setRange(0, 1 << 30);
    // Only the arrows move by 512, as from 4096 to 4608; a typed number need not be a multiple.
    m_cluster->setSingleStep(512);
    m_cluster->setValue(static_cast<int>(kDefaultExportCluster));
    m_cluster->setSuffix(UiText(kStrBytesSuffix));
    auto* label = new QLabel(UiText(kStrClusterField), this);
    label->setBuddy(m_cluster);
    m_note = new QLabel(UiText(kStrClusterNote).arg(kDefaultExportCluster), this);
    m_note->setObjectName("clusterNote");
    m_note->setWordWrap(true);
    // Below the file type row, where Qt's own dialog lays its fields in a grid.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        // Taken before anything is added, since each new row raises rowCount.
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(m_cluster, row, 1);
        grid->addWidget(m_note, row + 1, 0, 1, grid->columnCount());
    }
}

std::uint32_t CResultOpenDialog::ClusterBytes() const {
    return static_cast<std::uint32_t>(m_cluster->value());
}

std::string CResultOpenDialog::ChosenPath() const {
    const QStringList files = selectedFiles();
    // The name goes back to the file system's own encoding, as file calls need it.
    return files.isEmpty() ? std::string() : QFile::encodeName(files.front()).toStdString();
}

}  // namespace tamrisk
