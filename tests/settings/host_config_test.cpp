/*
 * Tests the host settings kept in options/hosts.ini under a home folder, the rule that turns a
 * host value into an origin, and how the home folder is chosen. Fixture tests write raw ini text
 * into a fresh temporary folder and read it back through loadHostConfig or IniFile. Home choice is
 * tested twice: as a pure function over HomeSources, with roots and data folders set per platform,
 * and through tessalyHome and isUserDataHome, which read the real environment. The environment
 * fixture saves those variables and restores them after each test. Adoption of shipped options is
 * checked to copy into an empty home once and never to overwrite the user's files.
 */
#include "settings/host_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "settings/ini_file.h"
#include "support/case_name.h"
#include "support/process_environment.h"
#include "temp_folder_test.h"

namespace tessaly {
namespace {

class HostConfigTest : public testing_support::TempFolderTest {
 protected:
  // Creates options/ first because the stream does not create a missing folder; binary mode keeps
  // the \r\n line ends exactly as written.
  void writeHostsFile(const std::string& text) {
    std::filesystem::create_directories(m_folder / "options");
    std::ofstream(m_folder / "options" / "hosts.ini", std::ios::binary) << text;
  }
};

// With no hosts.ini every field takes its built-in default; maker and the example item and list
// have no default and stay empty.
TEST_F(HostConfigTest, WithoutAFileTheRealHostsApply) {
  const HostConfig config = loadHostConfig(m_folder);
  EXPECT_EQ(config.gateway, "gw.api.taobao.com");
  EXPECT_EQ(config.item, "item.taobao.com");
  EXPECT_EQ(config.mall, "detail.tmall.com");
  EXPECT_EQ(config.maker, "");
  EXPECT_EQ(config.exampleShop, "shop00000000.taobao.com");
  EXPECT_EQ(config.exampleItem, "");
  EXPECT_EQ(config.exampleList, "");
}

// The gateway line has blanks around "=" and still reads. "item=" is blank, so the default item
// host survives, and mall, which is never named, keeps its default as well.
TEST_F(HostConfigTest, FileOverridesSomeKeysAndBlankValuesKeepTheDefaults) {
  writeHostsFile(
      "[Hosts]\r\ngateway = gw.localhost:8123\r\nmaker=maker.localhost:8123\r\nitem=\r\n"
      "example_shop=shop1.localhost:8123\r\n");
  const HostConfig config = loadHostConfig(m_folder);
  EXPECT_EQ(config.gateway, "gw.localhost:8123");
  EXPECT_EQ(config.maker, "maker.localhost:8123");
  EXPECT_EQ(config.item, "item.taobao.com");
  EXPECT_EQ(config.mall, "detail.tmall.com");
  EXPECT_EQ(config.exampleShop, "shop1.localhost:8123");
}

TEST_F(HostConfigTest, SaveCreatesTheOptionsFolderAndLoadsBack) {
  // Values that contain ?, = and & check that a value survives the write and the read back
  // unchanged.
  const HostConfig written{"gw.localhost:1",
                           "maker.localhost:1",
                           "item.localhost:1",
                           "detail.localhost:1",
                           "shop1.localhost:1",
                           "http://item.localhost:1/item.htm?id=5",
                           "http://shop1.localhost:1/search.htm?search=y&scid=7",
                           {}};
  // The test folder starts empty, so saveHostConfig must create options/ itself.
  ASSERT_TRUE(saveHostConfig(m_folder, written));
  EXPECT_EQ(hostsFilePath(m_folder), m_folder / "options" / "hosts.ini");
  const HostConfig read = loadHostConfig(m_folder);
  EXPECT_EQ(read.gateway, written.gateway);
  EXPECT_EQ(read.maker, written.maker);
  EXPECT_EQ(read.item, written.item);
  EXPECT_EQ(read.mall, written.mall);
  EXPECT_EQ(read.exampleShop, written.exampleShop);
  EXPECT_EQ(read.exampleItem, written.exampleItem);
  EXPECT_EQ(read.exampleList, written.exampleList);
}

TEST_F(HostConfigTest, AuthorityFileIsTakenFromTheFolderOfHostsIni) {
  EXPECT_TRUE(loadHostConfig(m_folder).authorityFile.empty());
  // The lowercase [hosts] section still matches. The relative ca_file is resolved against the
  // folder that holds hosts.ini, which is options/, not against the home.
  writeHostsFile("[hosts]\r\nca_file = certs/ca.pem\r\n");
  EXPECT_EQ(loadHostConfig(m_folder).authorityFile, m_folder / "options" / "certs" / "ca.pem");
  const std::filesystem::path absolute = m_folder / "elsewhere" / "ca.pem";
  HostConfig config;
  config.authorityFile = absolute;
  // An absolute path is saved and loaded unchanged; saving a default config afterwards must drop
  // it, so the path loads empty again.
  ASSERT_TRUE(saveHostConfig(m_folder, config));
  EXPECT_EQ(loadHostConfig(m_folder).authorityFile, absolute);
  ASSERT_TRUE(saveHostConfig(m_folder, HostConfig{}));
  EXPECT_TRUE(loadHostConfig(m_folder).authorityFile.empty());
}

TEST(ServiceOriginTest, HttpUnlessTheValueNamesItsScheme) {
  EXPECT_EQ(serviceOrigin("gw.localhost:81"), "http://gw.localhost:81");
  EXPECT_EQ(serviceOrigin("https://gw.localhost:81"), "https://gw.localhost:81");
  EXPECT_EQ(serviceOrigin("HTTPS://gw.localhost"), "HTTPS://gw.localhost");
  EXPECT_EQ(serviceOrigin("http://gw.localhost"), "http://gw.localhost");
  EXPECT_EQ(serviceOrigin("httpsgw.localhost"), "http://httpsgw.localhost");
}

// Save replaces only the hosts section: the hand-written notes section survives, and defaults are
// written out as real values.
TEST_F(HostConfigTest, SaveKeepsOtherSectionsOfTheFile) {
  writeHostsFile("[notes]\r\nwho=me\r\n");
  ASSERT_TRUE(saveHostConfig(m_folder, HostConfig{}));
  const IniFile saved = IniFile::load(hostsFilePath(m_folder));
  EXPECT_EQ(saved.read("notes", "who"), "me");
  EXPECT_EQ(saved.read("hosts", "gateway"), "gw.api.taobao.com");
}

TEST_F(HostConfigTest, SaveFailsWhenTheOptionsFolderCannotBeMade) {
  // A plain file named options stands where the folder must go, so creating the folder fails and
  // save returns false.
  std::ofstream(m_folder / "options") << "a file where the folder should be";
  EXPECT_FALSE(saveHostConfig(m_folder, HostConfig{}));
}

// Absolute paths and the user's data folder below the home folder, as each
// platform writes them.
#ifdef _WIN32
const std::string kRoot = "C:";
const std::string kUserData = "/AppData/Roaming/tessaly";
const char* const kDataHomeVariable = "APPDATA";
const char* const kUserHomeVariable = "USERPROFILE";
#else
const std::string kRoot;
const std::string kUserData = "/.local/share/tessaly";
const char* const kDataHomeVariable = "XDG_DATA_HOME";
const char* const kUserHomeVariable = "HOME";
#endif

// Makes a root-relative path absolute for the platform: "/opt/t" becomes "C:/opt/t" on Windows and
// stays "/opt/t" elsewhere.
std::filesystem::path at(const std::string& path) { return kRoot + path; }

struct HomeCase {
  std::string label;
  HomeSources sources;
  std::filesystem::path home;
};

class TessalyHomeChoiceTest : public testing::TestWithParam<HomeCase> {};

TEST_P(TessalyHomeChoiceTest, ChoosesTheFolderThatHoldsTheOptions) {
  // chooseTessalyHome reads no environment; each case hands it every source directly.
  EXPECT_EQ(chooseTessalyHome(GetParam().sources), GetParam().home);
}

std::vector<HomeCase> homeCases() {
  // Outcomes shown by the table. A set variable is taken as it stands. A writable program folder
  // is used when nothing else is named. An absolute data folder gets "tessaly" appended. Otherwise
  // the user home gets the platform's data path. With no user home, the program folder is used
  // even when it is read-only. A relative data folder is ignored, not used.
  std::vector<HomeCase> cases = {
      {"variable_wins",
       {at("/opt/t"), false, at("/srv/demo"), at("/x/data"), at("/home/u")},
       at("/srv/demo")},
      {"writable_program_folder", {at("/opt/t"), true, "", "", at("/home/u")}, at("/opt/t")},
      {"read_only_program_folder",
       {at("/opt/t"), false, "", "", at("/home/u")},
       at("/home/u" + kUserData)},
      {"data_folder_named",
       {at("/opt/t"), false, "", at("/x/data"), at("/home/u")},
       at("/x/data/tessaly")},
      {"relative_data_folder_ignored",
       {at("/opt/t"), false, "", "data", at("/home/u")},
       at("/home/u" + kUserData)},
      {"nowhere_else", {at("/opt/t"), false, "", "", ""}, at("/opt/t")},
  };
#ifdef _WIN32
  // On Windows a path starting with "/" has no drive, so it is not absolute and is ignored like a
  // relative one.
  cases.push_back({"data_folder_without_drive_ignored",
                   {at("/opt/t"), false, "", "/x/data", at("/home/u")},
                   at("/home/u" + kUserData)});
#else
  // A program under /usr or /usr/local goes to the user's data folder even though its folder is
  // writable. /usrlocal only shares characters with /usr and is not under it, so it keeps its own
  // folder.
  const std::vector<HomeCase> underUsr = {
      {"installed_for_everyone", {"/usr/bin", true, "", "", "/root"}, "/root" + kUserData},
      {"installed_locally", {"/usr/local/bin", true, "", "", "/home/u"}, "/home/u" + kUserData},
      {"folder_beside_usr", {"/usrlocal/bin", true, "", "", "/home/u"}, "/usrlocal/bin"},
  };
  cases.insert(cases.end(), underUsr.begin(), underUsr.end());
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(TessalyHome, TessalyHomeChoiceTest, testing::ValuesIn(homeCases()),
                         testing_support::CaseName());

class TessalyHomeEnvironmentTest : public testing_support::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // Records an unset variable separately from an empty one, so TearDown can restore each
    // exactly.
    for (const char* name : {"TESSALY_HOME", kDataHomeVariable, kUserHomeVariable}) {
      const char* value = std::getenv(name);
      m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    // Restoring matters because the environment belongs to the whole process and later tests read
    // it.
    for (const auto& [name, value] : m_saved) {
      if (value) {
        testing_support::setEnvironment(name, *value);
      } else {
        testing_support::clearEnvironment(name);
      }
    }
    TempFolderTest::TearDown();
  }

  std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

// The running program's environment and folder feed the choice.
TEST_F(TessalyHomeEnvironmentTest, EnvironmentAndProgramFolderDecide) {
  // No folder by this name exists, so this program folder cannot be writable.
  const std::filesystem::path installed = at("/no-such-folder/bin/tessaly");
  testing_support::clearEnvironment("TESSALY_HOME");
  testing_support::clearEnvironment(kDataHomeVariable);
  testing_support::setEnvironment(kUserHomeVariable, kRoot + "/home/someone");
  // The temporary folder can be written, so a program in it keeps its own folder; a program in a
  // missing folder falls back to the user home's data path.
  EXPECT_EQ(tessalyHome(m_folder / "tessaly"), m_folder);
  EXPECT_EQ(tessalyHome(m_folder / "missing" / "tessaly"), at("/home/someone" + kUserData));
  testing_support::setEnvironment(kDataHomeVariable, kRoot + "/var/data");
  EXPECT_EQ(tessalyHome(installed), at("/var/data/tessaly"));
  // An empty TESSALY_HOME counts as unset, so the data folder still decides.
  testing_support::setEnvironment("TESSALY_HOME", "");
  EXPECT_EQ(tessalyHome(installed), at("/var/data/tessaly"));
  testing_support::setEnvironment("TESSALY_HOME", kRoot + "/srv/demo");
  EXPECT_EQ(tessalyHome(installed), at("/srv/demo"));
}

// The installed program's home is told from one the user chose.
TEST_F(TessalyHomeEnvironmentTest, UserDataHomeIsToldFromOtherHomes) {
  testing_support::clearEnvironment(kDataHomeVariable);
  testing_support::setEnvironment(kUserHomeVariable, kRoot + "/home/someone");
  // A trailing slash still matches, while the bare user home and any other folder do not.
  EXPECT_TRUE(isUserDataHome(at("/home/someone" + kUserData)));
  EXPECT_TRUE(isUserDataHome(at("/home/someone" + kUserData + "/")));
  EXPECT_FALSE(isUserDataHome(at("/home/someone")));
  EXPECT_FALSE(isUserDataHome(m_folder));
  // Once the data variable is set, only the folder under it counts, and the data path under the
  // user home no longer does.
  testing_support::setEnvironment(kDataHomeVariable, kRoot + "/var/data");
  EXPECT_TRUE(isUserDataHome(at("/var/data/tessaly")));
  EXPECT_FALSE(isUserDataHome(at("/home/someone" + kUserData)));
  testing_support::clearEnvironment(kDataHomeVariable);
  testing_support::clearEnvironment(kUserHomeVariable);
  // With neither variable set there is no user data home, so nothing matches, not even an empty
  // path.
  EXPECT_FALSE(isUserDataHome(at("/home/someone" + kUserData)));
  EXPECT_FALSE(isUserDataHome(""));
}

// Options that came with a program in a folder the user may not write to
// reach the user's own folder once, and never replace the user's own.
TEST_F(HostConfigTest, ShippedOptionsAreAdoptedOnceWhereTheHomeHasNone) {
  const std::filesystem::path program = m_folder / "program";
  const std::filesystem::path home = m_folder / "home";
  std::filesystem::create_directories(program / "options");
  std::ofstream(program / "options" / "hosts.ini", std::ios::binary)
      << "[hosts]\nitem=item.shipped.test\n";
  std::ofstream(program / "options" / "options.ini", std::ios::binary) << "[set]\nfall=2\n";
  // Both files are copied into the empty home, and the returned names list options.ini before
  // hosts.ini.
  EXPECT_EQ(adoptShippedOptions(program, home),
            (std::vector<std::string>{"options.ini", "hosts.ini"}));
  EXPECT_EQ(loadHostConfig(home).item, "item.shipped.test");

  // Saving gives the home its own hosts.ini, so the newer shipped copy must not replace it.
  // Nothing is reported as adopted, and item reads the default that was saved.
  ASSERT_TRUE(saveHostConfig(home, HostConfig{}));  // the user's own choice
  std::ofstream(program / "options" / "hosts.ini", std::ios::binary)
      << "[hosts]\nitem=item.newer.test\n";
  EXPECT_TRUE(adoptShippedOptions(program, home).empty());
  EXPECT_EQ(loadHostConfig(home).item, "item.taobao.com");

  // The program's folder as the home: nothing to copy.
  EXPECT_TRUE(adoptShippedOptions(program, program).empty());
  // A missing program folder copies nothing and does not create the home.
  EXPECT_TRUE(adoptShippedOptions(m_folder / "no-program", m_folder / "other").empty());
  EXPECT_FALSE(std::filesystem::exists(m_folder / "other"));
}

TEST(TessalyHomeTest, ProgramFileIsTheRunningProgram) {
  // Whatever path is passed in, the result must be this test executable.
  const std::filesystem::path program = programFilePath("ignored");
  EXPECT_TRUE(std::filesystem::is_regular_file(program)) << program;
  EXPECT_EQ(program.stem(), "settings_tests");  // "settings_tests.exe" on Windows
}

}  // namespace
}  // namespace tessaly
