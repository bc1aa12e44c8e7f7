#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

namespace tamrisk {

// The drive information dialog (template 138, icon 139): which drive, sectors per cluster, bytes
// per sector, free and total clusters, as the last successful drive selection read them.
class CDriveInfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit CDriveInfoDialog(QWidget* parent = nullptr);

    std::string m_strDrive;  // the drive's name: its mount point
    std::uint32_t m_dwSectorsPerCluster = 0;
    std::uint32_t m_dwBytesPerSector = 0;
    std::uint64_t m_dwFreeClusters = 0;
    std::uint64_t m_dwTotalClusters = 0;

    // Fills the controls from the members (called when the dialog is shown, or by tests).
    void OnInitDialog();
    // ... the helper adds what the dialog needs
};

}  // namespace tamrisk
