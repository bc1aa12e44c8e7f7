/*
 * Builds the page as a plain widget under its parent.
 */
#include "options/OptionPage1.h"

namespace tamrisk {

COptionPage1::COptionPage1(QWidget* parent) : QWidget(parent) {}

}  // namespace tamrisk
