#pragma once

namespace tessaly {

// Gives unused memory back to the system (the 3-second trim timer). False
// when the system refused the request.
bool trimWorkingSet();

// Keeps every thread of the process, those it has and those it starts
// later, on the first processor it may use.
void bindToFirstProcessor();

}  // namespace tessaly
