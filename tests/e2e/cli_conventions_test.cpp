/*
 * Drives tessaly-cli through CliFixture to check its command-line conventions. These cover
 * misspelt or missing commands with suggestions, help, unknown options and arguments, missing
 * inputs, and shared options placed before or after the command. They also cover the default home
 * folder named in help, which refusal the item command reports, and that refused runs leave no new
 * folder behind. Table-driven cases give the arguments, the expected exit code and text that must
 * appear. Plain tests check count wording and how the progress line fits the terminal width.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_console.h"
#include "cli/english_words.h"
#include "cli/exit_codes.h"
#include "e2e/cli_fixture.h"
#include "settings/host_config.h"
#include "support/case_name.h"

// The command line's manners, as people know them from git and its kind:
// commands named and suggested, help for each, shared options anywhere,
// one exit code for one kind of failure, and no trail left by a refusal.

namespace tessaly {
namespace {

// ---- commands and help ---------------------------------------------------------------

struct WordsCase {
  // Also the case's test name, through CaseName.
  std::string label;
  std::vector<std::string> args;
  // The exit code cli() must return.
  int code;
  std::string out;  // found on standard output ("" for nothing to look for)
  std::string err;  // found on standard error (likewise)
};

class CliWordsTest : public CliFixture, public ::testing::WithParamInterface<WordsCase> {};

TEST_P(CliWordsTest, AnswersWithTheCodeAndTheWords) {
  const WordsCase& c = GetParam();
  // Both streams are printed on failure to show what the program said.
  EXPECT_EQ(cli(c.args), c.code) << m_out.str() << m_err.str();
  // find("") returns 0, so an empty expected text always passes. This is how a case says that a
  // stream is not checked.
  EXPECT_NE(m_out.str().find(c.out), std::string::npos) << m_out.str();
  EXPECT_NE(m_err.str().find(c.err), std::string::npos) << m_err.str();
  // Usage errors and help must not make any request through the fixture.
  EXPECT_EQ(requests(), 0u);
}

// The cases cover several kinds of misspelling. "colect" is one letter short of collect, "cpoy"
// swaps two letters, and "chek" follows a shared option. "upload" is near no command, so the whole
// command list is given instead. The other cases cover usage faults: help, unknown options,
// missing or extra arguments, and --quiet with --verbose split across the command.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliWordsTest,
    ::testing::Values(
        WordsCase{"misspelt_command",
                  {"colect", "--shop", "x"},
                  kExitUsage,
                  "",
                  "tessaly-cli: 'colect' is not a command; did you mean 'collect'?\n"
                  "See 'tessaly-cli help'.\n"},
        WordsCase{"swapped_letters", {"cpoy"}, kExitUsage, "", "did you mean 'copy'?"},
        WordsCase{"after_a_shared_option",
                  {"--home", "/tmp", "chek", "a.csv"},
                  kExitUsage,
                  "",
                  "'chek' is not a command; did you mean 'check'?"},
        WordsCase{"nothing_near",
                  {"upload"},
                  kExitUsage,
                  "",
                  "'upload' is not a command; the commands are collect, copy, item, demo, check."},
        WordsCase{"no_command", {}, kExitUsage, "", "no command given; the commands are"},
        WordsCase{"help",
                  {"help"},
                  kExitSucceeded,
                  "'tessaly-cli help COMMAND' shows a command's options",
                  ""},
        WordsCase{"help_of_a_command", {"help", "copy"}, kExitSucceeded, "tessaly-cli copy", ""},
        WordsCase{"help_names_the_options", {"help", "copy"}, kExitSucceeded, "--percent", ""},
        WordsCase{"help_of_a_misspelt_command",
                  {"help", "itme"},
                  kExitUsage,
                  "",
                  "'itme' is not a command; did you mean 'item'?"},
        WordsCase{"unknown_option_named",
                  {"check", "a.csv", "--fast"},
                  kExitUsage,
                  "",
                  "tessaly-cli check: unknown option '--fast'\nSee 'tessaly-cli help check'."},
        WordsCase{"missing_argument",
                  {"--quiet", "copy", "-o", "a.csv"},
                  kExitUsage,
                  "",
                  "tessaly-cli copy: missing inputs\nSee 'tessaly-cli help copy'."},
        WordsCase{"unexpected_argument",
                  {"item", "1", "2"},
                  kExitUsage,
                  "",
                  "tessaly-cli item: unexpected argument '2'"},
        WordsCase{"quiet_and_verbose_on_both_sides",
                  {"--quiet", "check", "a.csv", "--verbose"},
                  kExitUsage,
                  "",
                  "--quiet and --verbose exclude each other"}),
    testing_support::CaseName());

// A missing input file is a wrong command line for every command.
struct MissingInputCase {
  std::string label;
  // Only the first {DIR} in each argument is replaced, so each argument holds at most one.
  std::vector<std::string> args;  // {DIR} is the test's folder
  std::string says;
};

class CliMissingInputTest : public CliFixture,
                            public ::testing::WithParamInterface<MissingInputCase> {};

TEST_P(CliMissingInputTest, ExitsOne) {
  std::vector<std::string> args = GetParam().args;
  // The five characters of "{DIR}" are replaced by the test's folder.
  for (std::string& arg : args) {
    if (const auto at = arg.find("{DIR}"); at != std::string::npos)
      arg.replace(at, 5, m_folder.string());
  }
  // --home goes at the end, after the command's own arguments, so every case also tests a trailing
  // shared option.
  args.insert(args.end(), {"--home", s_home.string()});
  // Every case expects kExitUsage: a missing or wrong input counts as a wrong command line.
  EXPECT_EQ(cli(args), kExitUsage) << m_err.str();
  EXPECT_NE(m_err.str().find(GetParam().says), std::string::npos) << m_err.str();
  EXPECT_EQ(requests(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, CliMissingInputTest,
    ::testing::Values(
        MissingInputCase{"check", {"check", "{DIR}/nosuch.csv"}, "nosuch.csv' does not exist"},
        MissingInputCase{"check_of_a_folder", {"check", "{DIR}"}, "is not a file"},
        MissingInputCase{
            "copy", {"copy", "{DIR}/nosuch.txt", "-o", "{DIR}/a.csv"}, "no such list file"},
        // Windows-style options are off: a rooted path stays a path.
        MissingInputCase{"rooted_path",
                         {"copy", "/data/tessaly-no-such/list.txt", "-o", "{DIR}/a.csv"},
                         "'/data/tessaly-no-such/list.txt': no such list file"},
        MissingInputCase{"copy_options",
                         {"copy", "1", "-o", "{DIR}/a.csv", "--options", "{DIR}/nosuch.ini"},
                         "does not exist"}),
    testing_support::CaseName());

// ---- shared options ------------------------------------------------------------------

class CliSharedOptionTest : public CliFixture, public ::testing::WithParamInterface<std::string> {};

// The three parameters place --home and --quiet before the command, after it, or split: --quiet
// before and --home after.
TEST_P(CliSharedOptionTest, QuietCountsBeforeOrAfterTheCommand) {
  const std::string package = (m_folder / "out.csv").string();
  std::vector<std::string> args = {"copy", itemId(3, 0), "-o", package};
  const std::vector<std::string> shared = {"--home", s_home.string(), "--quiet"};
  if (GetParam() == "before") {
    args.insert(args.begin(), shared.begin(), shared.end());
  } else if (GetParam() == "after") {
    args.insert(args.end(), shared.begin(), shared.end());
  } else {  // one on each side
    args.insert(args.begin(), "--quiet");
    args.insert(args.end(), {"--home", s_home.string()});
  }
  EXPECT_EQ(cli(args), kExitSucceeded) << m_err.str();
  // With --quiet, err must be empty even though a copy ran.
  EXPECT_EQ(m_err.str(), "");  // quiet: no notes, no progress
  // One item takes the singular noun: "1 of 1 item".
  EXPECT_NE(m_out.str().find("copied 1 of 1 item, 0 failed"), std::string::npos) << m_out.str();
}

INSTANTIATE_TEST_SUITE_P(Places, CliSharedOptionTest,
                         ::testing::Values("before", "after", "both_sides"));

#ifndef _WIN32
// The installed program keeps its options in the user's data folder, and
// its help says that folder, not "the program's folder".
TEST_F(CliFixture, HelpNamesTheHomeFolderTheInstalledProgramUses) {
  // TESSALY_HOME is cleared so that the default home comes from XDG_DATA_HOME. The path
  // /usr/bin/tessaly-cli makes the program look installed.
  const ScopedVariable noHome("TESSALY_HOME", nullptr);
  const std::string data = (m_folder / "data").string();
  const ScopedVariable dataHome("XDG_DATA_HOME", data.c_str());
  // runCommandLine is called directly rather than through cli(), so the output stream is emptied
  // first.
  m_out.str("");
  ASSERT_EQ(runCommandLine({"help", "copy"}, "/usr/bin/tessaly-cli", m_out, m_err), kExitSucceeded);
  EXPECT_NE(m_out.str().find("[default: " + data + "/tessaly, from $TESSALY_HOME when set]"),
            std::string::npos)
      << m_out.str();
  EXPECT_EQ(m_out.str().find("program's folder"), std::string::npos);
}
#endif

// ---- item: which refusal ---------------------------------------------------------------

TEST_F(CliFixture, ItemTellsRefusedCredentialSetsFromNoSuchItem) {
  // A second home copies the shared host settings. Its options/app3.xml pairs the sandbox's first
  // appKey with a wrong secret, so the gateway answers with "Invalid signature".
  const std::filesystem::path home = m_folder / "home";
  ASSERT_TRUE(saveHostConfig(home, loadHostConfig(s_home)));
  writeFile(home / "options" / "app3.xml", "<apps><app appkey=\"" +
                                               s_server->credentials().front().appKey +
                                               "\" appsecret=\"wrong\"/></apps>");
  // A refusal of the credentials must be reported as such, with the gateway's text, and never as a
  // missing item. Nothing goes to out.
  EXPECT_EQ(cli({"item", itemId(1, 0), "--home", home.string()}), kExitSomeFailed);
  EXPECT_NE(m_err.str().find("the gateway refused every credential set"), std::string::npos)
      << m_err.str();
  EXPECT_NE(m_err.str().find("Invalid signature"), std::string::npos);
  EXPECT_EQ(m_err.str().find("no such item"), std::string::npos);
  EXPECT_EQ(m_out.str(), "");

  // The reverse case: with good credentials, an unknown id must be reported as no such item, not
  // as a refused credential set.
  EXPECT_EQ(cli({"item", "999999999", "--home", s_home.string()}), kExitSomeFailed);
  EXPECT_NE(m_err.str().find("no such item: 999999999"), std::string::npos) << m_err.str();
  EXPECT_EQ(m_err.str().find("refused every credential set"), std::string::npos);
}

// ---- no trail behind a refusal -------------------------------------------------------

struct TrailCase {
  std::string label;
  std::vector<std::string> args;  // {DIR}, {ITEM}, {HOME} and {DOWN} are filled in
  int code;
  std::string folder;  // under the test's folder; must not be left behind
  std::string says;    // on standard error
};

class CliTrailTest : public CliFixture, public ::testing::WithParamInterface<TrailCase> {};

TEST_P(CliTrailTest, LeavesNoEmptyFolder) {
  // A home whose gateway and maker listen nowhere.
  const std::filesystem::path down = m_folder / "down";
  HostConfig hosts = loadHostConfig(s_home);
  hosts.gateway = "127.0.0.1:1";
  hosts.maker = "127.0.0.1:1";
  ASSERT_TRUE(saveHostConfig(down, hosts));
  // The one line's id is not digits, so the list is refused as a whole.
  writeFile(m_folder / "bad.txt", "A||not-an-id||1||http://a\r\n");
  std::vector<std::string> args = GetParam().args;
  // Each placeholder is replaced at its first occurrence in each argument. For example,
  // "{DIR}/s4/a/p.csv" becomes the test folder followed by /s4/a/p.csv.
  const std::pair<std::string, std::string> fills[] = {{"{DIR}", m_folder.string()},
                                                       {"{ITEM}", itemId(1, 0)},
                                                       {"{HOME}", s_home.string()},
                                                       {"{DOWN}", down.string()}};
  for (std::string& arg : args) {
    for (const auto& [mark, value] : fills) {
      if (const auto at = arg.find(mark); at != std::string::npos)
        arg.replace(at, mark.size(), value);
    }
  }
  EXPECT_EQ(cli(args), GetParam().code) << m_err.str();
  // The case's top folder, such as "s4" for the output {DIR}/s4/a/p.csv, must not exist after the
  // refusal. This holds even though the run needed it for its output.
  EXPECT_FALSE(std::filesystem::exists(m_folder / GetParam().folder));
  EXPECT_NE(m_err.str().find(GetParam().says), std::string::npos) << m_err.str();
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, CliTrailTest,
    ::testing::Values(TrailCase{"unreachable",
                                {"copy", "{ITEM}", "-o", "{DIR}/s4/a/p.csv", "--home", "{DOWN}"},
                                kExitUnreachable,
                                "s4",
                                "cannot reach 127.0.0.1:1"},
                      TrailCase{"nothing_read",
                                {"copy", "999999999", "-o", "{DIR}/none.csv", "--home", "{HOME}"},
                                kExitNoPackage,
                                "none",
                                "none.csv (no item was read)"},
                      TrailCase{
                          "refused_list",
                          {"copy", "{DIR}/bad.txt", "-o", "{DIR}/new/p.csv", "--home", "{HOME}"},
                          kExitUsage,
                          "new",
                          "holds 1 line that is not an item (item ids are digits); mend or remove "
                          "it:"},
                      TrailCase{"collect_unreachable",
                                {"collect", "--shop", "http://127.0.0.1:1/index.htm", "-o",
                                 "{DIR}/c/l.txt", "--home", "{DOWN}"},
                                kExitUnreachable,
                                "c",
                                "cannot reach 127.0.0.1:1"}),
    testing_support::CaseName());

// ---- words and width -----------------------------------------------------------------

TEST(EnglishWordsTest, CountsTakeTheNounInTheRightNumber) {
  // Without a plural given, "s" is added to the noun. An explicit plural covers irregular nouns
  // such as property.
  EXPECT_EQ(countOf(0, "item"), "0 items");
  EXPECT_EQ(countOf(1, "item"), "1 item");
  EXPECT_EQ(countOf(2, "row"), "2 rows");
  EXPECT_EQ(countOf(1, "property", "properties"), "1 property");
  EXPECT_EQ(countOf(3, "property", "properties"), "3 properties");
}

TEST(ProgressLineTest, FitsTheTerminalWithoutWrapping) {
  ProgressMeter meter;
  const auto t0 = ProgressMeter::Clock::time_point{} + std::chrono::hours(1);
  meter.update({0, 100, 0, "item", {}}, t0);
  meter.update({20, 100, 3, "item", {}}, t0 + std::chrono::seconds(2));
  // The figures are 46 characters long. They come from 20 of 100 items done, 3 failed, 20 items in
  // 2 s giving 10.0 items/s, and the 80 left taking 8 s.
  const std::string figures = "20/100 items, 3 failed, 10.0 items/s, 8 s left";
  ASSERT_EQ(meter.figuresText(), figures);
  struct Width {
    int columns;
    std::string line;
  };
  // At 60 columns, the 10-wide bar, its brackets, a space and the figures make 59 characters. At
  // 58 the bar is dropped, and at 20 the figures are cut to 19.
  const Width widths[] = {
      {200, "[######                        ] " + figures},  // the widest bar
      {60, "[##        ] " + figures},                       // the bar shrinks
      {58, figures},                                         // no room for a bar
      {20, figures.substr(0, 19)},                           // cut short
  };
  for (const Width& w : widths) {
    const std::string line = meter.fittedLine(w.columns);
    EXPECT_EQ(line, w.line) << w.columns;
    // The line always stays strictly shorter than the column count.
    EXPECT_LT(line.size(), static_cast<std::size_t>(w.columns)) << w.columns;
  }
}

TEST(ProgressLineTest, ConsoleDrawsTheBarWithinTheTerminalsWidth) {
  std::ostringstream out, err;
  ConsoleSettings settings;
  settings.interactive = true;
  settings.columns = 50;
  CliConsole console(out, err, settings);
  // The last field is extra text shown after the figures.
  console.progress({1, 1, 0, "item", {"12 items found"}});
  console.endProgress();
  // Each drawing follows a carriage return and an erase of the row.
  std::istringstream drawings(err.str());
  std::string drawing;
  bool drawn = false;
  // Each drawing starts after a carriage return. The ESC [ K erase prefix is stripped before
  // measuring, so only visible text counts against the 50 columns.
  while (std::getline(drawings, drawing, '\r')) {
    if (drawing.starts_with("\033[K")) drawing.erase(0, 3);
    EXPECT_LT(drawing.size(), 50u) << drawing;
    drawn = drawn || drawing.find("1/1 item, 12 items found") != std::string::npos;
  }
  EXPECT_TRUE(drawn) << err.str();
}

}  // namespace
}  // namespace tessaly
