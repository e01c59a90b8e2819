/*
 * Tests loadStartup, which looks for credential sets first in a local file under the home folder
 * and otherwise asks the maker host named in hosts.ini. It records each place it tried and the
 * problem found there. In the table a scripted fetch stands in for the network, so a test can
 * check which address was asked and what the reply led to. The last test uses a loopback listener
 * to show that a stop request ends a wait on the maker.
 */
#include "api/startup_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <thread>

#include "../net/loopback_server.h"
#include "settings/host_config.h"
#include "support/case_name.h"

namespace tessaly {

// Lets GoogleTest print credential sets in failure messages; it sits in the tessaly namespace so
// argument-dependent lookup finds it.
void PrintTo(const CredentialSet& set, std::ostream* out) {
  *out << "{" << set.appKey << ", " << set.appSecret << "}";
}

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::string kMakerFile = "<r><a appkey=\"server\" appsecret=\"s\"/></r>";

// A home folder of its own for each test, removed afterwards.
class StartupHomeTest : public testing::Test {
 protected:
  void SetUp() override {
    // Parameterized test names contain a slash, which would nest folders, so it is replaced.
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    m_home = std::filesystem::temp_directory_path() / ("tessaly-startup-" + name);
    // Clears anything left by an earlier run before the folders are made.
    std::filesystem::remove_all(m_home);
    std::filesystem::create_directories(m_home / "options");
  }
  void TearDown() override { std::filesystem::remove_all(m_home); }

  void writeLocalFile(const std::string& text) {
    std::ofstream(localCredentialFile(m_home), std::ios::binary) << text;
  }
  void setMaker(const std::string& host) {
    HostConfig hosts;
    hosts.maker = host;
    hosts.gateway = "gw.localhost:81";
    // An ASSERT in a void helper ends only the helper, so the test goes on after a failed save.
    ASSERT_TRUE(saveHostConfig(m_home, hosts));
  }

  std::filesystem::path m_home;
};

struct LoadCase {
  std::string label;
  std::optional<std::string> localFile;  // not written when absent
  std::string maker;                     // no hosts.ini when empty
  NetResult makerReply;
  std::vector<CredentialSet> sets;
  bool makerAsked;
  // Each place tried: "local", "hosts" or "maker", and a piece of its problem.
  std::vector<std::pair<std::string, std::string>> tried;
};

class StartupLoadTest : public StartupHomeTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(StartupLoadTest, FindsTheSetsOrSaysWhereItLooked) {
  const LoadCase& c = GetParam();
  if (c.localFile) writeLocalFile(*c.localFile);
  if (!c.maker.empty()) setMaker(c.maker);
  std::vector<std::string> asked;
  const StartupConfig config =
      loadStartup(m_home, {}, [&](const std::string& address, std::stop_token) {
        asked.push_back(address);
        return c.makerReply;
      });

  EXPECT_EQ(config.credentials.sets(), c.sets);
  EXPECT_EQ(config.ok(), !c.sets.empty());
  // The maker is asked at most once, at a fixed path on its host.
  EXPECT_EQ(asked, c.makerAsked
                       ? std::vector<std::string>{"http://" + c.maker + "/vantor_api//app3.xml"}
                       : std::vector<std::string>{});
  ASSERT_EQ(config.tried.size(), c.tried.size()) << startupProblems(config);
  for (std::size_t i = 0; i < c.tried.size(); ++i) {
    const auto& [where, problem] = c.tried[i];
    // Each tried entry names the local file, the hosts file or the address the maker was asked at.
    const std::string expectedWhere = where == "local"   ? localCredentialFile(m_home).string()
                                      : where == "hosts" ? hostsFilePath(m_home).string()
                                                         : asked.at(0);
    EXPECT_EQ(config.tried[i].where, expectedWhere);
    // Only a piece of each problem text is matched.
    EXPECT_NE(config.tried[i].problem.find(problem), std::string::npos) << config.tried[i].problem;
  }
  if (!c.maker.empty()) {
    EXPECT_EQ(config.hosts.gateway, "gw.localhost:81");
  }
}

// In maker_answer_without_sets, 28 bytes is the length of the 502 body: 6 for <html>, 15 for the
// text and 7 for </html>.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupLoadTest,
    testing::Values(LoadCase{"local_file_comes_first",
                             "<r><a appkey=\"local\" appsecret=\"s\"/></r>",
                             "maker.localhost:81",
                             NetAnswer{kMakerFile, 200},
                             {{"local", "s"}},
                             false,
                             {}},
                    LoadCase{"maker_when_no_local_sets",
                             "<r></r>",
                             "maker.localhost:81",
                             NetAnswer{kMakerFile, 200},
                             {{"server", "s"}},
                             true,
                             {{"local", "no credential set"}}},
                    LoadCase{"nothing_without_local_file_or_maker",
                             std::nullopt,
                             "",
                             NetAnswer{kMakerFile, 200},
                             {},
                             false,
                             {{"local", "not there"}, {"hosts", "no maker host"}}},
                    LoadCase{"maker_unreachable",
                             std::nullopt,
                             "maker.localhost:81",
                             Failure{FailureKind::connectionRefused, {}, "Connection refused"},
                             {},
                             true,
                             {{"local", "not there"}, {"maker", "no answer: Connection refused"}}},
                    LoadCase{"maker_answer_without_sets",
                             std::nullopt,
                             "maker.localhost:81",
                             NetAnswer{"<html>502 Bad Gateway</html>", 502},
                             {},
                             true,
                             {{"local", "not there"}, {"maker", "status 502, 28 bytes"}}}),
    testing_support::CaseName());

TEST_F(StartupHomeTest, StopDuringASilentMakerEndsTheLoadPromptly) {
  testing_support::SilentListener silent;
  const std::string address = silent.address("/");
  setMaker(address.substr(7, address.size() - 8));  // "127.0.0.1:PORT"
  std::stop_source source;
  std::optional<StartupConfig> config;
  Clock::time_point returned;
  std::thread loader([&] {
    config = loadStartup(m_home, source.get_token());
    returned = Clock::now();
  });
  // Gives the loader time to reach the maker before stopping it.
  std::this_thread::sleep_for(milliseconds(300));
  const auto stopped = Clock::now();
  source.request_stop();
  loader.join();
  ASSERT_TRUE(config);
  EXPECT_FALSE(config->ok());
  // The loader must return within one second of the stop request.
  EXPECT_LT(returned - stopped, milliseconds(1000));
  ASSERT_EQ(config->tried.size(), 2u);
  // The first entry is the missing local file, and the second records the stopped wait on the
  // maker.
  EXPECT_EQ(config->tried[1].problem, "no answer: stopped");
}

}  // namespace
}  // namespace tessaly
