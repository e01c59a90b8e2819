#pragma once

#include "copy/copy_options.h"
#include "settings/settings_file.h"

namespace tessaly {

// Copies what the options page holds into copy option values; the two
// numbers change the values only when they hold a valid choice (a failure
// mode 1..3, a format 4 or 5). The save path is left as it is.
void applySettingsControls(const SettingsControls& controls, const SettingsNumbers& numbers,
                           CopyOptionValues& values);

// Whether the options page can be saved as it stands: the number rule's
// answer for its ticked options (checkCopyOptions, the save path aside), so
// a saved page never holds values a run would refuse.
Result<void> checkSettingsControls(const SettingsControls& controls);

}  // namespace tessaly
