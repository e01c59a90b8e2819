/*
 * End-to-end tests of the command-line program, run in process through CliFixture's cli(). They
 * cover help and version text, refusals of bad input, package and picture folder names, worker
 * counts, repeatable output under SOURCE_DATE_EPOCH, where printed lines go, failure reasons, exit
 * codes and Ctrl-C. Tests read m_out and m_err and check requests(), the number of requests the
 * sandbox has answered, to prove that a refusal came before any network use. Refusal cases hold
 * placeholders that are filled from the fixture just before the run. On POSIX a few tests start
 * the built programs through the shell.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

#include "cli/exit_codes.h"
#include "cli/interrupt.h"
#include "collect/list_file.h"
#include "e2e/cli_fixture.h"
#include "settings/host_config.h"
#include "support/case_name.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;

// Options that each command's help must list besides its own; the program's own help is not
// expected to list them.
const std::vector<std::string> kCommonOptions = {"--home", "--quiet", "--verbose", "--log",
                                                 "--no-color"};

struct HelpCase {
  std::string label;
  std::string command;  // empty: the program's own help
  std::vector<std::string> options;
};

class CliHelpTest : public CliFixture, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(CliHelpTest, NamesEveryOptionAndExitsZero) {
  const HelpCase& c = GetParam();
  std::vector<std::string> args;
  // An empty command runs the bare program with --help.
  if (!c.command.empty()) args.push_back(c.command);
  args.push_back("--help");
  EXPECT_EQ(cli(args), kExitSucceeded) << m_err.str();
  std::vector<std::string> expected = c.options;
  if (!c.command.empty())
    expected.insert(expected.end(), kCommonOptions.begin(), kCommonOptions.end());
  for (const std::string& option : expected) {
    EXPECT_NE(m_out.str().find(option), std::string::npos) << option << " in\n" << m_out.str();
  }
  // Showing help must not contact the sandbox.
  EXPECT_EQ(requests(), 0u);
}

// For copy, fragments of the default and range text are matched as well as the option names, for
// example "[default: 5]" after the workers' range ending in 16.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, CliHelpTest,
    ::testing::Values(
        HelpCase{"program", "", {"collect", "copy", "item", "demo", "check", "--version"}},
        HelpCase{"collect", "collect", {"--item", "--list", "--shop", "--out", "--append"}},
        HelpCase{"copy",
                 "copy",
                 {"--out", "--format", "--percent", "--decimals", "--stock", "--desc-pictures",
                  "--taobao-only", "--failure-mode", "--replace", "--options", "--workers",
                  "16) [default: 5]", "retry then delete [default: 3]",
                  "rounded half up) [default: 2]", "at most 10000)"}},
        HelpCase{"item", "item", {"--format", "=5"}},
        HelpCase{"demo", "demo", {"--out", "=out", "--format"}},
        HelpCase{"check", "check", {"PACKAGE.csv"}}),
    testing_support::CaseName());

TEST_F(CliFixture, VersionNamesTheBuildAndTheLibraries) {
  EXPECT_EQ(cli({"--version"}), kExitSucceeded);
  // Only fixed fragments are matched, so version numbers themselves are not pinned.
  for (const char* part : {"tessaly-cli 3.", " build)", "libcurl ", "PCRE2 ", "Qt"}) {
    EXPECT_NE(m_out.str().find(part), std::string::npos) << part << " in " << m_out.str();
  }
}

// ---- refusals before the first request -----------------------------------------

struct RefusalCase {
  std::string label;
  std::vector<std::string> args;  // {DIR}, {HOME}, {ITEM} and {SHOP} are filled in
  std::string says;
};

class CliRefusalTest : public CliFixture, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  // Each mark is replaced at its first occurrence in each argument. args is taken by value, so the
  // case's own list stays as written.
  std::vector<std::string> filledIn(std::vector<std::string> args) const {
    const std::pair<std::string, std::string> fills[] = {{"{DIR}", m_folder.string()},
                                                         {"{HOME}", s_home.string()},
                                                         {"{ITEM}", itemId(1, 0)},
                                                         {"{SHOP}", shopAddress(1)}};
    for (std::string& arg : args) {
      for (const auto& [mark, value] : fills) {
        if (const auto at = arg.find(mark); at != std::string::npos)
          arg.replace(at, mark.size(), value);
      }
    }
    return args;
  }
};

TEST_P(CliRefusalTest, ExitsOneSayingWhyBeforeAnyRequest) {
  // Every case gets the same files, whichever refusal it tests: a file where a folder is wanted, a
  // file where clash.csv's picture folder goes, and a home with no settings.
  writeFile(m_folder / "blocker", "a file where a folder is wanted");
  writeFile(m_folder / "clash", "a file where the picture folder goes");
  std::filesystem::create_directories(m_folder / "emptyhome");
  // A list whose second and third lines are no items.
  const std::string odd =
      "A||" + itemId(1, 0) + "||1||http://a\r\nB||12||34||5||http://b\r\nC||c3||1||http://c\r\n";
  writeFile(m_folder / "odd.txt", odd);
  writeFile(m_folder / "kept.csv", "a package the user keeps");
  // The window's settings, ticked with a percentage of 0 (GBK 真).
  writeFile(m_folder / "bad.ini", "[PR_INFO]\r\np_type=\xD5\xE6\r\nprice=0\r\n");
  // Sets the permissions to read only for everyone, so package_that_cannot_be_replaced meets a
  // read-only package.
  std::filesystem::permissions(m_folder / "kept.csv", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);

  EXPECT_EQ(cli(filledIn(GetParam().args)), kExitUsage) << m_out.str() << m_err.str();
  EXPECT_NE(m_err.str().find(GetParam().says), std::string::npos) << m_err.str();
  // Nothing was requested or created, and the existing files keep their bytes.
  EXPECT_EQ(requests(), 0u);
  EXPECT_FALSE(std::filesystem::exists(m_folder / "a.csv"));
  EXPECT_FALSE(std::filesystem::exists(m_folder / "list.txt"));
  EXPECT_EQ(readFile(m_folder / "odd.txt"), odd);
  EXPECT_EQ(readFile(m_folder / "kept.csv"), "a package the user keeps");
  // Writable again: Windows deletes no read-only file, and the suite's
  // folder is removed at its end.
  std::filesystem::permissions(m_folder / "kept.csv", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
}

// Copies one item into {DIR}/a.csv with the given extra arguments appended.
std::vector<std::string> copyOne(std::vector<std::string> more) {
  std::vector<std::string> args = {"copy", "{ITEM}", "-o", "{DIR}/a.csv", "--home", "{HOME}"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The percentage must be more than 0 and at most 10000, written plainly: "1e2" and a 400-digit
// number are refused, and the message quotes the text as given. Workers take 1 to 16, and a value
// too large for any integer is still quoted back. For a list file, every line that is no item is
// named with its line number. The appending collect refuses such a list before touching it.
INSTANTIATE_TEST_SUITE_P(
    EveryCheck, CliRefusalTest,
    ::testing::Values(
        RefusalCase{"unknown_option", copyOne({"--bogus"}), "copy: unknown option '--bogus'"},
        // The number rule of the window's options, with its messages.
        RefusalCase{"negative_percent", copyOne({"--percent", "-50"}),
                    "copy: 价格调整的百分比须是大于0、不超过10000的数：“-50”"},
        RefusalCase{"zero_percent", copyOne({"--percent=0"}), "大于0、不超过10000的数：“0”"},
        RefusalCase{"percent_above_largest", copyOne({"--percent=10000.5"}),
                    "大于0、不超过10000的数：“10000.5”"},
        RefusalCase{"percent_exponent", copyOne({"--percent=1e2"}),
                    "大于0、不超过10000的数：“1e2”"},
        RefusalCase{"percent_of_four_hundred_digits",
                    copyOne({"--percent=" + std::string(400, '1')}),
                    "大于0、不超过10000的数：“1111111111"},
        RefusalCase{"decimals_not_a_number", copyOne({"--percent=120", "--decimals", "abc"}),
                    "保留小数位须是整数：“abc”"},
        RefusalCase{"fractional_stock", copyOne({"--stock=1.5"}),
                    "copy: 库存统一的数量须是0到999999999的整数：“1.5”"},
        RefusalCase{"negative_stock", copyOne({"--stock=-1"}), "的整数：“-1”"},
        RefusalCase{"options_file_percent", copyOne({"--options", "{DIR}/bad.ini"}),
                    "copy: 价格调整的百分比须是大于0、不超过10000的数：“0”"},
        RefusalCase{"save_path_with_a_quote",
                    {"copy", "{ITEM}", "-o", "{DIR}/14\" bag/a.csv", "--home", "{HOME}"},
                    "保存路径不能含有双引号"},
        RefusalCase{"package_that_cannot_be_replaced",
                    {"copy", "{ITEM}", "-o", "{DIR}/kept.csv", "--home", "{HOME}"},
                    "kept.csv': the file is read-only"},
        RefusalCase{"format_six", copyOne({"--format=6"}), "--format"},
        RefusalCase{"failure_mode_four", copyOne({"--failure-mode", "4"}), "--failure-mode"},
        RefusalCase{"no_workers", copyOne({"--workers", "0"}), "--workers: takes 1 to 16, not '0'"},
        RefusalCase{"seventeen_workers", copyOne({"--workers=17"}), "--workers: takes 1 to 16"},
        RefusalCase{"workers_beyond_any_number", copyOne({"--workers=99999999999"}),
                    "--workers: takes 1 to 16, not '99999999999'"},
        RefusalCase{"workers_not_a_number", copyOne({"--workers", "two"}), "--workers"},
        RefusalCase{"missing_options_file", copyOne({"--options", "{DIR}/none.ini"}),
                    "does not exist"},
        RefusalCase{"unmakeable_package_folder",
                    {"copy", "{ITEM}", "-o", "{DIR}/blocker/sub/a.csv", "--home", "{HOME}"},
                    "cannot make the folder"},
        RefusalCase{"picture_folder_is_a_file",
                    {"copy", "{ITEM}", "-o", "{DIR}/clash.csv", "--home", "{HOME}"},
                    "图片文件夹的名字已被一个文件占用"},
        RefusalCase{"home_without_settings",
                    {"copy", "{ITEM}", "-o", "{DIR}/a.csv", "--home", "{DIR}/emptyhome"},
                    "looked for"},
        RefusalCase{"log_file_is_a_folder", copyOne({"--log", "{DIR}"}), "is a folder"},
        RefusalCase{
            "collect_unmakeable_folder",
            {"collect", "--shop", "{SHOP}", "-o", "{DIR}/blocker/list.txt", "--home", "{HOME}"},
            "cannot make the folder"},
        RefusalCase{
            "collect_home_without_settings",
            {"collect", "--shop", "{SHOP}", "-o", "{DIR}/list.txt", "--home", "{DIR}/emptyhome"},
            "hosts.ini"},
        RefusalCase{"collect_two_addresses",
                    {"collect", "--shop", "{SHOP}", "--item", "{SHOP}", "--home", "{HOME}"},
                    "Exactly 1 option"},
        RefusalCase{"item_id_not_digits", {"item", "12a", "--home", "{HOME}"}, "whole number"},
        RefusalCase{"copy_list_naming_each_line_that_is_no_item",
                    {"copy", "{DIR}/odd.txt", "-o", "{DIR}/a.csv", "--home", "{HOME}"},
                    "odd.txt' holds 2 lines that are not items (item ids are digits); mend or "
                    "remove them:\ncopy:   第2行：宝贝ID“12||34”不是数字\n"
                    "copy:   第3行：宝贝ID“c3”不是数字\n"},
        RefusalCase{"copy_address_whose_id_is_not_digits",
                    copyOne({"http://item.localhost/item.htm?id=12a&x=1"}),
                    "the item id '12a' in 'http://item.localhost/item.htm?id=12a&x=1'"},
        RefusalCase{
            "collect_append_to_a_list_it_would_cut",
            {"collect", "--shop", "{SHOP}", "-o", "{DIR}/odd.txt", "--append", "--home", "{HOME}"},
            "collect:   第2行：宝贝ID“12||34”不是数字"}),
    testing_support::CaseName());

#ifdef __linux__
// /proc takes no new files, not even from root, who may write anywhere else.
TEST_F(CliFixture, FolderThatTakesNoFilesIsRefusedBeforeAnyRequest) {
  // /proc is refused when the folder is checked, with no request made.
  EXPECT_EQ(
      cli({"copy", itemId(1, 0), "-o", "/proc/tessaly-package.csv", "--home", s_home.string()}),
      kExitUsage);
  EXPECT_NE(m_err.str().find("cannot write into the folder '/proc'"), std::string::npos)
      << m_err.str();
  EXPECT_EQ(requests(), 0u);
}
#endif

// ---- the package name -------------------------------------------------------------

struct NameCase {
  std::string label;
  std::string out;
  std::string package;
  std::string pictureFolder;
};

class CliPackageNameTest : public CliFixture, public ::testing::WithParamInterface<NameCase> {};

// Each case gives the -o name, the package expected and the picture folder expected. A dotted name
// is kept as named, and its picture folder is the part before the first dot: "my.package.v2" gives
// "my".
TEST_P(CliPackageNameTest, PackageGetsCsvAndPicturesTheFolderNamedAfterIt) {
  const NameCase& c = GetParam();
  // An item whose pictures all arrive whole, so the run succeeds.
  ASSERT_EQ(cli({"copy", itemId(3, 0), "-o", (m_folder / c.out).string(), "--format=4",
                 "--home=" + s_home.string()}),
            kExitSucceeded)
      << m_err.str();
  EXPECT_TRUE(std::filesystem::is_regular_file(m_folder / c.package));
  const std::filesystem::path pictures = m_folder / c.pictureFolder;
  EXPECT_FALSE(std::filesystem::is_empty(pictures));
  EXPECT_NE(m_out.str().find("pictures: " + pictures.string()), std::string::npos) << m_out.str();
  // A format 4 package starts with this header, compared as GBK bytes.
  EXPECT_TRUE(readFile(m_folder / c.package).starts_with(utf8ToGbk("宝贝名称,")));  // format 4
}

INSTANTIATE_TEST_SUITE_P(
    Names, CliPackageNameTest,
    ::testing::Values(NameCase{"plain", "pkg", "pkg.csv", "pkg"},
                      NameCase{"dotted_kept_as_named", "my.package.v2", "my.package.v2", "my"},
                      NameCase{"upper_case_csv", "Shop.CSV", "Shop.CSV", "Shop"}),
    testing_support::CaseName());

class CliWorkersTest : public CliFixture, public ::testing::WithParamInterface<int> {};

TEST_P(CliWorkersTest, AnyWorkerCountCopiesEachItemOnce) {
  const std::string package = (m_folder / "out.csv").string();
  // The same item three times: it is copied once and two are skipped as repeats, at both ends of
  // the 1 to 16 range.
  ASSERT_EQ(cli({"copy", itemId(3, 0), itemId(3, 0), itemId(3, 0), "-o", package, "--home",
                 s_home.string(), "--workers", std::to_string(GetParam())}),
            kExitSucceeded)
      << m_err.str();
  EXPECT_NE(m_out.str().find("copied 1 of 1 item, 0 failed, 2 repeated in the list and skipped"),
            std::string::npos)
      << m_out.str();
}

INSTANTIATE_TEST_SUITE_P(Counts, CliWorkersTest, ::testing::Values(1, 16));

// ---- the same package from the same list --------------------------------------------

// Every file under a folder by its path in the folder, with its bytes.
std::map<std::string, std::string> filesUnder(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Keys are relative paths with forward slashes, so two folders can be compared map to map.
    if (entry.is_regular_file())
      files[entry.path().lexically_relative(folder).generic_string()] = readFile(entry.path());
  }
  return files;
}

TEST_F(CliFixture, PinnedMomentGivesTheSamePackageAndPictureNamesEveryRun) {
  // SOURCE_DATE_EPOCH pins the moment the program uses, so two runs must give the same bytes and
  // the same picture names.
  const ScopedVariable pinned("SOURCE_DATE_EPOCH", "1700000000");
  const std::filesystem::path package = m_folder / "p.csv";
  // One worker: rows are written in the order items finish.
  const std::vector<std::string> copy = {"copy",    itemId(3, 0),     itemId(3, 1), itemId(1, 0),
                                         "-o",      package.string(), "--home",     s_home.string(),
                                         "--quiet", "--workers",      "1"};
  const int firstExit = cli(copy);
  // The first run may partly fail; the second must end the same way.
  ASSERT_TRUE(firstExit == kExitSucceeded || firstExit == kExitSomeFailed) << m_err.str();
  // Moving the outputs aside frees p.csv and p, so the second run writes to the same paths.
  std::filesystem::rename(package, m_folder / "first.csv");
  std::filesystem::rename(m_folder / "p", m_folder / "first");
  EXPECT_EQ(cli(copy), firstExit) << m_err.str();

  EXPECT_EQ(readFile(package), readFile(m_folder / "first.csv"));
  const auto pictures = filesUnder(m_folder / "p");
  // At least three pictures, so the comparison is not between two empty maps.
  EXPECT_GE(pictures.size(), 3u);
  EXPECT_EQ(pictures, filesUnder(m_folder / "first"));
}

TEST_F(CliFixture, PinnedMomentThatIsNoNumberOfSecondsIsRefused) {
  // Non-numeric, negative, fractional and "+"-signed values are all refused, as is the last,
  // too-large number.
  for (const char* text : {"soon", "-1", "1.5", "+5", "253402300800"}) {
    const ScopedVariable pinned("SOURCE_DATE_EPOCH", text);
    EXPECT_EQ(
        cli({"copy", itemId(3, 0), "-o", (m_folder / "a.csv").string(), "--home", s_home.string()}),
        kExitUsage)
        << text;
    EXPECT_NE(m_err.str().find("SOURCE_DATE_EPOCH must be whole seconds since 1970"),
              std::string::npos)
        << text << ": " << m_err.str();
  }
  EXPECT_EQ(requests(), 0u);
}

// ---- what is printed ----------------------------------------------------------------

TEST_F(CliFixture, QuietVerboseAndLogFileDecideWhereLinesGo) {
  const std::string package = (m_folder / "out.csv").string();
  const std::string logLine = "文件写成功！";

  // By default the summary and package path go to standard output and progress goes to standard
  // error, while log lines are not shown.
  ASSERT_EQ(cli({"copy", itemId(3, 0), "-o", package, "--home", s_home.string()}), kExitSucceeded);
  EXPECT_NE(m_out.str().find("copied 1 of 1 item, 0 failed"), std::string::npos) << m_out.str();
  EXPECT_NE(m_out.str().find("package:  " + package), std::string::npos);
  EXPECT_EQ(m_out.str().find(logLine), std::string::npos);
  EXPECT_NE(m_err.str().find("copy: 1 item into"), std::string::npos) << m_err.str();

  ASSERT_EQ(cli({"copy", itemId(3, 0), "-o", package, "--home", s_home.string(), "--quiet"}),
            kExitSucceeded);
  // --quiet empties standard error but keeps the summary.
  EXPECT_EQ(m_err.str(), "");
  EXPECT_NE(m_out.str().find("copied 1 of 1"), std::string::npos);

  const std::filesystem::path log = m_folder / "run.log";
  ASSERT_EQ(cli({"copy", itemId(3, 0), "-o", package, "--home", s_home.string(), "--verbose",
                 "--log", log.string()}),
            kExitSucceeded);
  // --verbose prints log lines without CR, and --log writes them to the file as GBK with CRLF.
  EXPECT_NE(m_out.str().find(logLine), std::string::npos);
  EXPECT_EQ(m_out.str().find('\r'), std::string::npos);
  const std::string logged = readFile(log);
  EXPECT_NE(logged.find(utf8ToGbk(logLine) + "\r\n"), std::string::npos);
  EXPECT_EQ(logged.find(logLine), std::string::npos);  // GBK, not UTF-8
}

TEST_F(CliFixture, FailedItemsAreListedByIdWithTheirReason) {
  const std::string package = (m_folder / "out.csv").string();
  // One good item and an id expected to fail; only the failed id is listed, with a reason after
  // the colon.
  EXPECT_EQ(cli({"copy", itemId(4, 0), "999999999", "-o", package, "--home", s_home.string()}),
            kExitSomeFailed);
  EXPECT_NE(m_out.str().find("copied 1 of 2 items, 1 failed"), std::string::npos) << m_out.str();
  EXPECT_NE(m_out.str().find("  failed 999999999: "), std::string::npos) << m_out.str();
  EXPECT_EQ(m_out.str().find("  failed " + itemId(4, 0)), std::string::npos);
}

TEST_F(CliFixture, GatewayRefusalIsTheReasonOfTheFailedItem) {
  // A home whose only credential set has a wrong secret.
  const std::filesystem::path home = m_folder / "home";
  // The new home gets the same hosts, plus a credential file holding the sandbox's first key with
  // a wrong secret.
  ASSERT_TRUE(saveHostConfig(home, loadHostConfig(s_home)));
  writeFile(home / "options" / "app3.xml", "<apps><app appkey=\"" +
                                               s_server->credentials().front().appKey +
                                               "\" appsecret=\"wrong\"/></apps>");
  const std::string package = (m_folder / "out.csv").string();
  // The one item is not read: no package.
  EXPECT_EQ(cli({"copy", itemId(4, 1), "-o", package, "--home", home.string()}), kExitNoPackage);
  EXPECT_FALSE(std::filesystem::exists(package));
  EXPECT_NE(m_out.str().find("failed " + itemId(4, 1) + ": the gateway refused the query: "),
            std::string::npos)
      << m_out.str();
  EXPECT_NE(m_out.str().find("(detail: code=25 msg=Invalid signature"), std::string::npos)
      << m_out.str();
}

// Hosts of a home whose gateway and shop listen nowhere: connections to
// 127.0.0.1 port 1 are refused at once.
TEST_F(CliFixture, UnreachableHostHasItsOwnExitCode) {
  const std::filesystem::path home = m_folder / "home";
  HostConfig hosts = loadHostConfig(s_home);
  hosts.gateway = "127.0.0.1:1";
  ASSERT_TRUE(saveHostConfig(home, hosts));
  // Only the gateway is unreachable here, and copy reports it with its own exit code.
  EXPECT_EQ(
      cli({"copy", itemId(1, 1), "-o", (m_folder / "a.csv").string(), "--home", home.string()}),
      kExitUnreachable);
  EXPECT_NE(m_err.str().find("cannot reach 127.0.0.1:1: "), std::string::npos) << m_err.str();

  // No credential sets without the maker's server.
  hosts.maker = "127.0.0.1:1";
  ASSERT_TRUE(saveHostConfig(home, hosts));
  // With the maker's host unreachable too, the item command fails the same way.
  EXPECT_EQ(cli({"item", itemId(1, 1), "--home", home.string()}), kExitUnreachable);
  EXPECT_EQ(
      cli({"copy", itemId(1, 1), "-o", (m_folder / "a.csv").string(), "--home", home.string()}),
      kExitUnreachable);
  EXPECT_NE(m_err.str().find("cannot reach 127.0.0.1:1: "), std::string::npos) << m_err.str();

  EXPECT_EQ(cli({"collect", "--shop", "http://127.0.0.1:1/index.htm", "-o",
                 (m_folder / "list.txt").string(), "--home", home.string()}),
            kExitUnreachable);
  EXPECT_NE(m_err.str().find("cannot reach 127.0.0.1:1: "), std::string::npos) << m_err.str();
  // An unreachable shop is reported as such, not as a page where nothing was recognised.
  EXPECT_EQ(m_err.str().find("nothing recognised"), std::string::npos);
}

class CliInterruptTest : public CliFixture {
 protected:
  // Runs the command on a thread of its own against a slow sandbox and
  // "presses Ctrl-C" once the sandbox has answered a few requests; the exit
  // code, which must come within five seconds.
  int interruptedRun(const std::function<int()>& run) {
    // Each answer takes 300 ms, so the run is still going when the flag is set.
    s_server->setLatencyMs(300);
    int code = -1;
    // code is written on the command thread and read only after join.
    std::thread command([&] { code = run(); });
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Polls every 10 ms, for at most 20 seconds, until three requests have been answered.
    while (requests() < 3 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    const auto pressed = std::chrono::steady_clock::now();
    // Setting interruptFlag() is the test's Ctrl-C press. The time from here to the end of join
    // must stay under five seconds.
    interruptFlag().store(true);
    command.join();
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 5s);
    return code;
  }
};

TEST_F(CliInterruptTest, CopyStopsLikeTheStopButtonAndWritesNoPackage) {
  const std::filesystem::path package = m_folder / "stopped.csv";
  std::vector<std::string> args = {"copy"};
  // Twenty items of shop 1, so the copy cannot finish within the first few slow requests.
  for (std::size_t i = 0; i < 20; ++i) args.push_back(itemId(1, i));
  args.insert(args.end(), {"-o", package.string(), "--home", s_home.string()});
  EXPECT_EQ(interruptedRun([&] { return cli(args); }), kExitInterrupted) << m_err.str();
  EXPECT_NE(m_err.str().find("no package was written"), std::string::npos) << m_err.str();
  EXPECT_FALSE(std::filesystem::exists(package));
}

TEST_F(CliInterruptTest, CollectStopsTheReadersAndWritesWhatWasRead) {
  const std::filesystem::path list = m_folder / "list.txt";
  const int code = interruptedRun([&] {
    return cli(
        {"collect", "--shop", shopAddress(1), "-o", list.string(), "--home", s_home.string()});
  });
  EXPECT_EQ(code, kExitInterrupted) << m_err.str();
  EXPECT_NE(m_err.str().find("stopped by Ctrl-C"), std::string::npos) << m_err.str();
  // The list may be missing if nothing was read. If it exists, it must import cleanly and hold
  // fewer rows than the shop has items.
  if (std::filesystem::exists(list)) {
    const Result<ListFileRows> read = importListFile(list);
    EXPECT_TRUE(read.ok());
    EXPECT_LT(read->rows.size(), s_server->catalogue().itemsOfShop(1).size());
  }
}

#ifndef _WIN32
TEST_F(CliFixture, SandboxProgramHasHelpAndVersion) {
  const std::filesystem::path out = m_folder / "out.txt";
  // Runs the sandbox program through the shell with its output sent to a file, then looks for its
  // name and option text.
  for (const std::string option : {"--help", "--version"}) {
    const std::string command =
        std::string(TESSALY_SANDBOX_PROGRAM) + " " + option + " > " + out.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << option;
    for (const char* part : {"tessaly-sandbox", option == "--help" ? "--quota" : " build)"}) {
      EXPECT_NE(readFile(out).find(part), std::string::npos) << readFile(out);
    }
  }
  // 70000 is above the largest TCP port, 65535, so the sandbox must exit with a non-zero status.
  const std::string refused = std::string(TESSALY_SANDBOX_PROGRAM) + " --port=70000 2> /dev/null";
  EXPECT_NE(std::system(refused.c_str()), 0);
}

// The program itself, its output going to a reader that is gone before the
// first line (the answers are slowed down to make sure).
TEST_F(CliFixture, ClosedOutputIsNotAFailedRun) {
  s_server->setLatencyMs(100);
  const std::filesystem::path package = m_folder / "piped.csv";
  const std::filesystem::path status = m_folder / "status";
  // The test process ignores SIGPIPE (the sandbox's server does), and
  // children inherit that: the program starts with the default instead.
  const std::string command =
      std::string("bash -c 'env --default-signal=PIPE ") + TESSALY_CLI_PROGRAM + " copy " +
      itemId(5, 0) + " " + itemId(5, 1) + " -o " + package.string() + " --home " + s_home.string() +
      " --verbose 2> /dev/null | true; echo ${PIPESTATUS[0]} > " + status.string() + "'";
  // The pipe's reader, true, exits without reading. PIPESTATUS[0] is the program's own exit
  // status, which must be 0, and the package must still be written.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(readFile(status), "0\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(package));
}
#endif

}  // namespace
}  // namespace tessaly
