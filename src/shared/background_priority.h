#pragma once

namespace tessaly {

// Lowers the calling thread's scheduling priority below the process's other
// threads. Copy workers and page readers call it first: the whole process is
// held to one processor, and five busy workers at the window thread's own
// priority would leave it too little time to paint and answer the user.
void runAtBackgroundPriority();

}  // namespace tessaly
