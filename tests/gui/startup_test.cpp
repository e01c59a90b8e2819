#include "app/startup.h"

#include <unistd.h>

#include <QSignalSpy>
#include <QTest>
#include <fstream>

#include "gui/window_fixture.h"
#include "settings/host_config.h"
#include "support/case_name.h"

namespace tessaly::gui_test {
namespace {

enum class Maker { sandbox, unreachable };

struct StartupCase {
  const char* label;
  Maker maker;
  bool localCredentials;  // options/app3.xml with one set
  bool starts;
};

class StartupTest : public ::testing::TestWithParam<StartupCase> {
 protected:
  void SetUp() override {
    m_home = std::filesystem::temp_directory_path() /
             ("tessaly-gui-startup-" + std::to_string(::getpid()) + "-" + GetParam().label);
    std::filesystem::remove_all(m_home);
    std::filesystem::create_directories(m_home);
  }
  void TearDown() override { std::filesystem::remove_all(m_home); }

  std::filesystem::path m_home;
};

// Start-up reaches a visible main window with credential sets from the
// maker's server or from a local file, and ends with the message otherwise.
TEST_P(StartupTest, StartsOrEndsWithTheMessage) {
  const StartupCase& c = GetParam();
  if (c.maker == Maker::sandbox) {
    ASSERT_TRUE(sandbox().writeHome(m_home));
  } else {
    HostConfig hosts;
    hosts.maker = "127.0.0.1:1";  // nothing listens there
    ASSERT_TRUE(saveHostConfig(m_home, hosts));
  }
  if (c.localCredentials) {
    std::ofstream(m_home / "options" / "app3.xml", std::ios::binary)
        << "<?xml version=\"1.0\"?>\n<apps><app appkey=\"k1\" appsecret=\"s1\" /></apps>\n";
  }
  ModalAnswerer answerer;
  Startup startup(m_home);
  QSignalSpy finished(&startup, &Startup::finished);

  startup.begin();

  ASSERT_TRUE(finished.wait(30000));
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(finished.at(0).at(0).toBool(), c.starts);
  if (c.starts) {
    ASSERT_NE(startup.mainWindow(), nullptr);
    EXPECT_TRUE(startup.mainWindow()->isVisible());
    EXPECT_TRUE(answerer.boxes().empty());
  } else {
    EXPECT_EQ(startup.mainWindow(), nullptr);
    ASSERT_EQ(answerer.boxes().size(), 1u);
    EXPECT_EQ(answerer.boxes()[0].title, qs("提示"));
    EXPECT_EQ(answerer.boxes()[0].text, qs("预定信息 加载失败，请重新启动--"));
  }
}

const StartupCase kStarts[] = {
    {"sets_from_the_maker", Maker::sandbox, false, true},
    {"sets_from_the_local_file", Maker::unreachable, true, true},
    {"no_sets_anywhere", Maker::unreachable, false, false},
};

INSTANTIATE_TEST_SUITE_P(Startup, StartupTest, ::testing::ValuesIn(kStarts),
                         testing_support::CaseName());

}  // namespace
}  // namespace tessaly::gui_test
