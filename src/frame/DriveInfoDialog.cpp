/*
 * Constructs the drive dialog under its Qt parent; a non-null parent deletes it.
 */
#include "frame/DriveInfoDialog.h"

namespace tamrisk {

CDriveInfoDialog::CDriveInfoDialog(QWidget* parent) : QDialog(parent) {}

void CDriveInfoDialog::OnInitDialog() {}

}  // namespace tamrisk
