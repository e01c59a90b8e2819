/*
 * Checks the rest of the sandbox: the hosts file it writes into a home folder, the maker host's
 * credential file and GBK pages, picture serving, refusal to start on a busy port, and, outside
 * Windows, the stand-alone program run as a child process. Requests go through SandboxClient
 * against the shared sandbox. Results are compared with the sandbox's own catalogue, credential
 * sets, host names and port, so no test hard-codes a port.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sandbox/catalogue.h"
#include "sandbox_client.h"
#include "settings/host_config.h"
#include "support/case_name.h"
#include "support/process_environment.h"
#include "text/code_page.h"
#include "xml/xml_document.h"

namespace tessaly {
namespace {

using testing_support::SandboxClient;
using testing_support::sharedSandbox;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The process id in the name keeps concurrent runs apart. Leftovers from an earlier run are
// removed, but the folder itself is not created here.
std::filesystem::path freshFolder(const std::string& name) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("tessaly-sandbox-" + name + "-" + testing_support::processIdText());
  std::filesystem::remove_all(folder);
  return folder;
}

TEST(SandboxHomeTest, WritesHostsFilePointingEveryHostAtItself) {
  const auto home = freshFolder("home");
  ASSERT_TRUE(sharedSandbox().writeHome(home));
  const HostConfig hosts = loadHostConfig(home);
  const std::string port = std::to_string(sharedSandbox().port());
  // Every host is its name plus ".localhost" and the sandbox's port, for example
  // "gw.localhost:5123".
  EXPECT_EQ(hosts.gateway, "gw.localhost:" + port);
  EXPECT_EQ(hosts.maker, "maker.localhost:" + port);
  EXPECT_EQ(hosts.item, "item.localhost:" + port);
  EXPECT_EQ(hosts.mall, "detail.localhost:" + port);
  EXPECT_EQ(hosts.exampleShop, "shop1.localhost:" + port);
  const Catalogue& catalogue = sharedSandbox().catalogue();
  const CatalogueItem& item = *catalogue.itemsOfShop(1).front();
  EXPECT_EQ(hosts.exampleItem, "http://" + std::string(item.mall ? "detail" : "item") +
                                   ".localhost:" + port + "/item.htm?id=" + item.numIid);
  // The example list address uses the first category of shop 1 and the hotsell order.
  EXPECT_EQ(hosts.exampleList, "http://shop1.localhost:" + port + "/search.htm?search=y&scid=" +
                                   std::to_string(catalogue.findShop(1)->categories.front().id) +
                                   "&orderType=hotsell");
  const std::string text = readFile(home / "options" / "hosts.ini");
  // rfind at position 0 only tests whether the file starts with "[hosts]".
  EXPECT_EQ(text.rfind("[hosts]", 0), 0u) << text;
  std::filesystem::remove_all(home);
}

TEST(SandboxMakerTest, CredentialFileListsTheSetsTheGatewayKnows) {
  SandboxClient maker(sharedSandbox(), "maker");
  const auto result = maker.get("/vantor_api//app3.xml");
  ASSERT_TRUE(result);
  XmlDocument file;
  ASSERT_TRUE(file.loadBytes(result->body));
  const auto sets = sharedSandbox().credentials();
  // The file must list as many entries as the sandbox has credential sets. Entry i + 1, counted
  // from 1, must hold set i's key and secret, in the same order.
  ASSERT_EQ(file.childCount("@1"), static_cast<int>(sets.size()));
  for (std::size_t i = 0; i < sets.size(); ++i) {
    std::string key, secret;
    ASSERT_TRUE(file.tryAttribute("@1/@" + std::to_string(i + 1), "appkey", key));
    ASSERT_TRUE(file.tryAttribute("@1/@" + std::to_string(i + 1), "appsecret", secret));
    EXPECT_EQ(key, sets[i].appKey);
    EXPECT_EQ(secret, sets[i].appSecret);
  }
  const auto single = maker.get("/vantor_api/app3.xml");
  ASSERT_TRUE(single);
  EXPECT_EQ(single->status, 404) << "only the address with two slashes is served";
}

TEST(SandboxMakerTest, NewsAndHelpPagesAreGbkHtml) {
  SandboxClient maker(sharedSandbox(), "maker");
  for (const char* path : {"/news.html", "/vantorhelp.html"}) {
    const auto result = maker.get(path);
    ASSERT_TRUE(result) << path;
    EXPECT_EQ(result->status, 200);
    // Content-Type must name GBK, and the product name is searched for only after the body is
    // converted from GBK.
    EXPECT_NE(result->get_header_value("Content-Type").find("GBK"), std::string::npos);
    EXPECT_NE(gbkToUtf8(result->body).find("Tessaly"), std::string::npos);
  }
  const auto help = maker.get("/vantorhelp.html");
  ASSERT_TRUE(help);
  // The help page's example shop address must carry the sandbox's host name with its port.
  EXPECT_NE(help->body.find("http://" + sharedSandbox().hostName("shop1") + "/?spm="),
            std::string::npos)
      << "the example shop address names the sandbox's port";
}

struct PictureCase {
  const char* label;
  std::string pathPart;  // picks the first catalogue picture whose path holds it
  std::string target;    // appended to the path as sent
  int status;
  std::string magic;  // first bytes expected, "" for an empty body
};

class SandboxPictureTest : public testing::TestWithParam<PictureCase> {};

// Bytes from 0x80 up become %XX in upper-case hex, and all other bytes stay as they are; for
// example, byte 0xC1 becomes "%C1". hex has room for '%', two digits and the terminating zero.
std::string percentEncodeHigh(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

TEST_P(SandboxPictureTest, ServesRealPictureBytes) {
  const CataloguePicture* picture = nullptr;
  for (const CataloguePicture& p : sharedSandbox().catalogue().pictures)
    if (!picture && p.path.find(utf8ToGbk(GetParam().pathPart)) != std::string::npos) picture = &p;
  ASSERT_NE(picture, nullptr);
  SandboxClient img(sharedSandbox(), "img");
  // Catalogue paths are in GBK, so their high bytes are sent as escapes, while target is appended
  // unchanged.
  const auto result = img.get(percentEncodeHigh(picture->path) + GetParam().target);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, GetParam().status);
  // For cases with a status other than 200, only the status is checked.
  if (GetParam().status != 200) return;
  if (GetParam().magic.empty()) {
    EXPECT_EQ(result->body, "");
  } else {
    EXPECT_EQ(result->body.substr(0, GetParam().magic.size()), GetParam().magic);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SandboxPictureTest,
    testing::Values(PictureCase{"jpeg", "_1.jpg", "", 200, std::string("\xFF\xD8\xFF", 3)},
                    PictureCase{"png", "_1.png", "", 200, "\x89PNG\r\n\x1A\n"},
                    PictureCase{"gif", "_1.gif", "", 200, "GIF89a"},
                    PictureCase{"bmp", "_1.bmp", "", 200, "BM"},
                    PictureCase{"chinese name sent as gbk escapes", "细节图", "", 200,
                                std::string("\xFF\xD8", 2)},
                    PictureCase{"ampersand cleaned", "_q.jpg", "?w=750&h=500", 200,
                                std::string("\xFF\xD8", 2)},
                    PictureCase{"ampersand left as amp;", "_q.jpg", "?w=750&amp;h=500", 404, ""},
                    PictureCase{"missing", "/taobao/i1/missing_", "", 404, ""},
                    PictureCase{"empty", "/taobao/desc/empty_", "", 200, ""}),
    testing_support::CaseName());

TEST(SandboxStartTest, BusyPortIsAFailureWithItsReason) {
  // A second server asked for the shared sandbox's port must fail to start, name that address in
  // its error, and report port 0.
  SandboxServer second(SandboxOptions{sharedSandbox().port(), 0, {}});
  EXPECT_FALSE(second.start());
  EXPECT_NE(second.errorText().find("127.0.0.1:" + std::to_string(sharedSandbox().port())),
            std::string::npos)
      << second.errorText();
  EXPECT_EQ(second.port(), 0);
}

#ifndef _WIN32
// The program as the CLI demo and the README start it (a child process and
// its stop signal, as on Linux).
TEST(SandboxProgramTest, PrintsTheReadyLineWritesHomeAndStopsOnTerm) {
  const auto home = freshFolder("program");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's standard output goes into the pipe. If exec fails, _exit(127) keeps the child
    // from running the rest of the test.
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    // Port 0 lets the program pick a free port, which it reports in its ready line.
    execl(TESSALY_SANDBOX_PROGRAM, TESSALY_SANDBOX_PROGRAM, "--port", "0", "--home", home.c_str(),
          "--latency-ms", "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes its write end so that fgets sees end of file if the child exits without
  // writing.
  close(out[1]);
  FILE* lines = fdopen(out[0], "r");
  char line[128] = {};
  const auto start = std::chrono::steady_clock::now();
  ASSERT_NE(std::fgets(line, sizeof line, lines), nullptr);
  // The ready line must arrive within 5 seconds of the fork.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  const std::string ready = line;
  ASSERT_EQ(ready.rfind("listening on 127.0.0.1:", 0), 0u) << ready;
  const std::string port = ready.substr(23, ready.size() - 24);
  // The home folder the program wrote must point the gateway at the port it reported.
  EXPECT_EQ(loadHostConfig(home).gateway, "gw.localhost:" + port);

  httplib::Client client("127.0.0.1", std::stoi(port));
  const auto news = client.Get("/news.html", {{"Host", "maker.localhost:" + port}});
  ASSERT_TRUE(news);
  EXPECT_EQ(news->status, 200);

  // SIGTERM must end the program normally, with exit code 0.
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::fclose(lines);
  std::filesystem::remove_all(home);
}
#endif

}  // namespace
}  // namespace tessaly
