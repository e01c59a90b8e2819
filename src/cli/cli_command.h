#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace CLI {
class App;
}  // namespace CLI

namespace tessaly {

class CliConsole;

// What a command runs with besides its own options.
struct CommandContext {
  std::filesystem::path home;  // the home folder, made ready
  CliConsole& console;
  const std::atomic<bool>& interrupt;  // set by Ctrl-C
};

// A command with its options declared: what it refuses in the parsed words
// beyond what the parser checks ("missing --out"; "" when nothing), and its
// run. Both read the values the options took.
struct DeclaredCommand {
  std::function<std::string()> refusal;
  std::function<int(const CommandContext&)> run;
};

// One row of tessaly-cli's command table (command_table.h).
struct CliCommand {
  std::string name;
  std::string description;  // one line, listed by `help`
  // Declares the command's own options on `command`, its part of the
  // command line, into values that live as long as the returned command.
  std::function<DeclaredCommand(CLI::App& command)> declare;
  // Whether Ctrl-C only raises the context's flag, for the command to stop
  // its work and keep what it has whole; otherwise it ends the program.
  bool stoppable = true;
};

// The row of a command whose options fill a `Values`: `declare` binds them,
// `refusal` (when given) and `run` read them.
template <typename Values>
CliCommand commandRow(std::string name, std::string description,
                      void (*declare)(CLI::App&, Values&),
                      int (*run)(const Values&, const CommandContext&),
                      std::string (*refusal)(const Values&) = nullptr) {
  CliCommand row{std::move(name), std::move(description), {}};
  row.declare = [declare, run, refusal](CLI::App& command) {
    auto values = std::make_shared<Values>();
    declare(command, *values);
    DeclaredCommand declared;
    declared.run = [values, run](const CommandContext& context) { return run(*values, context); };
    if (refusal != nullptr) declared.refusal = [values, refusal] { return refusal(*values); };
    return declared;
  };
  return row;
}

}  // namespace tessaly
