// tessaly-cli against the sandbox's TLS mode: an https shop is collected,
// and copy reaches an https gateway and maker, each verified against the
// authority hosts.ini names; a certificate no named authority signed is
// refused with its reason, in Chinese in the log and in English on the
// terminal, and the credential sets' secrets are never shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/collect_command.h"
#include "cli/command_line.h"
#include "cli/copy_command.h"
#include "collect/list_file.h"
#include "e2e/cli_fixture.h"
#include "net/tls_trust.h"
#include "net/web_client.h"
#include "sandbox/catalogue.h"
#include "sandbox/sandbox_server.h"
#include "settings/host_config.h"
#include "support/case_name.h"
#include "support/process_environment.h"
#include "support/tls_sandboxes.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

class CliTlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!sandboxServesTls()) return;
    ASSERT_TRUE(s_sandboxes.start());
    s_home = std::filesystem::temp_directory_path() /
             ("tessaly-cli-tls-" + testing_support::processIdText());
    std::filesystem::remove_all(s_home);
    ASSERT_TRUE(s_sandboxes.own->writeHome(s_home));
    writeFile(s_home / "other-ca.pem", s_sandboxes.other->authorityPem());
  }
  static void TearDownTestSuite() {
    trustExtraAuthority({});
    s_sandboxes = {};
    std::filesystem::remove_all(s_home);
  }
  void SetUp() override {
    if (!sandboxServesTls()) GTEST_SKIP() << "this build's sandbox serves no TLS";
    s_sandboxes.own->clearRequests();
    m_folder = s_home / ("run-" + std::to_string(++s_runs));
    std::filesystem::create_directories(m_folder);
  }

  int cli(std::vector<std::string> args) {
    m_out.str("");
    m_err.str("");
    return runCommandLine(args, "/nonexistent/tessaly-cli", m_out, m_err);
  }

  static std::string port() { return std::to_string(s_sandboxes.own->port()); }

  // A list file of the first `count` items of shop 5.
  std::filesystem::path listFile(std::size_t count) const {
    std::string text;
    const auto items = s_sandboxes.own->catalogue().itemsOfShop(5);
    for (std::size_t i = 0; i < count; ++i)
      text +=
          items[i]->title + "||" + items[i]->numIid + "||" + items[i]->price + "||http://x/\r\n";
    const std::filesystem::path file = m_folder / "list.txt";
    writeFile(file, text);
    return file;
  }

  // Requests to a host by name, over TLS or not.
  std::size_t requestsTo(const std::string& name, bool tls = true) const {
    std::size_t count = 0;
    for (const RecordedRequest& request : s_sandboxes.own->requests())
      count += request.host == s_sandboxes.own->hostName(name) && request.tls == tls ? 1 : 0;
    return count;
  }

  // Everything the run showed or wrote holds none of the secrets.
  void expectNoSecretIn(const std::vector<std::string>& texts) const {
    for (const SandboxCredential& set : s_sandboxes.own->credentials())
      for (const std::string& text : texts)
        EXPECT_EQ(text.find(set.appSecret), std::string::npos) << set.appSecret << " in\n" << text;
  }

  static inline testing_support::TlsSandboxes s_sandboxes;
  static inline std::filesystem::path s_home;
  static inline int s_runs = 0;
  std::filesystem::path m_folder;
  std::ostringstream m_out;
  std::ostringstream m_err;
};

// An https address of each kind: what it names is listed whole.
struct HttpsAddressCase {
  std::string label;
  std::string mode;  // the collect option
  std::string
      address;   // after "https://"; {SHOP} is shop 2's host, {CAT} a category, {ITEM} an item
  bool oneItem;  // the first item of the category; otherwise all of it
};

class CliHttpsAddressTest : public CliTlsTest,
                            public ::testing::WithParamInterface<HttpsAddressCase> {};

TEST_P(CliHttpsAddressTest, WhatTheAddressNamesIsCollectedWhole) {
  const HttpsAddressCase& c = GetParam();
  const Catalogue& catalogue = s_sandboxes.own->catalogue();
  const int category =
      c.address.find("{CAT}") == std::string::npos ? 0 : catalogue.findShop(2)->categories[1].id;
  std::multiset<std::string> expected;
  for (const CatalogueItem* item : catalogue.itemsOfShop(2))
    if (category == 0 || item->category == category) expected.insert(item->numIid);
  if (c.oneItem) expected = {*expected.begin()};
  std::string address = "https://" + c.address;
  const auto put = [&address](const std::string& name, const std::string& value) {
    if (const std::size_t at = address.find(name); at != std::string::npos)
      address.replace(at, name.size(), value);
  };
  put("{SHOP}", s_sandboxes.own->hostName("shop2"));
  put("{CAT}", std::to_string(category));
  put("{ITEM}", *expected.begin());
  put("{PORT}", port());

  const std::filesystem::path file = m_folder / "collected.txt";
  ASSERT_EQ(cli({"collect", c.mode, address, "-o", file.string(), "--home", s_home.string(),
                 "--verbose"}),
            kCollectSucceeded)
      << m_err.str();
  const Result<ListFileRows> written = importListFile(file);
  ASSERT_TRUE(written.ok());
  std::multiset<std::string> ids;
  for (const ItemListRow& row : written->rows) ids.insert(row.id);
  EXPECT_EQ(ids, expected);
  // Every page was asked for over TLS, the readers' as the intake's.
  const std::string host = c.oneItem ? "item" : "shop2";
  EXPECT_GE(requestsTo(host), c.oneItem ? 1u : 2u);
  EXPECT_EQ(requestsTo(host, false), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CliHttpsAddressTest,
    ::testing::Values(
        HttpsAddressCase{"shop", "--shop", "{SHOP}/index.htm", false},
        HttpsAddressCase{"category", "--list", "{SHOP}/search.htm?search=y&scid={CAT}&x=1", false},
        HttpsAddressCase{"category_page", "--list", "{SHOP}/category-{CAT}.htm", false},
        HttpsAddressCase{"item", "--item", "item.localhost:{PORT}/item.htm?id={ITEM}", true}),
    testing_support::CaseName());

TEST_F(CliTlsTest, CopyTakesItsSetsAndItemsOverHttps) {
  const std::filesystem::path package = m_folder / "tls.csv";
  const std::filesystem::path log = m_folder / "log.txt";
  ASSERT_EQ(cli({"copy", listFile(3).string(), "-o", package.string(), "--home", s_home.string(),
                 "--log", log.string(), "--verbose"}),
            kCopySucceeded)
      << m_err.str();
  EXPECT_EQ(requestsTo("maker"), 1u);
  EXPECT_GE(requestsTo("gw"), 3u);
  EXPECT_EQ(requestsTo("gw", false) + requestsTo("maker", false), 0u);
  EXPECT_GT(requestsTo("img", false), 0u);  // picture addresses stay plain
  const std::string outText = m_out.str();
  const std::string errText = m_err.str();
  EXPECT_EQ(cli({"check", package.string()}), kExitSucceeded) << m_out.str() << m_err.str();
  expectNoSecretIn({outText, errText, readFile(log), readFile(package)});
}

// Homes whose hosts.ini trusts no authority that signed the sandbox's
// certificate.
struct WrongAuthorityCase {
  std::string label;
  bool namesAnother;  // another sandbox's authority; otherwise none
};

class CliWrongAuthorityTest : public CliTlsTest,
                              public ::testing::WithParamInterface<WrongAuthorityCase> {
 protected:
  // A copy of the suite's home with the case's authority, and with the
  // credential sets in a local file when `localSets` (so only the gateway
  // is asked over https).
  std::filesystem::path wrongHome(bool localSets) {
    const std::filesystem::path home = m_folder / (localSets ? "gateway-home" : "home");
    HostConfig hosts = loadHostConfig(s_home);
    hosts.authorityFile =
        GetParam().namesAnother ? s_home / "other-ca.pem" : std::filesystem::path();
    EXPECT_TRUE(saveHostConfig(home, hosts));
    if (localSets) {
      trustExtraAuthority({});
      const NetResult sets =
          fetchResult("http://" + s_sandboxes.own->hostName("maker") + "/vantor_api//app3.xml");
      EXPECT_TRUE(sets.ok()) << sets.failure().detail;
      writeFile(home / "options" / "app3.xml", sets.ok() ? sets->body : std::string());
    }
    return home;
  }
};

TEST_P(CliWrongAuthorityTest, CertificateIsRefusedWithItsReason) {
  const std::string refused = "the server's certificate is not trusted";

  const std::filesystem::path list = m_folder / "shop.txt";
  const std::filesystem::path home = wrongHome(false);
  EXPECT_EQ(cli({"collect", "--shop", "https://" + s_sandboxes.own->hostName("shop4") + "/", "-o",
                 list.string(), "--home", home.string(), "--verbose"}),
            kCollectPagesMissed);
  EXPECT_NE(m_err.str().find("could not be read: " + refused), std::string::npos) << m_err.str();
  EXPECT_NE(m_out.str().find("第一页没有读到：安全连接失败"), std::string::npos) << m_out.str();
  EXPECT_FALSE(std::filesystem::exists(list));

  const std::filesystem::path package = m_folder / "x.csv";
  EXPECT_EQ(cli({"copy", listFile(1).string(), "-o", package.string(), "--home", home.string()}),
            kCopyUsageError);
  EXPECT_NE(m_err.str().find(refused), std::string::npos) << m_err.str();
  EXPECT_EQ(requestsTo("gw"), 0u);
  EXPECT_FALSE(std::filesystem::exists(package));

  const std::filesystem::path log = m_folder / "log.txt";
  EXPECT_EQ(cli({"copy", listFile(2).string(), "-o", package.string(), "--home",
                 wrongHome(true).string(), "--log", log.string()}),
            kCopyNoPackage);
  const std::string shown = m_out.str() + m_err.str();
  EXPECT_NE(shown.find("secure connection failed"), std::string::npos) << shown;
  EXPECT_NE(shown.find(refused), std::string::npos) << shown;
  EXPECT_NE(readFile(log).find(utf8ToGbk("安全连接失败")), std::string::npos)
      << gbkToUtf8(readFile(log));
  expectNoSecretIn({m_out.str(), m_err.str(), readFile(log)});
}

INSTANTIATE_TEST_SUITE_P(Homes, CliWrongAuthorityTest,
                         ::testing::Values(WrongAuthorityCase{"no_authority_named", false},
                                           WrongAuthorityCase{"another_authority", true}),
                         testing_support::CaseName());

}  // namespace
}  // namespace tessaly
