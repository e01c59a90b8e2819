/*
 * Drops the calling thread one step below normal priority on Windows.
 */
#include <windows.h>

#include "shared/background_priority.h"

namespace tessaly {

void runAtBackgroundPriority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace tessaly
