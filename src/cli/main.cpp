#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/program_words.h"
#include "settings/host_config.h"

int main(int argc, char** argv) {
#ifdef SIGPIPE
  // A reader that closes early (`tessaly-cli copy ... | head`) must not end
  // the run before the package is written: writes to it just fail.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const std::vector<std::string> args = tessaly::commandLineWords(argc, argv);
  return tessaly::runCommandLine(args, tessaly::programFilePath(argv[0]), std::cout, std::cerr);
}
