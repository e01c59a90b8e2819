#pragma once

namespace tessaly {

// Gives unused memory back to the system (the 3-second trim timer).
void trimWorkingSet();

// Keeps every thread of the process on the first processor.
void bindToFirstProcessor();

}  // namespace tessaly
