#include "settings/host_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "settings/ini_file.h"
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

TEST(TessalyHomeTest, EnvironmentNamesTheHomeElseTheProgramFolder) {
  const char* saved = std::getenv("TESSALY_HOME");
  const std::string savedValue = saved ? saved : "";
  testing_support::clearEnvironment("TESSALY_HOME");
  EXPECT_EQ(tessalyHome("/opt/tessaly/bin/tessaly-cli"), "/opt/tessaly/bin");
  testing_support::setEnvironment("TESSALY_HOME", "");
  EXPECT_EQ(tessalyHome("/opt/tessaly/bin/tessaly-cli"), "/opt/tessaly/bin");
  testing_support::setEnvironment("TESSALY_HOME", "/srv/demo");
  EXPECT_EQ(tessalyHome("/opt/tessaly/bin/tessaly-cli"), "/srv/demo");
  if (saved) {
    testing_support::setEnvironment("TESSALY_HOME", savedValue);
  } else {
    testing_support::clearEnvironment("TESSALY_HOME");
  }
}

TEST(TessalyHomeTest, ProgramFileIsTheRunningProgram) {
  const std::filesystem::path program = programFilePath("ignored");
  EXPECT_TRUE(std::filesystem::is_regular_file(program)) << program;
  EXPECT_EQ(program.stem(), "settings_tests");  // "settings_tests.exe" on Windows
}

}  // namespace
}  // namespace tessaly
