/*
 * Builds the command table once, on first use; runCommandLine adds the commands in this order,
 * which is the order help lists them.
 */
#include "cli/command_table.h"

#include "cli/check_command.h"
#include "cli/collect_command.h"
#include "cli/copy_command.h"
#include "cli/demo_command.h"
#include "cli/item_command.h"

namespace tessaly {

const std::vector<CliCommand>& commandTable() {
  static const std::vector<CliCommand> table = {
      collectCommand(), copyCommand(), itemCommand(), demoCommand(), checkCommand(),
  };
  return table;
}

}  // namespace tessaly
