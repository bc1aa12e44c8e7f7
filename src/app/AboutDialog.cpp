/*
 * Defines only the constructor, which passes the parent to QDialog.
 */
#include "app/AboutDialog.h"

namespace tamrisk {

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent) {}

}  // namespace tamrisk
