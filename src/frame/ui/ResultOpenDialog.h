#pragma once

#include <QFileDialog>
#include <cstdint>
#include <string>

class QLabel;
class QSpinBox;

namespace tamrisk {

// The cluster size that rounds an ncdu export which names none (another program's); the report
// tool's --cluster has the same default.
inline constexpr std::uint32_t kDefaultExportCluster = 4096;

// The dialog that chooses a result file to open or to compare with: Tamrisk's saved scan or an
// ncdu export (plain, gzip or zstd), and below the file list the cluster size for an export that
// names none, its default said beside it. Qt's own dialog, so that the field can be placed in it.
class CResultOpenDialog : public QFileDialog {
    Q_OBJECT
  public:
    CResultOpenDialog(QWidget* parent, const QString& title);

    QSpinBox* ClusterField() const { return m_cluster; }
    QLabel* ClusterNote() const { return m_note; }
    // The cluster size the field holds (0: exact sizes).
    std::uint32_t ClusterBytes() const;
    // The chosen file as its bytes; empty when none.
    std::string ChosenPath() const;

  private:
    QSpinBox* m_cluster = nullptr;
    QLabel* m_note = nullptr;
};

}  // namespace tamrisk
