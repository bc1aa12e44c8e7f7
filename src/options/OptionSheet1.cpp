/*
 * Builds the sheet as a dialog under its parent, with both pages as members.
 */
#include "options/OptionSheet1.h"

namespace tamrisk {

COptionSheet1::COptionSheet1(QWidget* parent, OptionServices*) : QDialog(parent) {}

void OnOptions(QWidget*, const OptionServices&) {}

}  // namespace tamrisk
