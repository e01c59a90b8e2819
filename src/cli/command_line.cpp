#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <array>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define TESSALY_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define TESSALY_ISATTY(fd) isatty(fd)
#endif

#include "cli/check_command.h"
#include "cli/cli_args.h"
#include "cli/cli_console.h"
#include "cli/collect_command.h"
#include "cli/copy_command.h"
#include "cli/demo_command.h"
#include "cli/english_words.h"
#include "cli/exit_codes.h"
#include "cli/interrupt.h"
#include "cli/item_command.h"
#include "cli/preflight.h"
#include "cli/version_text.h"
#include "copy/copy_options.h"
#include "copy/copy_run.h"
#include "copy/number_rule.h"
#include "settings/host_config.h"
#include "shared/package_format.h"
#include "shared/path_text.h"

namespace tessaly {

namespace {

const CLI::Validator kWholeNumber(
    [](const std::string& text) {
      const bool digits =
          !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
      return digits ? std::string() : "must be a whole number from 0, not '" + text + "'";
    },
    "WHOLE", "whole number");

// A whole number from `least` to `most`, said with its bounds, checked on
// the text before any conversion, so a number too large for the type is
// refused in the same words.
CLI::Validator wholeNumberIn(int least, int most) {
  const std::string range = std::to_string(least) + " to " + std::to_string(most);
  return CLI::Validator(
      [least, most, range](const std::string& text) {
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        const bool fits = error == std::errc() && end == text.data() + text.size() &&
                          value >= least && value <= most;
        return fits ? std::string() : "takes " + range + ", not '" + text + "'";
      },
      range);
}

// A path option or argument into `target`, a path or an optional one. The
// words are UTF-8 on every platform (commandLineWords), so they become paths
// through pathFromUtf8: a folder named 连衣裙 stays that on Windows, whatever
// the ANSI code page.
template <typename Target>
CLI::Option* addPathOption(CLI::App& command, const std::string& name, Target& target,
                           const std::string& help) {
  return command.add_option_function<std::string>(
      name, [&target](const std::string& text) { target = pathFromUtf8(text); }, help);
}

// The same with the path's current value shown as the default.
CLI::Option* addPathOptionWithDefault(CLI::App& command, const std::string& name,
                                      std::filesystem::path& target, const std::string& help) {
  return addPathOption(command, name, target, help)->default_str(utf8FromPath(target));
}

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

constexpr const char* kFormatHelp = "package layout: 4 (one header line) or 5 (three)";

// --format takes the number of a package format and stores the format in
// `format`, a PackageFormat or an optional one.
template <typename Target>
CLI::Option* addFormatOption(CLI::App& command, Target& format, const std::string& help) {
  std::vector<std::string> numbers;
  for (PackageFormat each : kPackageFormats) numbers.emplace_back(packageFormatText(each));
  return command
      .add_option_function<std::string>(
          "--format", [&format](const std::string& text) { format = *parsePackageFormat(text); },
          help)
      ->check(CLI::IsMember(numbers))
      ->type_name("4|5");
}

void declareCollect(CLI::App& app, CollectArgs& args, CommonArgs& common,
                    const std::filesystem::path& home, std::array<std::string, 3>& addresses) {
  CLI::App* collect = app.add_subcommand(
      "collect", "collect the item ids of an item, a category list or a whole shop into a list");
  CLI::Option_group* address =
      collect->add_option_group("address", "what to collect (exactly one)");
  address->add_option("--item", addresses[0], "the address of one item page")->type_name("URL");
  address->add_option("--list", addresses[1], "a category or search list of a shop")
      ->type_name("URL");
  address->add_option("--shop", addresses[2], "any page of a shop: every page of its items")
      ->type_name("URL");
  address->require_option(1);
  addPathOptionWithDefault(*collect, "-o,--out", args.listFile, "the list file to write")
      ->type_name("LIST.txt");
  collect->add_flag("--append", args.append, "keep the rows the list file holds already");
  addCommonOptions(*collect, common, home);
}

void declareCopy(CLI::App& app, CopyArgs& args, CommonArgs& common,
                 const std::filesystem::path& home) {
  CLI::App* copy = app.add_subcommand("copy", "copy items into an import package (CSV + pictures)");
  CLI::Option* inputs =
      copy->add_option("inputs", args.inputs, "list files, item ids or item addresses")
          ->type_name("LIST.txt|ID|URL");
  CLI::Option* out = addPathOption(*copy, "-o,--out", args.out,
                                   "the package to write; \".csv\" is added when missing, "
                                   "pictures go into the folder named after it")
                         ->type_name("PACKAGE.csv");
  addPathOption(*copy, "--retry-failed", args.retryFailed,
                "copy the failed items of this package again and replace their rows in it")
      ->type_name("PACKAGE.csv")
      ->excludes(inputs)
      ->excludes(out);
  CLI::Option* resume = copy->add_flag(
      "--resume", args.resume, "continue the unfinished run of the package (see its journal)");
  copy->add_flag("--restart", args.restart, "discard an unfinished run of the package, copy all")
      ->excludes(resume);
  // The defaults shown are the values a run takes when an option is not
  // given, read from where the run reads them.
  const CopyOptionValues defaults;
  const auto shown = [](const std::string& value) { return " [default: " + value + "]"; };
  addFormatOption(*copy, args.format,
                  kFormatHelp + shown(std::string(packageFormatText(defaults.packageFormat)) +
                                      ", or --options"));
  copy->add_option("--percent", args.percent,
                   "set every price to P percent of the original (above 0, at most " +
                       std::to_string(kMostPricePercent) + ")" + shown("off"))
      ->type_name("P");
  copy->add_option("--decimals", args.decimals,
                   "decimal places of adjusted prices (at most " + std::to_string(kPriceDecimals) +
                       ", rounded half up)" + shown(std::to_string(kPriceDecimals)))
      ->type_name("N");
  copy->add_option("--stock", args.stock,
                   "give every item this stock (whole number from 0 to " +
                       std::to_string(kMostStock) + ")" + shown("as listed"))
      ->type_name("N");
  copy->add_flag("--desc-pictures", args.descPictures,
                 "download the description's pictures too" + shown("off"));
  copy->add_flag("--taobao-only", args.taobaoOnly,
                 "download only pictures hosted by the marketplace" + shown("off"));
  copy->add_option("--failure-mode", args.failureMode,
                   "a description picture that fails: 1 keep it, 2 delete it, 3 retry then "
                   "delete" +
                       shown(std::to_string(static_cast<int>(defaults.pictureFailureMode))))
      ->check(CLI::IsMember({1, 2, 3}));
  copy->add_option("--replace", args.replacements,
                   "replace FROM by TO in titles and descriptions (up to three times)")
      ->type_name("FROM=TO")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  copy->add_option("--workers", args.workers,
                   "items copied at the same time (1 to " + std::to_string(CopyRun::kMostWorkers) +
                       ")" + shown(std::to_string(args.workers)))
      ->check(wholeNumberIn(1, CopyRun::kMostWorkers))
      ->type_name("N");
  addPathOption(*copy, "--options", args.optionsFile,
                "start from the settings of this options.ini [default: none]")
      ->type_name("FILE");
  addCommonOptions(*copy, common, home);
}

void declareItem(CLI::App& app, ItemArgs& args, CommonArgs& common,
                 const std::filesystem::path& home) {
  CLI::App* item =
      app.add_subcommand("item", "query one item through the gateway and print its record");
  item->add_option("id", args.itemId, "the item id")->required()->check(kWholeNumber);
  addFormatOption(*item, args.format, kFormatHelp)
      ->default_str(std::string(packageFormatText(args.format)));
  addCommonOptions(*item, common, home);
}

void declareDemo(CLI::App& app, DemoArgs& args, CommonArgs& common,
                 const std::filesystem::path& home) {
  CLI::App* demo = app.add_subcommand(
      "demo", "start a sandbox marketplace, collect its first shop and copy it into DIR/demo/");
  addPathOptionWithDefault(*demo, "--out", args.outFolder, "the folder that receives demo/")
      ->type_name("DIR");
  addFormatOption(*demo, args.format, kFormatHelp)
      ->default_str(std::string(packageFormatText(args.format)));
  addCommonOptions(*demo, common, home);
}

void declareCheck(CLI::App& app, CheckArgs& args, CommonArgs& common,
                  const std::filesystem::path& home) {
  CLI::App* check = app.add_subcommand(
      "check", "check a package as the listing tool will read it: layout, rows and pictures");
  addPathOption(*check, "package", args.package, "the package file")
      ->required()
      ->type_name("PACKAGE.csv");
  addCommonOptions(*check, common, home);
}

// The one address given to --item, --list or --shop, and its mode.
void takeCollectAddress(const std::array<std::string, 3>& addresses, CollectArgs& args) {
  constexpr CollectMode kModes[] = {CollectMode::SingleItem, CollectMode::List, CollectMode::Shop};
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (addresses[i].empty()) continue;
    args.mode = kModes[i];
    args.address = addresses[i];
  }
}

// The copy command's inputs and --out, which only --retry-failed does
// without; "" when the command is another or nothing is missing.
std::string missingCopyArgument(const CLI::App& app, const CopyArgs& args) {
  if (app.get_subcommands().front()->get_name() != "copy" || args.retryFailed) return {};
  if (args.inputs.empty()) return "inputs";
  if (args.out.empty()) return "--out";
  return {};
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

// A refused command line, said as "tessaly-cli copy: what is wrong" with
// the help to read.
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
  err << kProgram << command << ": " << problem << "\nSee '" << kProgram << " help" << command
      << "'.\n";
  return kExitUsage;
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
  CollectArgs collectArgs;
  std::array<std::string, 3> collectAddresses;
  CopyArgs copyArgs;
  ItemArgs itemArgs;
  DemoArgs demoArgs;
  CheckArgs checkArgs;
  declareCollect(app, collectArgs, common, defaultHome, collectAddresses);
  declareCopy(app, copyArgs, common, defaultHome);
  declareItem(app, itemArgs, common, defaultHome);
  declareDemo(app, demoArgs, common, defaultHome);
  declareCheck(app, checkArgs, common, defaultHome);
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
  if (const std::string missing = missingCopyArgument(app, copyArgs); !missing.empty()) {
    err << kProgram << " copy: missing " << missing << "\nSee '" << kProgram << " help copy'.\n";
    return kExitUsage;
  }

  ConsoleSettings settings;
  settings.quiet = common.quiet;
  settings.verbose = common.verbose;
  settings.color = !common.noColor && std::getenv("NO_COLOR") == nullptr;
  settings.interactive = isStandardError(err) && TESSALY_ISATTY(2);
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
  const std::string command = app.get_subcommands().front()->get_name();

  if (command == "check") return runCheckCommand(checkArgs, console);

  InterruptScope interrupt;
  if (command == "item") return runItemCommand(itemArgs, home, console, interrupt.flag());
  if (command == "collect") {
    takeCollectAddress(collectAddresses, collectArgs);
    return runCollectCommand(collectArgs, home, console, interrupt.flag());
  }
  if (command == "copy") return runCopyCommand(copyArgs, home, console, interrupt.flag());
  return runDemoCommand(demoArgs, console, interrupt.flag());
}

}  // namespace tessaly
