/*
 * Returns the arguments after the program name, bytes as they are; an argc of zero gives an empty
 * list.
 */
#include "cli/program_words.h"

namespace tessaly {

std::vector<std::string> commandLineWords(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace tessaly
