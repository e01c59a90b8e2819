/*
 * Checks that a sandbox given a folder of extra items serves each saved item answer through a
 * signed gateway call, an item page and the picture host, and that a bad folder makes start() fail
 * with a reason. ExtraFolder gives each test a per-process temporary folder, emptied when made and
 * removed when destroyed. Tests write their files into it before starting the sandbox, because
 * start() is where the folder is read and judged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "api/rest_address.h"
#include "sandbox_client.h"
#include "support/case_name.h"
#include "support/process_environment.h"
#include "text/clock.h"
#include "text/code_page.h"
#include "text/marker_search.h"

namespace tessaly {
namespace {

using testing_support::SandboxClient;
using testing_support::wireTarget;

// An item answer as the saved file holds it: {{PORT}} stays in the file, and the sandbox puts its
// own port there when answering, as the expected body below shows.
const std::string kAnswer =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?><item_get_response><item><title>自带 宝贝</title>"
    "<price>9.90</price><item_imgs><item_img><url>http://img.localhost:{{PORT}}/extra/one.gif</"
    "url></item_img>"
    "</item_imgs></item></item_get_response>";

class ExtraFolder {
 public:
  // The folder name carries the process id, so test processes running side by side do not share a
  // folder.
  ExtraFolder()
      : m_path(std::filesystem::temp_directory_path() /
               ("tessaly-extra-" + testing_support::processIdText())) {
    // Removing first clears anything left under the same name by an earlier run that did not reach
    // the destructor.
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path / "pictures");
  }
  ~ExtraFolder() { std::filesystem::remove_all(m_path); }
  void write(const std::string& name, const std::string& bytes) const {
    // A temporary stream, so the file is flushed and closed at the end of this statement, before
    // the sandbox can read it; binary mode keeps the bytes as given.
    std::ofstream(m_path / name, std::ios::binary) << bytes;
  }
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

TEST(SandboxExtraItemsTest, ServesItemsAndPicturesFromTheFolder) {
  ExtraFolder folder;
  folder.write("700000000001.xml", kAnswer);
  folder.write("pictures/one.gif", "GIF89a-bytes");
  // Not named as an .xml item answer, so it is passed over and start() still succeeds.
  folder.write("notes.txt", "not an item, ignored");
  SandboxServer sandbox(SandboxOptions{0, 0, folder.path()});
  ASSERT_TRUE(sandbox.start()) << sandbox.errorText();
  const std::string port = std::to_string(sandbox.port());

  ManualClock clock(LocalTime{2013, 1, 2, 9, 5, 3, 0});
  const SandboxCredential set = sandbox.credentials().back();
  SandboxClient gateway(sandbox, "gw");
  const auto answer = gateway.get(wireTarget(buildItemGetAddress(
      "700000000001", set.appKey, set.appSecret, sandbox.hostName("gw"), clock)));
  ASSERT_TRUE(answer);
  std::string expected = kAnswer;
  // 8 is the length of "{{PORT}}"; only the first occurrence is replaced, as the answer holds one.
  expected.replace(expected.find("{{PORT}}"), 8, port);
  EXPECT_EQ(answer->body, expected);

  SandboxClient item(sandbox, "item");
  const auto page = item.get("/item.htm?id=700000000001");
  ASSERT_TRUE(page);
  EXPECT_EQ(textBetween(page->body, "itemId:\"", "\","), "700000000001");
  // The page title is GBK and runs up to a dash, so the test asks only that the item's title is
  // where the title starts.
  EXPECT_EQ(textBetween(page->body, "<title>", "-").find(utf8ToGbk("自带 宝贝")), 0u);

  SandboxClient img(sandbox, "img");
  const auto picture = img.get("/extra/one.gif");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->body, "GIF89a-bytes");
}

struct BadFolderCase {
  const char* label;
  std::string file;  // written into the folder, "" for a folder that does not exist
  std::string bytes;
  // A piece of text that errorText() must hold for the case to pass.
  std::string reason;
};

class SandboxExtraItemsRefusalTest : public testing::TestWithParam<BadFolderCase> {};

TEST_P(SandboxExtraItemsRefusalTest, DoesNotStart) {
  ExtraFolder folder;
  if (!GetParam().file.empty()) folder.write(GetParam().file, GetParam().bytes);
  // With no file to write, the path points at a child that was never made inside a folder that
  // does exist, so only the missing-folder check can fail.
  const auto path = GetParam().file.empty() ? folder.path() / "absent" : folder.path();
  SandboxServer sandbox(SandboxOptions{0, 0, path});
  EXPECT_FALSE(sandbox.start());
  EXPECT_NE(sandbox.errorText().find(GetParam().reason), std::string::npos) << sandbox.errorText();
}

INSTANTIATE_TEST_SUITE_P(Cases, SandboxExtraItemsRefusalTest,
                         testing::Values(BadFolderCase{"missing folder", "", "", "not found"},
                                         BadFolderCase{"name is not an item id", "cup.xml", kAnswer,
                                                       "ITEMID.xml"},
                                         BadFolderCase{"not an item answer", "7.xml",
                                                       "<error_response/>", "not an item answer"}),
                         testing_support::CaseName());

}  // namespace
}  // namespace tessaly
