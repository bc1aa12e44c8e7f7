#pragma once

#include <QString>

namespace tamrisk {

// The settings variables' store: QSettings in the native format under organisation "KOVELT Soft",
// application "Tamrisk" (on Linux ~/.config/KOVELT Soft/Tamrisk.conf), groups "WinPos" and
// "Option", every value a 32-bit integer. A value that is missing, not a number or out of 32-bit
// range reads as its default; a damaged file keeps its good keys. A store that cannot be written
// (a read-only folder, a folder where the file should be) loses nothing in memory and stops
// nothing: Save says so by its result only.
void LoadSettings();
bool SaveSettings();

// Where the settings live (for messages and tests).
QString SettingsFilePath();

}  // namespace tamrisk
