#pragma once

namespace tessaly {

// Exit codes of tessaly-cli, the same for every command.
inline constexpr int kExitSucceeded = 0;
inline constexpr int kExitUsage = 1;        // bad arguments or a refused check before any request
inline constexpr int kExitSomeFailed = 2;   // copy: some items not copied; collect: nothing found
                                            // or result pages missed;
                                            // check: problems found; item: not read
inline constexpr int kExitNoPackage = 3;    // the package file could not be written
inline constexpr int kExitInterrupted = 4;  // stopped by Ctrl-C
inline constexpr int kExitUnreachable = 5;  // a host of the marketplace could not be reached

}  // namespace tessaly
