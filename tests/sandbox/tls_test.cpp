/*
 * Exercises the sandbox server's TLS mode end to end through the program's own web client. One
 * pair of TLS sandboxes is started for the whole suite, and each one's certificate authority is
 * written as a PEM file into a temporary folder named after the process. Each trust case points
 * the client's extra authority at one of those files, or at none, and puts the own sandbox's port
 * into the address. It then checks either the answer's body or a failure of kind tls. The other
 * tests check the home the sandbox writes, the standalone program's ready line on non-Windows
 * builds, and that a plain sandbox names no authority.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "net/tls_trust.h"
#include "net/web_client.h"
#include "sandbox/sandbox_server.h"
#include "settings/host_config.h"
#include "support/case_name.h"
#include "support/process_environment.h"
#include "support/tls_sandboxes.h"

namespace tessaly {
namespace {

// The sandbox's TLS mode, through the program's own web client: https is
// verified against the authority the sandbox made, and nothing else, while
// plain http keeps answering on the same port.
class SandboxTlsTest : public ::testing::Test {
 protected:
  // Runs once before the suite's tests; when the build serves no TLS the sandboxes are not
  // started, and SetUp then skips every test.
  static void SetUpTestSuite() {
    if (!sandboxServesTls()) return;
    ASSERT_TRUE(s_sandboxes.start());
    // The process id in the name keeps test processes running at the same time from sharing, or
    // removing, each other's folder.
    s_folder = std::filesystem::temp_directory_path() /
               ("tessaly-sandbox-tls-" + testing_support::processIdText());
    std::filesystem::create_directories(s_folder);
    // The temporary stream is closed and flushed at the end of the statement, so both PEM files
    // are complete on disk before any test names them.
    std::ofstream(s_folder / "own.pem", std::ios::binary) << s_sandboxes.own->authorityPem();
    std::ofstream(s_folder / "other.pem", std::ios::binary) << s_sandboxes.other->authorityPem();
  }
  void SetUp() override {
    if (!sandboxServesTls()) GTEST_SKIP() << "this build's sandbox serves no TLS";
  }
  static void TearDownTestSuite() {
    // Clears the extra authority that the trust cases leave set, so that tests run after this
    // suite do not inherit it.
    trustExtraAuthority({});
    // The sandboxes are released before their folder is removed.
    s_sandboxes = {};
    std::filesystem::remove_all(s_folder);
  }

  static inline testing_support::TlsSandboxes s_sandboxes;
  static inline std::filesystem::path s_folder;
};

// One row of the trust table: which authority file to trust, which address to fetch, and whether
// the fetch must succeed.
struct TrustCase {
  std::string label;
  std::string authority;  // file in the suite's folder; empty: none named
  std::string address;    // {PORT} stands for the sandbox's port
  bool answered;
  std::string text;  // in the answer's body, or in the failure's message
};

class SandboxTlsTrustTest : public SandboxTlsTest,
                            public ::testing::WithParamInterface<TrustCase> {};

TEST_P(SandboxTlsTrustTest, HttpsIsVerifiedAgainstTheNamedAuthorityOnly) {
  const TrustCase& c = GetParam();
  // An empty authority is passed as an empty path. "missing.pem" names a file that is never
  // written, and it must leave https just as unverified as no authority at all.
  trustExtraAuthority(c.authority.empty() ? std::filesystem::path() : s_folder / c.authority);
  std::string address = c.address;
  address.replace(address.find("{PORT}"), 6, std::to_string(s_sandboxes.own->port()));
  const NetResult result = fetchResult(address);
  if (c.answered) {
    ASSERT_TRUE(result.ok()) << result.failure().detail;
    EXPECT_NE(result->body.find(c.text), std::string::npos) << result->body;
  } else {
    ASSERT_FALSE(result.ok()) << result->body;
    const std::string& detail = result.failure().detail;
    // The kind must be tls, so a refused or failed connection of any other kind cannot pass a case
    // that expects rejection.
    EXPECT_EQ(result.failure().kind, FailureKind::tls) << detail;
    EXPECT_NE(detail.find(c.text), std::string::npos) << detail;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Authorities, SandboxTlsTrustTest,
    ::testing::Values(
        TrustCase{"own_authority", "own.pem", "https://maker.localhost:{PORT}/vantor_api//app3.xml",
                  true, "<apps>"},
        TrustCase{"own_authority_by_address", "own.pem",
                  "https://127.0.0.1:{PORT}/vantor_api//app3.xml", true, ""},
        TrustCase{"another_sandboxs_authority", "other.pem",
                  "https://maker.localhost:{PORT}/vantor_api//app3.xml", false,
                  "the server's certificate is not trusted"},
        TrustCase{"no_authority_named", "", "https://maker.localhost:{PORT}/vantor_api//app3.xml",
                  false, "the server's certificate is not trusted"},
        TrustCase{"authority_file_missing", "missing.pem",
                  "https://maker.localhost:{PORT}/vantor_api//app3.xml", false,
                  "the server's certificate is not trusted"},
        TrustCase{"plain_http_beside_it", "", "http://maker.localhost:{PORT}/vantor_api//app3.xml",
                  true, "<apps>"}),
    testing_support::CaseName());

// writeHome points gateway and maker at https on the own sandbox's port, leaves item as a bare
// host and port, and puts the authority file under options.
TEST_F(SandboxTlsTest, HomeNamesHttpsServicesAndTheAuthority) {
  const std::filesystem::path home = s_folder / "home";
  ASSERT_TRUE(s_sandboxes.own->writeHome(home));
  const HostConfig hosts = loadHostConfig(home);
  const std::string port = std::to_string(s_sandboxes.own->port());
  EXPECT_EQ(hosts.gateway, "https://gw.localhost:" + port);
  EXPECT_EQ(hosts.maker, "https://maker.localhost:" + port);
  EXPECT_EQ(hosts.item, "item.localhost:" + port);
  EXPECT_EQ(hosts.authorityFile, home / "options" / kSandboxAuthorityFile);
  // Reading the file back shows the home holds a copy of the sandbox's authority, byte for byte,
  // starting with a PEM certificate header.
  std::ifstream in(hosts.authorityFile, std::ios::binary);
  std::ostringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), s_sandboxes.own->authorityPem());
  EXPECT_EQ(written.str().rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
}

#ifndef _WIN32
// The program itself: --tls with --home writes a home through which https
// verifies, and the ready line says both are served.
TEST_F(SandboxTlsTest, ProgramServesHttpsWithTheAuthorityItWritesHome) {
  const std::filesystem::path home = s_folder / "program";
  // The shell runs the program in the background and echoes its pid, so the pipe's first line is
  // the pid and its second is the program's ready line.
  const std::string command =
      std::string(TESSALY_SANDBOX_PROGRAM) + " --tls --home " + home.string() + " & echo $!";
  FILE* lines = popen(command.c_str(), "r");
  ASSERT_NE(lines, nullptr);
  char pid[32] = {};
  char ready[128] = {};
  // The ready line is read before the home is loaded, so the program has written the home by the
  // time loadHostConfig looks at it.
  const bool read = std::fgets(pid, sizeof pid, lines) && std::fgets(ready, sizeof ready, lines);
  const HostConfig hosts = loadHostConfig(home);
  trustExtraAuthority(hosts.authorityFile);
  const NetResult sets = fetchResult(serviceOrigin(hosts.maker) + "/vantor_api//app3.xml");
  // The program is stopped before any assertion can return early, so a failed check does not leave
  // it running.
  if (read) kill(static_cast<pid_t>(std::stol(pid)), SIGTERM);
  pclose(lines);
  ASSERT_TRUE(read);
  const std::string line = ready;
  ASSERT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;
  EXPECT_NE(line.find(" (http and https)\n"), std::string::npos) << line;
  EXPECT_EQ(hosts.maker.rfind("https://maker.localhost:", 0), 0u) << hosts.maker;
  ASSERT_TRUE(sets.ok()) << sets.failure().detail;
  EXPECT_NE(sets->body.find("<apps>"), std::string::npos);
}
#endif

// A sandbox started without TLS has an empty authority PEM.
TEST(SandboxPlainTest, NamesNoAuthority) {
  SandboxServer server;
  ASSERT_TRUE(server.start()) << server.errorText();
  EXPECT_TRUE(server.authorityPem().empty());
}

}  // namespace
}  // namespace tessaly
