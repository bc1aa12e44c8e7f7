#include "options/OptionPage2.h"

namespace tamrisk {

COptionPage2::COptionPage2(QWidget* parent) : QWidget(parent) {}

}  // namespace tamrisk
