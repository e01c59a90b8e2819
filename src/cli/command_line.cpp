#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_console.h"
#include "cli/cli_options.h"
#include "cli/command_table.h"
#include "cli/english_words.h"
#include "cli/exit_codes.h"
#include "cli/interrupt.h"
#include "cli/preflight.h"
#include "cli/terminal_device.h"
#include "cli/version_text.h"
#include "settings/host_config.h"
#include "shared/path_text.h"

namespace tessaly {

namespace {

// The options every command takes, as typed.
struct CommonArgs {
  std::optional<std::filesystem::path> home;
  bool quiet = false;
  bool verbose = false;
  bool noColor = false;
  std::filesystem::path logFile;  // empty: no log file
};

// The shared options, declared on the program and on every command, so
// they may stand before or after the command's name. `home` is the folder
// used when --home is not given, shown as the default.
void addCommonOptions(CLI::App& command, CommonArgs& common, const std::filesystem::path& home) {
  addPathOption(command, "--home", common.home,
                "folder holding options/hosts.ini and options/app3.xml [default: " +
                    utf8FromPath(home) + ", from $TESSALY_HOME when set]")
      ->type_name("DIR");
  command.add_flag("-q,--quiet", common.quiet, "print only errors and the summary");
  command.add_flag("-v,--verbose", common.verbose, "print the operation log on the terminal too");
  addPathOption(command, "--log", common.logFile, "write the operation log (GBK) to FILE")
      ->type_name("FILE");
  command.add_flag("--no-color", common.noColor, "never colour the output");
}

bool isStandardError(const std::ostream& err) { return &err == &std::cerr; }

constexpr const char* kProgram = "tessaly-cli";

std::vector<std::string> commandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
  return names;
}

const CLI::App* findCommand(const CLI::App& app, const std::string& name) {
  for (const CLI::App* command : app.get_subcommands({}))
    if (command->get_name() == name) return command;
  return nullptr;
}

// Where the command the words chose stands in `table`.
std::size_t chosenRow(const CLI::App& app, const std::vector<CliCommand>& table) {
  const std::string& name = app.get_subcommands().front()->get_name();
  return static_cast<std::size_t>(std::ranges::find(table, name, &CliCommand::name) -
                                  table.begin());
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

// Where the command's name stands among `args`: the first word that is
// neither a shared option nor the value of one; args.size() when none is.
std::size_t commandWordAt(const CLI::App& app, const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (!word.starts_with("-")) return i;
    const CLI::Option* option = app.get_option_no_throw(word);
    if (option != nullptr && option->get_items_expected_min() > 0) ++i;  // its value
  }
  return args.size();
}

int unknownCommand(const CLI::App& app, const std::string& word, std::ostream& err) {
  const std::vector<std::string> names = commandNames(app);
  err << kProgram << ": '" << word << "' is not a command";
  if (const std::string closest = closestWord(word, names); !closest.empty()) {
    err << "; did you mean '" << closest << "'?\n";
  } else {
    err << "; the commands are " << joined(names) << ".\n";
  }
  err << "See '" << kProgram << " help'.\n";
  return kExitUsage;
}

// `help` and `help COMMAND`.
int showHelp(const CLI::App& app, const std::vector<std::string>& topics, std::ostream& out,
             std::ostream& err) {
  if (topics.empty()) {
    out << app.help();
    return kExitSucceeded;
  }
  const CLI::App* command = findCommand(app, topics.front());
  if (command == nullptr) return unknownCommand(app, topics.front(), err);
  out << command->help(kProgram);
  return kExitSucceeded;
}

// Words the command line did not take: unknown options named as such.
std::string unexpectedWordsText(const std::vector<std::string>& words) {
  std::vector<std::string> options;
  std::vector<std::string> others;
  for (const std::string& word : words)
    (word.starts_with("-") ? options : others).push_back("'" + word + "'");
  std::string text;
  if (!options.empty()) text = (options.size() == 1 ? "unknown option " : "unknown options ");
  text += joined(options);
  if (!others.empty()) {
    if (!text.empty()) text += "; ";
    text +=
        (others.size() == 1 ? "unexpected argument " : "unexpected arguments ") + joined(others);
  }
  return text;
}

// A refusal said as "tessaly-cli copy: what is wrong" with the help to
// read; `command` is " copy" or empty.
int refuseUsage(const std::string& command, const std::string& problem, std::ostream& err) {
  err << kProgram << command << ": " << problem << "\nSee '" << kProgram << " help" << command
      << "'.\n";
  return kExitUsage;
}

// A command line the parser refused.
int refuseCommandLine(CLI::App& app, const CLI::ParseError& error, std::ostream& err) {
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  const std::string command = chosen.empty() ? "" : " " + chosen.front()->get_name();
  std::string problem = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    problem = unexpectedWordsText(app.remaining(true));
  } else if (chosen.empty() && dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    problem = "no command given; the commands are " + joined(commandNames(app));
  } else if (constexpr std::string_view kRequired = " is required"; problem.ends_with(kRequired)) {
    // CLI11's "--out is required"; its sentences about groups stay.
    const std::string name = problem.substr(0, problem.size() - kRequired.size());
    if (name.find(' ') == std::string::npos) problem = "missing " + name;
  }
  return refuseUsage(command, problem, err);
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, const std::filesystem::path& programFile,
                   std::ostream& out, std::ostream& err) {
  CLI::App app("Copies the listed items of marketplace shops into import packages.", kProgram);
  // Options start with "-" on every platform: with Windows-style options a
  // rooted path such as /data/list.txt would be taken for an option.
  // Commands inherit this when they are added, so it comes first.
  app.allow_windows_style_options(false);
  app.set_version_flag("-V,--version", versionText(kProgram));
  app.require_subcommand(1);
  app.get_formatter()->column_width(30);
  app.footer(
      "The shared options (--home, --quiet, --verbose, --log, --no-color) go before or "
      "after the command.\n'tessaly-cli help COMMAND' shows a command's options.");

  const std::filesystem::path defaultHome = tessalyHome(programFile);
  CommonArgs common;
  const std::vector<CliCommand>& table = commandTable();
  std::vector<DeclaredCommand> declared;
  for (const CliCommand& row : table) {
    CLI::App* command = app.add_subcommand(row.name, row.description);
    declared.push_back(row.declare(*command));
    addCommonOptions(*command, common, defaultHome);
  }
  addCommonOptions(app, common, defaultHome);

  if (const std::size_t at = commandWordAt(app, args); at < args.size()) {
    if (args[at] == "help") {
      return showHelp(app, std::vector<std::string>(args.begin() + at + 1, args.end()), out, err);
    }
    if (findCommand(app, args[at]) == nullptr) return unknownCommand(app, args[at], err);
  }
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) {
      app.exit(e, out, err);  // --help or --version
      return kExitSucceeded;
    }
    return refuseCommandLine(app, e, err);
  }
  if (common.quiet && common.verbose) {
    err << kProgram << ": --quiet and --verbose exclude each other\n";
    return kExitUsage;
  }
  const std::size_t chosen = chosenRow(app, table);
  const CliCommand& row = table[chosen];
  const DeclaredCommand& command = declared[chosen];
  if (const std::string refusal = command.refusal ? command.refusal() : std::string();
      !refusal.empty()) {
    return refuseUsage(" " + row.name, refusal, err);
  }

  ConsoleSettings settings;
  settings.quiet = common.quiet;
  settings.verbose = common.verbose;
  settings.color = !common.noColor && std::getenv("NO_COLOR") == nullptr;
  settings.interactive = isStandardError(err) && standardErrorIsTerminal();
  CliConsole console(out, err, settings);
  if (!common.logFile.empty()) {
    std::string problem = outputFileProblem(common.logFile);
    if (problem.empty()) console.openLogFile(common.logFile, problem);
    if (!problem.empty()) {
      console.error(std::string(kProgram) + ": " + problem);
      return kExitUsage;
    }
  }
  const std::filesystem::path home = common.home ? *common.home : preparedTessalyHome(programFile);
  if (!row.stoppable) {
    const std::atomic<bool> never{false};
    return command.run({home, console, never});
  }
  InterruptScope interrupt;
  return command.run({home, console, interrupt.flag()});
}

}  // namespace tessaly
