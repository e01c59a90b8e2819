#include <windows.h>

#include "shared/process_resources.h"

namespace tessaly {

bool trimWorkingSet() {
  return SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1),
                                  static_cast<SIZE_T>(-1)) != 0;
}

void bindToFirstProcessor() {
  // The lowest processor this process may use (processor 0 may be withheld);
  // Windows narrows every thread of the process to it.
  DWORD_PTR allowed = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &allowed, &system) || allowed == 0) return;
  SetProcessAffinityMask(GetCurrentProcess(), allowed & (~allowed + 1));
}

}  // namespace tessaly
