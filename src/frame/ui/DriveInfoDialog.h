#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QShowEvent;

namespace tamrisk {

// The drive information dialog (template 138, icon 139): which drive, sectors per cluster, bytes
// per sector, free and total clusters, as the last successful drive selection read them. It never
// asks the drive itself.
class CDriveInfoDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CDriveInfoDialog(QWidget* parent = nullptr);

    std::string m_strDrive;  // the drive's name: its mount point (UTF-8)
    std::uint32_t m_dwSectorsPerCluster = 0;
    std::uint32_t m_dwBytesPerSector = 0;
    std::uint64_t m_dwFreeClusters = 0;
    std::uint64_t m_dwTotalClusters = 0;

    // Fills the controls from the members (called when the dialog is shown, or by tests). The
    // heading is the mount point, a space and "ﾄﾞﾗｲﾌﾞの情報"; a mount point too long for the
    // heading is elided in the middle there and shown whole in its tool tip.
    void OnInitDialog();

    // The static text with the template's number: 1016 the heading, 1012 to 1015 the four
    // figures; null for any other number. The dialog owns it.
    QLabel* Text(int id) const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* m_heading = nullptr;
    QLabel* m_lines[4] = {};  // 1012 .. 1015
};

}  // namespace tamrisk
