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
  void writeHostsFile(const std::string& text) {
    std::filesystem::create_directories(m_folder / "options");
    std::ofstream(m_folder / "options" / "hosts.ini", std::ios::binary) << text;
  }
};

TEST_F(HostConfigTest, WithoutAFileTheRealHostsApply) {
  const HostConfig config = loadHostConfig(m_folder);
  EXPECT_EQ(config.gateway, "gw.api.taobao.com");
  EXPECT_EQ(config.item, "item.taobao.com");
  EXPECT_EQ(config.mall, "detail.tmall.com");
  EXPECT_EQ(config.maker, "");
  EXPECT_EQ(config.exampleShop, "shop00000000.taobao.com");
}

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
  const HostConfig written{"gw.localhost:1", "maker.localhost:1", "item.localhost:1",
                           "detail.localhost:1", "shop1.localhost:1"};
  ASSERT_TRUE(saveHostConfig(m_folder, written));
  EXPECT_EQ(hostsFilePath(m_folder), m_folder / "options" / "hosts.ini");
  const HostConfig read = loadHostConfig(m_folder);
  EXPECT_EQ(read.gateway, written.gateway);
  EXPECT_EQ(read.maker, written.maker);
  EXPECT_EQ(read.item, written.item);
  EXPECT_EQ(read.mall, written.mall);
  EXPECT_EQ(read.exampleShop, written.exampleShop);
}

TEST_F(HostConfigTest, SaveKeepsOtherSectionsOfTheFile) {
  writeHostsFile("[notes]\r\nwho=me\r\n");
  ASSERT_TRUE(saveHostConfig(m_folder, HostConfig{}));
  EXPECT_EQ(readProfileString(hostsFilePath(m_folder), "notes", "who"), "me");
  EXPECT_EQ(readProfileString(hostsFilePath(m_folder), "hosts", "gateway"), "gw.api.taobao.com");
}

TEST_F(HostConfigTest, SaveFailsWhenTheOptionsFolderCannotBeMade) {
  std::ofstream(m_folder / "options") << "a file where the folder should be";
  EXPECT_FALSE(saveHostConfig(m_folder, HostConfig{}));
}

struct HomeCase {
  const char* label;
  HomeSources sources;
  const char* home;
};

class TessalyHomeChoiceTest : public testing::TestWithParam<HomeCase> {};

TEST_P(TessalyHomeChoiceTest, ChoosesTheFolderThatHoldsTheOptions) {
  EXPECT_EQ(chooseTessalyHome(GetParam().sources), GetParam().home);
}

const HomeCase kHomes[] = {
    {"variable_wins", {"/usr/bin", false, "/srv/demo", "/x/data", "/home/u"}, "/srv/demo"},
    {"writable_program_folder", {"/opt/tessaly", true, "", "", "/home/u"}, "/opt/tessaly"},
    {"read_only_program_folder",
     {"/opt/tessaly", false, "", "", "/home/u"},
     "/home/u/.local/share/tessaly"},
    {"installed_for_everyone", {"/usr/bin", true, "", "", "/root"}, "/root/.local/share/tessaly"},
    {"installed_locally",
     {"/usr/local/bin", true, "", "", "/home/u"},
     "/home/u/.local/share/tessaly"},
    {"data_folder_named", {"/usr/bin", false, "", "/x/data", "/home/u"}, "/x/data/tessaly"},
    {"relative_data_folder_ignored",
     {"/usr/bin", false, "", "data", "/home/u"},
     "/home/u/.local/share/tessaly"},
    {"folder_beside_usr", {"/usrlocal/bin", true, "", "", "/home/u"}, "/usrlocal/bin"},
    {"nowhere_else", {"/usr/bin", false, "", "", ""}, "/usr/bin"},
};

INSTANTIATE_TEST_SUITE_P(TessalyHome, TessalyHomeChoiceTest, testing::ValuesIn(kHomes),
                         testing_support::CaseName());

class TessalyHomeEnvironmentTest : public testing_support::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    for (const char* name : {"TESSALY_HOME", "XDG_DATA_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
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
  testing_support::clearEnvironment("TESSALY_HOME");
  testing_support::clearEnvironment("XDG_DATA_HOME");
  testing_support::setEnvironment("HOME", "/home/someone");
  EXPECT_EQ(tessalyHome(m_folder / "tessaly"), m_folder);
  EXPECT_EQ(tessalyHome(m_folder / "missing" / "tessaly"), "/home/someone/.local/share/tessaly");
  testing_support::setEnvironment("XDG_DATA_HOME", "/var/data");
  EXPECT_EQ(tessalyHome("/usr/bin/tessaly"), "/var/data/tessaly");
  testing_support::setEnvironment("TESSALY_HOME", "");
  EXPECT_EQ(tessalyHome("/usr/bin/tessaly"), "/var/data/tessaly");
  testing_support::setEnvironment("TESSALY_HOME", "/srv/demo");
  EXPECT_EQ(tessalyHome("/usr/bin/tessaly"), "/srv/demo");
}

TEST(TessalyHomeTest, ProgramFileIsTheRunningProgram) {
  const std::filesystem::path program = programFilePath("ignored");
  EXPECT_TRUE(std::filesystem::is_regular_file(program)) << program;
  EXPECT_EQ(program.stem(), "settings_tests");  // "settings_tests.exe" on Windows
}

}  // namespace
}  // namespace tessaly
