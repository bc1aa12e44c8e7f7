/*
 * Gives help functions without effect: an empty path, and nothing opened.
 */
#include "app/Help.h"

namespace tamrisk {

QString HelpPagePath() { return {}; }

void OpenHelp(QWidget*, const HelpServices&) {}

}  // namespace tamrisk
