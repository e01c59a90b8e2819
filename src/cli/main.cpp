#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/collect_command.h"
#include "cli/command_line.h"
#include "cli/copy_command.h"
#include "cli/demo_command.h"
#include "cli/item_command.h"
#include "settings/host_config.h"

namespace {

struct CommandEntry {
  const char* name;
  tessaly::CliCommand run;
  const char* summary;
};

const CommandEntry kCommands[] = {
    {"collect", tessaly::runCollectCommand,
     "collect (--item | --list | --shop) ADDRESS [-o LIST.txt] [--append] [--home DIR]"},
    {"copy", tessaly::runCopyCommand,
     "copy LIST.txt|ITEM-ID|ITEM-ADDRESS... -o PACKAGE.csv [--format 4|5] [options]"},
    {"item", tessaly::runItemCommand, "item ID [--format 4|5] [--home DIR]"},
    {"demo", tessaly::runDemoCommand, "demo [--out DIR] [--format 4|5]"},
};

int usage(std::ostream& err) {
  err << "usage: tessaly-cli COMMAND ...\n";
  for (const CommandEntry& entry : kCommands) err << "  tessaly-cli " << entry.summary << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = tessaly::commandLineWords(argc, argv);
  if (args.empty()) return usage(std::cerr);
  const std::string name = args.front();
  if (name == "--help" || name == "-h" || name == "help") {
    usage(std::cout);
    return 0;
  }
  args.erase(args.begin());
  const std::filesystem::path programFile = tessaly::programFilePath(argv[0]);
  for (const CommandEntry& entry : kCommands) {
    if (name == entry.name) return entry.run(args, programFile, std::cout, std::cerr);
  }
  std::cerr << "tessaly-cli: unknown command '" << name << "'\n";
  return usage(std::cerr);
}
