#pragma once

#include "copy/copy_options.h"
#include "settings/settings_file.h"

namespace tessaly {

// Copies what the options page holds into copy option values; the two
// numbers change the values only when they hold a valid choice (a failure
// mode 1..3, a format 4 or 5). The save path is left as it is.
void applySettingsControls(const SettingsControls& controls, const SettingsNumbers& numbers,
                           CopyOptionValues& values);

// Why the options page cannot be saved as it stands, GBK, or "": the number
// rule's answer for its ticked options (copyOptionProblem, the save path
// aside), so a saved page never holds values a run would refuse.
std::string settingsControlsProblem(const SettingsControls& controls);

}  // namespace tessaly
