#pragma once

#include <filesystem>

namespace tessaly {

// What the platform tells about where a user's files go, for choosing the
// home folder (host_config.h).

// Whether this process may create files in `folder`.
bool mayWriteTo(const std::filesystem::path& folder);

// A variable of the environment as a path; empty when it is not set.
std::filesystem::path pathVariable(const char* name);

// The variables that name the user's data folder and the user's home folder.
const char* dataHomeVariable();
const char* userHomeVariable();

// The user's data folder below the user's home folder, where the variable
// that names it is not set.
std::filesystem::path userDataUnderHome();

}  // namespace tessaly
