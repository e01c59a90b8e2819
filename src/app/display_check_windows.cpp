#include "app/display_check.h"

namespace tessaly {

// Windows always has its window system: none of this is asked.

bool hasDisplay(EnvironmentLookup /*lookup*/, std::span<char* const> /*arguments*/,
                XServerProbe /*askXServer*/) {
  return true;  // the window system is always there
}

bool xServerAnswers(const char* /*display*/) { return true; }

}  // namespace tessaly
