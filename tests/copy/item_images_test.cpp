/*
 * Exercises ItemImages in its two passes. The description pass downloads <IMG> and background
 * pictures, rewrites their addresses to local file addresses, and applies the failure mode to
 * pictures that fail. The list pass turns the main and sale-property pictures of an item answer
 * into 32-character-named .tbi files and into entry text. Each test wires a ManualClock, an
 * OperationLog and a RunScope together and answers downloads from FakeDownloads. It then compares
 * the rewritten text, the files on disk and the log bodies. Failures gathered during a pass are
 * read through takeFailures, which hands each one out only once. Folder naming, picture naming,
 * stopping and case-insensitive replacing are covered as well.
 */
#include "copy/item_images.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>

#include "api/md5_hex.h"
#include "api/timestamp_text.h"
#include "copy/package_paths.h"
#include "copy/picture_type.h"
#include "copy_test_support.h"
#include "picture_calls.h"
#include "shared/path_text.h"
#include "support/case_name.h"
#include "xml/xml_document.h"

namespace tessaly {
namespace {

using copy_testing::descriptionPicturesOnly;
using copy_testing::emptyListPassLines;
using copy_testing::FakeDownloads;
using copy_testing::kGif;
using copy_testing::kJpg;
using copy_testing::listPictures;
using copy_testing::logBodies;
using copy_testing::readFile;
using copy_testing::TempFolder;
using copy_testing::transfersFrom;

// ---- description pictures ---------------------------------------------------

constexpr int kWorker = 2;
// kWorker, kRow and kTotal form the PictureStep passed in below. d1 and its siblings spell the
// same 2, 3 and 7 into the expected log text, so changing one means changing both.
constexpr int kRow = 3;
constexpr int kTotal = 7;

// The progress line logged for description picture i of n. d2 adds the suffix logged when
// taobaoOnly skips a picture on another host.
std::string d1(int i, int n) {
  return " 线程：2  正在下载第:3/7 个宝贝 描述图片 " + std::to_string(i) + "/" + std::to_string(n);
}
std::string d2(int i, int n) { return d1(i, n) + "  非淘宝空间图片 已跳过"; }
// The line logged for a picture that came back empty or failed. The cases use d3 in remove mode,
// d4 when a retry starts, and d5 when the retry also fails and the address is dropped.
std::string dEmpty(const std::string& what, int i, int n) {
  return " 线程：2  第:3/7 个宝贝 描述图片 内容为空 " + what + " " + std::to_string(i) + "/" +
         std::to_string(n);
}
std::string d3(int i, int n) { return dEmpty("已经删除", i, n); }
std::string d4(int i, int n) { return dEmpty("正在重新下载", i, n); }
std::string d5(int i, int n) { return dEmpty("重新下载失败===已经删除图片", i, n); }
// The line logged when an answer is not a picture. start is how the detail shows the leading
// bytes: as text for an HTML page, in hex for other bytes, as the cases give it.
std::string notPicture(const std::string& start, const std::string& address, int i, int n) {
  return " 线程：2  第:3/7 个宝贝 描述图片 下载的不是图片：http://" + address +
         "。图片地址可能已失效（详情：not a picture: starts with " + start + "） " +
         std::to_string(i) + "/" + std::to_string(n);
}

struct DescCase {
  std::string label;
  // Quotes inside desc are doubled, as the descriptions hold them.
  std::string desc;  // UTF-8; "{name}" in expectedDesc stands for the local address of name
  bool taobaoOnly = false;
  PictureFailureMode mode = PictureFailureMode::keep;
  // Each address maps to its answers, given in the order the requests arrive. A retry therefore
  // gets the second answer, and a second request for the same address would get the second answer
  // too.
  std::vector<std::pair<std::string, std::vector<std::string>>> downloads;  // UTF-8 addresses
  std::string expectedDesc;
  std::vector<std::string> expectedLog;
  // One entry per stored file. An address fetched twice still lists one file.
  std::vector<std::pair<std::string, std::string>> expectedFiles;  // UTF-8 address -> bytes
};

// The file name a description picture address gets.
std::string descName(const std::string& addressUtf8, const std::string& extension) {
  // The name hashes the GBK bytes of the address as written in the description, with any entity
  // kept, and adds the extension judged from the picture's bytes, not from the address.
  return md5Hex(utf8ToGbk(addressUtf8), true) + "." + extension;
}

// A local picture's address as descriptions hold it (UTF-8): "file://" and
// the absolute path on Linux, "file:///" and the drive path on Windows.
std::string localAddressForm(const std::filesystem::path& absoluteFile) {
#ifdef _WIN32
  return "file:///" + utf8FromPath(absoluteFile);
#else
  return "file://" + utf8FromPath(absoluteFile);
#endif
}

class DescriptionPicturesTest : public ::testing::TestWithParam<DescCase> {};

TEST_P(DescriptionPicturesTest, RewritesDescriptionWritesFilesAndLogs) {
  const DescCase& c = GetParam();
  TempFolder temp("desc-pictures");
  const std::filesystem::path package = temp.path() / "shop1";
  // The title "Red. c/u\p" becomes the folder "Red cup": the dot, slash and backslash are dropped,
  // and the spaces stay.
  const std::filesystem::path folder = package / "Red cup";
  ManualClock clock;
  OperationLog log(clock);
  RunScope scope(log);
  FakeDownloads downloads;
  // Download addresses are stored as GBK because ItemImages looks them up in GBK.
  for (const auto& [address, answers] : c.downloads) downloads.set(utf8ToGbk(address), answers);
  ItemImages images(scope, clock, transfersFrom(downloads));

  std::string desc = utf8ToGbk(c.desc);
  const std::string title = "Red. c/u\\p";
  const PictureStep step{kWorker, kRow, kTotal};
  ASSERT_TRUE(
      descriptionPicturesOnly(images, desc, {title, "42"}, package, step, c.taobaoOnly, c.mode));

  // Every "{address}" placeholder in the expected text is swapped for the local file address
  // before the compare. The same loop also checks each stored file's bytes.
  std::string expected = c.expectedDesc;
  for (const auto& [address, bytes] : c.expectedFiles) {
    const std::string name = descName(address, pictureFileExtension(bytes));
    const std::string placeholder = "{" + address + "}";
    const std::string local = localAddressForm(folder / name);
    // The search restarts from the beginning after each replacement; this ends because the local
    // address never contains the braces of the placeholder.
    for (std::size_t at; (at = expected.find(placeholder)) != std::string::npos;) {
      expected.replace(at, placeholder.size(), local);
    }
    EXPECT_EQ(readFile(folder / name), bytes) << name;
  }
  EXPECT_EQ(gbkToUtf8(desc), expected);
  std::vector<std::string> expectedLog = c.expectedLog;
  // The helper's log ends with the lines of an empty list pass for this step, so those lines
  // follow the case's own lines.
  for (const std::string& line : emptyListPassLines(step)) expectedLog.push_back(line);
  EXPECT_EQ(logBodies(log, clock.now()), expectedLog);
  std::size_t files = 0;
  // The folder is never made when no picture was stored, so the count stays 0 for the cases whose
  // expectedFiles list is empty.
  if (std::filesystem::exists(folder)) {
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
  }
  EXPECT_EQ(files, c.expectedFiles.size());
}

const std::string kA = "img.localhost/a.jpg";

// The cases cover: letter case in the scheme; the background pass; entities removed only from the
// download address; Chinese paths requested percent-encoded in GBK; taobaoOnly skipping other
// hosts; answers that are not pictures; and keep, remove and retryThenRemove on failure. In the
// entity case the request goes to "&y=2", while the rewritten text, the expected files and the
// file name keep "&amp;". In the Chinese case only the %BA%EC%B1%AD form answers with a picture.
INSTANTIATE_TEST_SUITE_P(
    Passes, DescriptionPicturesTest,
    ::testing::Values(
        DescCase{"img_tag_rewritten",
                 "x<IMG src=\"\"http://img.localhost/a.jpg\"\" border=0>y",
                 false,
                 PictureFailureMode::keep,
                 {{"http://" + kA, {kJpg}}},
                 "x<IMG src=\"\"{img.localhost/a.jpg}\"\" border=0>y",
                 {d1(1, 1)},
                 {{kA, kJpg}}},
        DescCase{"same_address_twice_both_rewritten_at_first_match",
                 "<IMG src=\"\"http://img.localhost/a.jpg\"\"><IMG "
                 "src=\"\"http://img.localhost/a.jpg\"\">",
                 false,
                 PictureFailureMode::keep,
                 {{"http://" + kA, {kJpg}}},
                 "<IMG src=\"\"{img.localhost/a.jpg}\"\"><IMG src=\"\"{img.localhost/a.jpg}\"\">",
                 {d1(1, 2), d1(2, 2)},
                 {{kA, kJpg}}},
        DescCase{"address_in_other_letter_case_rewritten",
                 "<img src=\"\"HTTP://img.localhost/a.jpg\"\">",
                 false,
                 PictureFailureMode::keep,
                 {{"http://" + kA, {kJpg}}},
                 "<img src=\"\"{img.localhost/a.jpg}\"\">",
                 {d1(1, 1)},
                 {{kA, kJpg}}},
        DescCase{"background_attribute_second_pass",
                 "<td background=\"\"http://img.localhost/b.gif\"\">",
                 false,
                 PictureFailureMode::keep,
                 {{"http://img.localhost/b.gif", {kGif}}},
                 "<td background=\"\"{img.localhost/b.gif}\"\">",
                 {d1(1, 1)},
                 {{"img.localhost/b.gif", kGif}}},
        DescCase{"entity_remains_removed_from_download_address",
                 "<IMG src=\"\"http://img.localhost/p.jpg?x=1&amp;y=2\"\">",
                 false,
                 PictureFailureMode::keep,
                 {{"http://img.localhost/p.jpg?x=1&y=2", {kJpg}}},
                 "<IMG src=\"\"{img.localhost/p.jpg?x=1&amp;y=2}\"\">",
                 {d1(1, 1)},
                 {{"img.localhost/p.jpg?x=1&amp;y=2", kJpg}}},
        DescCase{"chinese_characters_percent_encoded_in_gbk_named_by_the_content",
                 "<IMG src=\"\"http://img.localhost/红杯.jpg\"\">",
                 false,
                 PictureFailureMode::keep,
                 // The raw address is never asked for.
                 {{"http://img.localhost/红杯.jpg", {""}},
                  {"http://img.localhost/%BA%EC%B1%AD.jpg", {kJpg + "content"}}},
                 "<IMG src=\"\"{img.localhost/红杯.jpg}\"\">",
                 {d1(1, 1)},
                 {{"img.localhost/红杯.jpg", kJpg + "content"}}},
        DescCase{"taobao_only_skips_other_hosts",
                 "<IMG src=\"\"http://img.localhost/a.jpg\"\">",
                 true,
                 PictureFailureMode::keep,
                 {{"http://" + kA, {kJpg}}},
                 "<IMG src=\"\"http://img.localhost/a.jpg\"\">",
                 {d2(1, 1)},
                 {}},
        DescCase{"taobao_only_handles_a_failed_picture_by_the_failure_mode",
                 "<IMG src=\"\"http://img.taobao.localhost/t.jpg\"\">",
                 true,
                 PictureFailureMode::remove,
                 {},
                 "<IMG src=\"\"\"\">",
                 {d1(1, 1), d3(1, 1)},
                 {}},
        DescCase{"taobao_only_keeps_the_address_of_a_failed_picture_in_keep_mode",
                 "<IMG src=\"\"http://img.taobao.localhost/t.jpg\"\">",
                 true,
                 PictureFailureMode::keep,
                 {},
                 "<IMG src=\"\"http://img.taobao.localhost/t.jpg\"\">",
                 {d1(1, 1)},
                 {}},
        DescCase{"web_page_is_no_picture_and_is_removed",
                 "<IMG src=\"\"http://img.localhost/a.jpg\"\">",
                 false,
                 PictureFailureMode::remove,
                 {{"http://" + kA, {"<!DOCTYPE html><html>not found</html>"}}},
                 "<IMG src=\"\"\"\">",
                 {d1(1, 1), notPicture("<!DOCTYPE", kA, 1, 1), d3(1, 1)},
                 {}},
        DescCase{"short_text_is_no_picture_and_retry_brings_one",
                 "<IMG src=\"\"http://img.localhost/a.jpg\"\">",
                 false,
                 PictureFailureMode::retryThenRemove,
                 {{"http://" + kA, {"\n<html>", kGif}}},
                 "<IMG src=\"\"{img.localhost/a.jpg}\"\">",
                 {d1(1, 1), notPicture("0A3C68746D6C3E", kA, 1, 1), d4(1, 1)},
                 {{kA, kGif}}},
        DescCase{"compressed_data_is_no_picture_kept_in_keep_mode",
                 "<IMG src=\"\"http://img.localhost/a.jpg\"\">",
                 false,
                 PictureFailureMode::keep,
                 {{"http://" + kA, {std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03rest", 14)}}},
                 "<IMG src=\"\"http://img.localhost/a.jpg\"\">",
                 {d1(1, 1), notPicture("1F8B0800000000000003", kA, 1, 1)},
                 {}},
        DescCase{"keep_mode_leaves_remote_address",
                 "<IMG src=\"\"http://img.localhost/a.jpg\"\">",
                 false,
                 PictureFailureMode::keep,
                 {},
                 "<IMG src=\"\"http://img.localhost/a.jpg\"\">",
                 {d1(1, 1)},
                 {}},
        DescCase{"remove_mode_drops_address",
                 "<IMG src=\"\"http://img.localhost/a.jpg\"\">",
                 false,
                 PictureFailureMode::remove,
                 {},
                 "<IMG src=\"\"\"\">",
                 {d1(1, 1), d3(1, 1)},
                 {}},
        DescCase{"retry_mode_fails_twice_then_drops",
                 "<td background=\"\"http://img.localhost/a.jpg\"\">",
                 false,
                 PictureFailureMode::retryThenRemove,
                 {},
                 "<td background=\"\"\"\">",
                 {d1(1, 1), d4(1, 1), d5(1, 1)},
                 {}},
        DescCase{"retry_mode_second_try_succeeds_and_names_the_file_by_its_bytes",
                 // The failed first try says nothing of the type.
                 "<IMG src=\"\"http://img.localhost/红杯.jpg\"\">",
                 false,
                 PictureFailureMode::retryThenRemove,
                 {{"http://img.localhost/%BA%EC%B1%AD.jpg", {"", kGif}}},
                 "<IMG src=\"\"{img.localhost/红杯.jpg}\"\">",
                 {d1(1, 1), d4(1, 1)},
                 {{"img.localhost/红杯.jpg", kGif}}},
        DescCase{"same_address_fetched_once_for_type_and_content",
                 "<IMG src=\"\"http://img.localhost/a.jpg\"\">",
                 false,
                 PictureFailureMode::keep,
                 // A second request would get the empty answer.
                 {{"http://" + kA, {kJpg, ""}}},
                 "<IMG src=\"\"{img.localhost/a.jpg}\"\">",
                 {d1(1, 1)},
                 {{kA, kJpg}}}),
    testing_support::CaseName());

// Besides keeping the trail byte, the result shows the slash, the dot and the final real backslash
// dropped from the title.
TEST(DescriptionPicturesFolderTest, TitleFolderKeepsWholeChineseCharacters) {
  // 淺 is 9C 5C in GBK: its trail byte is a backslash that must survive.
  const std::string title = utf8ToGbk("淺色/杯.子\\");
  EXPECT_EQ(gbkToUtf8(descPictureFolder(title)), "淺色杯子");
}

// With no picture address in the description, the text stays as it was, no folder is created, and
// the log holds only the empty list pass lines.
TEST(DescriptionPicturesFolderTest, NoMatchCreatesNoFolderAndWritesNothing) {
  TempFolder temp("desc-none");
  ManualClock clock;
  OperationLog log(clock);
  RunScope scope(log);
  FakeDownloads downloads;
  ItemImages images(scope, clock, transfersFrom(downloads));
  std::string desc = "<p>no pictures</p>";
  ASSERT_TRUE(descriptionPicturesOnly(images, desc, {"t", "1"}, temp.path() / "p", {1, 1, 1}, false,
                                      PictureFailureMode::keep));
  EXPECT_EQ(desc, "<p>no pictures</p>");
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "p"));
  EXPECT_EQ(logBodies(log, clock.now()), emptyListPassLines({1, 1, 1}));
}

// ---- main and sale-property pictures ---------------------------------------

const char* const kAnswer =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<item_get_response><item>"
    "<item_imgs>"
    "<item_img><url>http://img.localhost/m1.jpg</url></item_img>"
    "<item_img><url>http://img.localhost/m2.jpg</url></item_img>"
    "<item_img><url>http://img.localhost/m3.jpg</url></item_img>"
    "</item_imgs>"
    "<prop_imgs>"
    "<prop_img><url>http://img.localhost/p1.jpg</url><properties>1627207:28341</properties></"
    "prop_img>"
    "</prop_imgs>"
    "</item></item_get_response>";

// label names the case, format selects the package format, and the suffixes are compared entry by
// entry in answer order.
struct ListCase {
  std::string label;
  PackageFormat format;
  // The suffix reads ":group:index:properties". Format 4 numbers the main pictures as group 0 and
  // the property pictures as group 1; format 5 uses 1 and 2. Only property pictures carry their
  // properties.
  std::vector<std::string> entrySuffixes;  // what follows each 32-digit name
};

class ListPicturesTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListPicturesTest, EntriesFilesAndLogLines) {
  const ListCase& c = GetParam();
  TempFolder temp("list-pictures");
  const std::filesystem::path package = temp.path() / "shop1";
  std::filesystem::create_directories(package);
  // The fixed time lets the first entry's name be recomputed below from timestampText, the title
  // and the item id.
  ManualClock clock({2013, 5, 1, 9, 5, 0, 250});
  OperationLog log(clock);
  RunScope scope(log);
  FakeDownloads downloads;
  // Each answer is kJpg followed by the short name, so each file's bytes show which address it
  // came from; the order matches the entries of kAnswer.
  const std::vector<std::string> urls = {"m1", "m2", "m3", "p1"};
  for (const std::string& url : urls) {
    downloads.set("http://img.localhost/" + url + ".jpg", {kJpg + url});
  }
  ItemImages images(scope, clock, transfersFrom(downloads));
  XmlDocument answer;
  ASSERT_TRUE(answer.loadBytes(kAnswer));

  // The stale text must be replaced, not added to. Otherwise the first parsed entry would be this
  // text and the suffix check would fail.
  std::string picture = "left over from the previous item";
  const std::string title = "Red cup";
  ASSERT_TRUE(listPictures(images, picture, {title, "42"}, answer, c.format, package, {1, 4, 9}));

  std::vector<std::string> entries;
  // Entries end with "|;". Anything after the last terminator is not collected, so a missing
  // terminator shows up as a count mismatch.
  for (std::size_t start = 0, end; (end = picture.find("|;", start)) != std::string::npos;
       start = end + 2) {
    entries.push_back(picture.substr(start, end - start));
  }
  ASSERT_EQ(entries.size(), c.entrySuffixes.size()) << picture;
  std::set<std::string> names;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string name = entries[i].substr(0, 32);
    EXPECT_EQ(entries[i].substr(32), c.entrySuffixes[i]);
    names.insert(name);
    EXPECT_EQ(readFile(package / (name + ".tbi")), kJpg + urls[i]) << i;
  }
  // The clock never moves, so distinct names show that naming keeps same-millisecond pictures
  // apart.
  EXPECT_EQ(names.size(), entries.size()) << "names must differ even in one millisecond";
  EXPECT_EQ(entries[0].substr(0, 32), md5Hex(timestampText(clock, false) + title + "42"));

  // The pass counts 4/9 come from the step {1, 4, 9}. Main pictures are numbered 1/3 to 3/3 and
  // the single property picture 1/1, each group between its own start and end lines.
  const std::vector<std::string> expectedLog = {
      "  开始下载 第：4/9  个宝贝   宝贝主图数据！",
      "  正在下载 第：1/3  张 宝贝主图数据... ",
      "  正在下载 第：2/3  张 宝贝主图数据... ",
      "  正在下载 第：3/3  张 宝贝主图数据... ",
      "  下载完毕 第：4/9  个宝贝   宝贝主图数据！",
      "  开始下载 第：4/9  个宝贝   销售属性图片数据！",
      "  正在下载 第：1/1  张 销售属性图片数据... ",
      "  下载完毕 第：4/9  个宝贝   销售属性图片数据！",
  };
  EXPECT_EQ(logBodies(log, clock.now()), expectedLog);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ListPicturesTest,
    ::testing::Values(ListCase{"format4",
                               PackageFormat::assistant4,
                               {":0:0:", ":0:1:", ":0:2:", ":1:0:1627207:28341"}},
                      ListCase{"format5",
                               PackageFormat::assistant5,
                               {":1:0:", ":1:1:", ":1:2:", ":2:0:1627207:28341"}}),
    testing_support::CaseName());

// Even when no address answers, each main picture keeps its entry and gets a .tbi file, which is
// empty.
TEST(ListPicturesEmptyTest, EmptyDownloadStillWritesEmptyFileAndKeepsEntry) {
  TempFolder temp("list-empty");
  ManualClock clock;
  OperationLog log(clock);
  RunScope scope(log);
  FakeDownloads downloads;  // nothing answers
  ItemImages images(scope, clock, transfersFrom(downloads));
  XmlDocument answer;
  ASSERT_TRUE(
      answer.loadBytes("<item_get_response><item><item_imgs>"
                       "<item_img><url>http://img.localhost/m1.jpg</url></item_img>"
                       "<item_img><url>http://img.localhost/m2.jpg</url></item_img>"
                       "<item_img><url>http://img.localhost/m3.jpg</url></item_img>"
                       "</item_imgs></item></item_get_response>"));
  std::string picture;
  ASSERT_TRUE(listPictures(images, picture, {"t", "1"}, answer, PackageFormat::assistant5,
                           temp.path(), {1, 1, 1}));
  // Each entry is a 32-character name plus ":1:i:|;", 7 characters for a one-digit i, so three
  // entries make 3 * 39 = 117.
  ASSERT_EQ(picture.size(), 3 * (32 + 7));  // name + ":1:i:|;"
  const std::string name = picture.substr(0, 32);
  ASSERT_TRUE(std::filesystem::exists(temp.path() / (name + ".tbi")));
  EXPECT_EQ(std::filesystem::file_size(temp.path() / (name + ".tbi")), 0u);
}

// ---- pictures that do not end up as files ---------------------------------

// Where a picture cannot be stored: a package folder whose parent is a
// plain file cannot be made (this holds for every user, root included).
struct UnwritableCase {
  std::string label;
  bool mainList;
  std::string answer;  // what the one picture address answers
  // folderBlocked places the package under a plain file, so the folder cannot be created.
  bool folderBlocked;
  bool expectEntry;            // the picture text names the file
  std::string expectedReason;  // UTF-8 start of the recorded reason
  // UTF-8 start of the log line that says what became of the picture: the
  // kind in the user's words, the library's or the system's words only after
  // it as the detail.
  std::string expectedLine;
  // Left unset, the address has no answer in FakeDownloads; the case expects the transfer to
  // report "connection refused".
  bool answered = true;  // false: the address gets no answer at all
};

class UnwritablePictureTest : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritablePictureTest, FailureIsLoggedKeptAndNeverNamedInThePictureText) {
  const UnwritableCase& c = GetParam();
  TempFolder temp("list-unwritable");
  std::filesystem::path package = temp.path() / "shop1";
  // Writing a file named plain first makes plain/shop1 impossible to create as a directory.
  if (c.folderBlocked) {
    std::ofstream(temp.path() / "plain") << "x";
    package = temp.path() / "plain" / "shop1";
  } else {
    std::filesystem::create_directories(package);
  }
  ManualClock clock;
  OperationLog log(clock);
  RunScope scope(log);
  FakeDownloads downloads;
  const std::string address =
      c.mainList ? "http://img.localhost/m1.jpg" : "http://img.localhost/p1.jpg";
  if (c.answered) downloads.set(address, {c.answer});
  ItemImages images(scope, clock, transfersFrom(downloads));
  // The answer lists only the one picture of the case.
  XmlDocument answer;
  ASSERT_TRUE(answer.loadBytes(
      std::string("<item_get_response><item>") +
      (c.mainList ? "<item_imgs><item_img><url>http://img.localhost/m1.jpg</url></item_img>"
                    "</item_imgs>"
                  : "<prop_imgs><prop_img><url>http://img.localhost/p1.jpg</url>"
                    "<properties>1:2</properties></prop_img></prop_imgs>") +
      "</item></item_get_response>"));

  std::string picture;
  ASSERT_TRUE(listPictures(images, picture, {"t", "1"}, answer, PackageFormat::assistant5, package,
                           {1, 1, 1}));

  // Both a write failure and a bad download are recorded here with the address, a reason and the
  // intended path.
  const std::vector<PictureFailure> failures = images.takeFailures();
  ASSERT_FALSE(failures.empty());
  EXPECT_EQ(failures.front().address, address);
  EXPECT_TRUE(gbkToUtf8(failures.front().reason).starts_with(c.expectedReason))
      << gbkToUtf8(failures.front().reason);
  const std::filesystem::path file = pathFromGbk(failures.front().path);
  // The recorded path points into the package folder even when that folder could not be made.
  EXPECT_EQ(file.parent_path(), package);
  // An entry is written for an empty, unanswered or non-picture answer, but not when the folder is
  // blocked.
  EXPECT_EQ(picture.empty(), !c.expectEntry) << picture;
  if (c.expectEntry) {
    // Listed as the failed picture it is: an empty file, never the bytes.
    EXPECT_EQ(std::filesystem::file_size(package / (picture.substr(0, 32) + ".tbi")), 0u);
  }
  bool logged = false;
  for (const std::string& line : logBodies(log, clock.now())) {
    logged = logged || line.find(address) != std::string::npos;
  }
  EXPECT_TRUE(logged) << "no log line names " << address;
  const std::vector<std::string> lines = logBodies(log, clock.now());
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [&](const std::string& line) {
                            // The closing "）" shows the detail was closed off after the library or
                            // system words.
                            return line.starts_with(c.expectedLine) && line.ends_with("）");
                          }))
      << "no log line starts with " << c.expectedLine;
  // A second call returns nothing because the first call emptied the list.
  EXPECT_TRUE(images.takeFailures().empty()) << "failures are handed out once";
}

// The cases cover a blocked folder for each list, an empty answer for each list, no answer at all,
// an HTML page as a main picture and compressed bytes as a property picture.
INSTANTIATE_TEST_SUITE_P(
    Faults, UnwritablePictureTest,
    ::testing::Values(
        UnwritableCase{"main_folder_cannot_be_made", true, kJpg, true, false, "",
                       "  图片写入失败：出错：http://img.localhost/m1.jpg。请查看详情（详情："},
        UnwritableCase{"property_folder_cannot_be_made", false, kJpg, true, false, "",
                       "  图片写入失败：出错：http://img.localhost/p1.jpg。请查看详情（详情："},
        UnwritableCase{"empty_main_picture_is_reported", true, "", false, true, "收到 0 字节",
                       "  图片下载失败：图片为空：http://img.localhost/m1.jpg。"
                       "服务器没有发回图片内容，请稍后重试（详情：收到 0 字节）"},
        UnwritableCase{"empty_property_picture_is_reported", false, "", false, true, "收到 0 字节",
                       "  图片下载失败：图片为空：http://img.localhost/p1.jpg。"
                       "服务器没有发回图片内容，请稍后重试（详情：收到 0 字节）"},
        UnwritableCase{"unanswered_picture_reports_the_transfer", true, "", false, true,
                       "connection refused",
                       "  图片下载失败：无法连接服务器：http://img.localhost/m1.jpg。"
                       "请确认服务器已开启、地址和端口正确后重试（详情：connection refused",
                       false},
        UnwritableCase{"web_page_in_place_of_a_main_picture", true, "<html><body>404</body></html>",
                       false, true, "not a picture: starts with <html",
                       "  图片下载失败：下载的不是图片：http://img.localhost/m1.jpg。"
                       "图片地址可能已失效（详情：not a picture: starts with <html）"},
        UnwritableCase{
            "compressed_data_in_place_of_a_property_picture", false,
            std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03zz", 12), false, true,
            "not a picture: starts with 1F8B0800000000000003",
            "  图片下载失败：下载的不是图片：http://img.localhost/p1.jpg。图片地址可能已失效"
            "（详情：not a picture: starts with 1F8B0800000000000003）"}),
    testing_support::CaseName());

// Blocking the folder with a plain file makes each picture fail to store. In keep mode the
// description stays unchanged, and both addresses are reported in description order.
TEST(DescriptionPicturesFolderTest, UnmakeableFolderKeepsRemoteAddressesAndReportsEach) {
  TempFolder temp("desc-blocked");
  std::ofstream(temp.path() / "plain") << "x";
  ManualClock clock;
  OperationLog log(clock);
  RunScope scope(log);
  FakeDownloads downloads;
  downloads.set("http://img.localhost/a.jpg", {kJpg});
  downloads.set("http://img.localhost/b.jpg", {kJpg});
  ItemImages images(scope, clock, transfersFrom(downloads));
  const std::string original =
      "<IMG src=\"\"http://img.localhost/a.jpg\"\"><IMG src=\"\"http://img.localhost/b.jpg\"\">";
  std::string desc = original;
  ASSERT_TRUE(descriptionPicturesOnly(images, desc, {"t", "1"}, temp.path() / "plain" / "shop1",
                                      {1, 1, 1}, false, PictureFailureMode::keep));
  EXPECT_EQ(desc, original);
  const std::vector<PictureFailure> failures = images.takeFailures();
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].address, "http://img.localhost/a.jpg");
  EXPECT_EQ(failures[1].address, "http://img.localhost/b.jpg");
  EXPECT_FALSE(failures[0].reason.empty());
  // One line per failed picture, plus the empty list pass lines.
  EXPECT_EQ(log.lines().size(), 2u + emptyListPassLines({1, 1, 1}).size());
}

// The two titles differ only in their last character, so cutting them to fit a file name must
// still leave two different folders.
TEST(DescriptionPicturesFolderTest, OverlongTitleFolderIsShortenedOnWholeCharactersAndKeptApart) {
  TempFolder temp("desc-long");
  // 200 Chinese characters: 400 GBK bytes, 600 in a UTF-8 file name.
  std::string common;
  for (int i = 0; i < 200; ++i) common += "杯";
  const std::vector<std::string> titles = {utf8ToGbk(common + "红"), utf8ToGbk(common + "蓝")};
  std::set<std::filesystem::path> folders;
  for (const std::string& title : titles) {
    const Result<std::filesystem::path> folder = makeDescPictureFolder(temp.path(), title);
    ASSERT_TRUE(folder) << folder.failure().detail;
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
    EXPECT_EQ(folder->parent_path(), temp.path());
    // Cut on whole characters: the name reads back as valid text.
    const std::string name = gbkToUtf8(gbkFromPath(folder->filename()));
    EXPECT_TRUE(name.starts_with("杯杯杯")) << name;
    // The test reads a '?' in the converted name as the sign of a cut through a character.
    EXPECT_EQ(name.find('?'), std::string::npos) << name;
    folders.insert(*folder);
  }
  EXPECT_EQ(folders.size(), titles.size());
}

TEST(DescriptionPicturesFolderTest, ShortTitleFolderKeepsItsWholeName) {
  TempFolder temp("desc-short");
  const auto folder = makeDescPictureFolder(temp.path(), "Red cup");
  ASSERT_TRUE(folder) << folder.failure().detail;
  // A title that fits is used as the folder name unchanged, directly under the given parent.
  EXPECT_EQ(*folder, temp.path() / "Red cup");
}

// With the clock fixed and the same title and id, ten calls must still give ten names. The scope's
// pictureNames state, passed on each call, is what separates them.
TEST(PictureNamesTest, SameItemTwiceInOneMillisecondGetsDistinctNames) {
  ManualClock clock({2020, 1, 2, 3, 4, 5, 6});
  OperationLog log(clock);
  RunScope scope(log);
  std::set<std::string> names;
  for (int i = 0; i < 10; ++i)
    names.insert(pictureName(clock, scope.pictureNames(), {"same", "1"}));
  EXPECT_EQ(names.size(), 10u);
  for (const std::string& name : names) EXPECT_EQ(name.size(), 32u);
}

TEST(ItemImagesStopTest, AfterStopNothingIsDownloadedWrittenOrLogged) {
  TempFolder temp("stopped");
  ManualClock clock;
  OperationLog log(clock);
  RunScope scope(log);
  FakeDownloads downloads;
  downloads.set("http://" + kA, {kJpg});
  ItemImages images(scope, clock, transfersFrom(downloads));
  // Stopping before either pass: both calls return false and leave no downloads, no log lines and
  // no files.
  scope.stop();
  std::string desc = "<IMG src=\"\"http://img.localhost/a.jpg\"\">";
  XmlDocument answer;
  ASSERT_TRUE(answer.loadBytes(kAnswer));
  std::string picture;
  EXPECT_FALSE(descriptionPicturesOnly(images, desc, {"t", "1"}, temp.path(), {1, 1, 1}, false,
                                       PictureFailureMode::keep));
  EXPECT_FALSE(listPictures(images, picture, {"t", "1"}, answer, PackageFormat::assistant5,
                            temp.path(), {1, 1, 1}));
  EXPECT_TRUE(downloads.asked().empty());
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

// ---- helpers -------------------------------------------------------------

struct ReplaceCase {
  std::string label;
  std::string text;  // UTF-8
  std::string from;
  std::string to;
  std::string expected;
};

// Text, from and to are converted to GBK before the call, and the result back to UTF-8, so the
// cases can be written in UTF-8.
class ReplaceIgnoringCaseTest : public ::testing::TestWithParam<ReplaceCase> {};

// Matching walks whole GBK characters and ignores the letter case of ASCII letters. Every
// occurrence is replaced, and an empty from leaves the text as it was.
TEST_P(ReplaceIgnoringCaseTest, ReplacesWholeCharactersRegardlessOfLetterCase) {
  const ReplaceCase& c = GetParam();
  EXPECT_EQ(gbkToUtf8(replaceIgnoringCase(utf8ToGbk(c.text), utf8ToGbk(c.from), utf8ToGbk(c.to))),
            c.expected);
}

// The first case shows that the replacement removes both occurrences whatever their case, leaving
// "L L".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceIgnoringCaseTest,
    ::testing::Values(ReplaceCase{"mixed_case_all_occurrences", "Http://A/x HTTP://a/X",
                                  "http://a/x", "L", "L L"},
                      // 東 is 96 7C: its trail byte must not be taken for "|".
                      ReplaceCase{"trail_byte_not_matched", "東|", "|", "-", "東-"},
                      ReplaceCase{"chinese_matched_exactly", "a红b红", "红", "", "ab"},
                      ReplaceCase{"empty_from_changes_nothing", "abc", "", "x", "abc"}),
    testing_support::CaseName());

#ifdef _WIN32
// The drive and backslashes of Windows, after "file:///".
TEST(PackagePathsTest, LocalAddressIsDriveFileAddressWithBackslashes) {
  // The Chinese part is built from GBK so the path holds those characters as the code under test
  // sees them.
  const std::filesystem::path file =
      std::filesystem::path(L"D:\\out") / "shop1" / pathFromGbk(utf8ToGbk("红杯")) / "x.jpg";
  EXPECT_EQ(gbkToUtf8(localFileAddress(file)), "file:///D:\\out\\shop1\\红杯\\x.jpg");
  // The ".." is resolved away before the address is formed.
  EXPECT_EQ(gbkToUtf8(localFileAddress(std::filesystem::path(L"D:/out/a/../b.jpg"))),
            "file:///D:\\out\\b.jpg");
}
#else
// A relative path is made absolute against the current directory, and spaces are kept as they are
// rather than percent-encoded.
TEST(PackagePathsTest, LocalAddressIsAbsoluteFileAddress) {
  const std::filesystem::path file = std::filesystem::current_path() / "shop1" / "a b" / "x.jpg";
  EXPECT_EQ(localFileAddress(std::filesystem::path("shop1") / "a b" / "x.jpg"),
            "file://" + file.string());
  EXPECT_EQ(
      gbkToUtf8(localFileAddress(std::filesystem::path("/o") / pathFromGbk(utf8ToGbk("红杯")))),
      "file:///o/红杯");
}
#endif

}  // namespace
}  // namespace tessaly
