/*
 * Tests the run journal: RunJournal::begin writes a run's definition, recordPicture and recordItem
 * append records, flush writes them out, and resume continues an existing file, while readJournal
 * reads back the definition, items, pictures, the length of the intact part, and whether a torn
 * record ended it. A journal cut inside its definition holds no run, but a torn last item record
 * is dropped and later overwritten on resume. The file also checks the two-language texts
 * definitionMismatch reasons give when a journal belongs to another run, unclaimedPictures, and
 * that a journal which cannot be written is still read but cannot be resumed.
 */
#include "copy/run_journal.h"

#include <gtest/gtest.h>

#include <fstream>

#include "copy_test_support.h"
#include "support/case_name.h"
#include "support/tiny_mount.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

using copy_testing::readFile;
using copy_testing::TempFolder;

// The recorded run: package format, serialised options text, and the item ids in copy order.
const RunDefinition kDefinition{
    PackageFormat::assistant5, "percent=off\n", {"1001", "1002", "1003"}};

// The items cover a row with pictures, an absent row with failures of several kinds (an HTTP
// status among them), and a quoted row with an embedded CRLF plus GBK title and failure text, so
// records must round-trip line breaks, missing values and non-ASCII bytes.
const std::vector<JournalItem> kItems = {
    {"1001", "row one\r\n", "title one", {}, {"/p/a.jpg", "/p/b.png"}},
    {"1002",
     std::nullopt,
     "title two",
     {{FailureKind::gatewayRefused, "gw.localhost", "code=7"},
      {FailureKind::httpStatus, "img.localhost/a.jpg", "", 404},
      {kLastFailureKind, "img.localhost/b.jpg", "Empty reply from server"}},
     {}},
    {"1003",
     "\"quoted\r\nrow\"\r\n",
     utf8ToGbk("宝贝三"),
     {{FailureKind::notPicture, "", utf8ToGbk("图片失败")}},
     {"/p/c.gif"}},
};

// Truncating lets the torn tests replace the journal with a damaged copy of itself.
void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each item's pictures are recorded before the item, which is how the reader links them to that
// item.
std::unique_ptr<RunJournal> journalWith(const std::filesystem::path& path,
                                        const std::vector<JournalItem>& items) {
  std::string error;
  std::unique_ptr<RunJournal> journal =
      RunJournal::begin(path, kDefinition, openJournalFile, error);
  EXPECT_TRUE(journal) << error;
  if (!journal) return nullptr;
  for (const JournalItem& item : items) {
    for (const std::string& picture : item.pictures) journal->recordPicture(picture);
    EXPECT_TRUE(journal->recordItem(item));
  }
  // Flushing before returning puts every record on disk before a test reads the file.
  EXPECT_TRUE(journal->flush());
  return journal;
}

// Drops the problem text; a test that needs it calls readJournal itself.
std::optional<JournalContents> read(const std::filesystem::path& path) {
  std::string problem;
  return readJournal(path, problem);
}

TEST(RunJournalTest, WhatIsRecordedIsReadBackInOrder) {
  TempFolder temp("journal-round-trip");
  const std::filesystem::path path = journalPath(temp.path() / "shop.csv");
  // The journal's name is the package's file name with ".tessaly-journal" appended.
  EXPECT_EQ(path.filename(), "shop.csv.tessaly-journal");
  journalWith(path, kItems);
  const std::optional<JournalContents> contents = read(path);
  ASSERT_TRUE(contents);
  EXPECT_EQ(contents->definition, kDefinition);
  EXPECT_EQ(contents->items, kItems);
  // The pictures come back in recording order across all items, not grouped per item.
  EXPECT_EQ(contents->pictures, (std::vector<std::string>{"/p/a.jpg", "/p/b.png", "/p/c.gif"}));
  EXPECT_FALSE(contents->tornTail);
  // With no torn tail, the intact length is the whole file.
  EXPECT_EQ(contents->wholeBytes, std::filesystem::file_size(path));
}

TEST(RunJournalTest, NoJournalAndAJournalCutOffAsItsRunBeganHoldNoRun) {
  TempFolder temp("journal-none");
  const std::filesystem::path path = temp.path() / "shop.csv.tessaly-journal";
  std::string problem;
  // A missing journal gives no contents and an empty problem, unlike a damaged one.
  EXPECT_FALSE(readJournal(path, problem));
  EXPECT_EQ(problem, "");
  // A journal without items holds only its definition record, so every cut below falls inside that
  // record.
  journalWith(path, {});
  const std::string whole = readFile(path);
  // Cutting at 0, at 5, or one byte short of the end all give the same refusal, because a run
  // without a whole definition cannot be resumed.
  for (const std::size_t cut : {std::size_t{0}, std::size_t{5}, whole.size() - 1}) {
    writeBytes(path, whole.substr(0, cut));
    EXPECT_FALSE(readJournal(path, problem)) << cut;
    EXPECT_EQ(problem, "the journal was cut off as its run began") << cut;
  }
}

// A kill while the last record is written leaves part of it, or bytes that
// do not check out: that record is dropped, the ones before stay, and a
// resumed journal writes over the torn bytes.
struct TornCase {
  std::string label;
  std::function<std::string(const std::string& whole, std::size_t lastStart)> damage;
};

class RunJournalTornTest : public ::testing::TestWithParam<TornCase> {};

TEST_P(RunJournalTornTest, TornLastRecordIsDroppedAndWrittenOver) {
  TempFolder temp("journal-torn");
  const std::filesystem::path path = temp.path() / "shop.csv.tessaly-journal";
  // The last item without pictures, so its record is the last one.
  JournalItem last = kItems[2];
  last.pictures.clear();
  const std::vector<JournalItem> items = {kItems[0], kItems[1], last};
  // A journal of the first two items is written the same way as the start of the three-item
  // journal, so its size is the offset where the third item's record begins.
  journalWith(path, {kItems[0], kItems[1]});
  const std::size_t lastStart = std::filesystem::file_size(path);
  journalWith(path, items);
  const std::string whole = readFile(path);
  writeBytes(path, GetParam().damage(whole, lastStart));

  std::optional<JournalContents> contents = read(path);
  ASSERT_TRUE(contents);
  EXPECT_TRUE(contents->tornTail);
  EXPECT_EQ(contents->items, (std::vector<JournalItem>{kItems[0], kItems[1]}));
  // The intact length stops at the end of the last whole record, which is where resume must start
  // writing.
  EXPECT_EQ(contents->wholeBytes, lastStart);

  std::string error;
  std::unique_ptr<RunJournal> resumed = RunJournal::resume(path, *contents, openJournalFile, error);
  ASSERT_TRUE(resumed) << error;
  // Only the two surviving items count after resuming.
  EXPECT_EQ(resumed->itemCount(), 2);
  // Writing the third item again covers the torn bytes, so the reread journal has no torn tail and
  // holds all three items.
  ASSERT_TRUE(resumed->recordItem(last));
  ASSERT_TRUE(resumed->flush());
  contents = read(path);
  ASSERT_TRUE(contents);
  EXPECT_FALSE(contents->tornTail);
  EXPECT_EQ(contents->items, items);
}

// The case names place a record's kind in its first byte and its length in the next four; offsets
// are counted from the start of the last record.
INSTANTIATE_TEST_SUITE_P(
    Damage, RunJournalTornTest,
    ::testing::Values(TornCase{"kind_byte_only",
                               [](const std::string& whole, std::size_t at) {
                                 return whole.substr(0, at + 1);
                               }},
                      TornCase{"half_the_payload",
                               [](const std::string& whole, std::size_t at) {
                                 // Keeps half of the last record, so its stated length runs past
                                 // the end of the file.
                                 return whole.substr(0, at + (whole.size() - at) / 2);
                               }},
                      TornCase{"checksum_missing_a_byte",
                               [](const std::string& whole, std::size_t) {
                                 // Drops the file's final byte, which belongs to the last record's
                                 // checksum.
                                 return whole.substr(0, whole.size() - 1);
                               }},
                      TornCase{"payload_byte_changed",
                               [](std::string whole, std::size_t at) {
                                 // Flipping one bit of a payload byte keeps the record's length
                                 // intact, so only the checksum can reveal the damage.
                                 whole[at + 12] ^= 0x20;
                                 return whole;
                               }},
                      TornCase{"zeros_after_the_length",
                               [](std::string whole, std::size_t at) {
                                 // A power cut can leave the file's new length with zeros.
                                 std::fill(whole.begin() + static_cast<std::ptrdiff_t>(at) + 5,
                                           whole.end(), '\0');
                                 return whole;
                               }}),
    testing_support::CaseName());

// One definition change: the mismatch kind expected, plus the English text and the Chinese text
// (compared in UTF-8); both texts are empty when the run is the same.
struct MismatchCase {
  std::string label;
  std::function<void(RunDefinition&)> change;
  RunMismatchKind kind;
  std::string english;  // empty: the same run
  std::string chinese;
};

class RunDefinitionTest : public ::testing::TestWithParam<MismatchCase> {};

// "it" in the texts is the recorded run and "this one" the wanted run; for instance, with wanted
// ids {1001, 2002}, the recorded 1002 is missing from it, which gives "1 of them".
TEST_P(RunDefinitionTest, AnotherRunIsRefusedWithItsReasonInBothLanguages) {
  CopyOptionValues values;
  values.savePath = "shop.csv";
  const MemoryCopyOptions options(values);
  const std::vector<ItemListRow> rows = {{"a", "", "", "1001"}, {"b", "", "", "1002"}};
  const RunDefinition recorded = runDefinition(rows, options);
  RunDefinition wanted = recorded;
  GetParam().change(wanted);
  // The recorded run is compared against the one the change produced, and the kind and both texts
  // are checked.
  const RunMismatch mismatch = definitionMismatch(recorded, wanted);
  EXPECT_EQ(mismatch.kind, GetParam().kind);
  EXPECT_EQ(englishMismatchText(mismatch), GetParam().english);
  EXPECT_EQ(gbkToUtf8(chineseMismatchText(mismatch)), GetParam().chinese);
}

// The options of a run with `set` applied to the defaults.
std::string optionsWith(const std::function<void(CopyOptionValues&)>& set) {
  CopyOptionValues values;
  set(values);
  return runDefinition({}, MemoryCopyOptions(values)).options;
}

// Reordering the same ids is its own kind, separate from another list; the option texts compare
// the recorded setting with the wanted one, so the defaults read percent=off, failure-mode=3, and
// nothing more when no replacement is set.
INSTANTIATE_TEST_SUITE_P(
    Changes, RunDefinitionTest,
    ::testing::Values(
        MismatchCase{"same_run", [](RunDefinition&) {}, RunMismatchKind::none, "", ""},
        MismatchCase{"other_format", [](RunDefinition& d) { d.format = PackageFormat::assistant4; },
                     RunMismatchKind::otherFormat, "it writes a format 5 package, not format 4",
                     "它生成淘宝助理5.X数据，现在选的是淘宝助理4.X"},
        MismatchCase{"item_added", [](RunDefinition& d) { d.itemIds.push_back("1003"); },
                     RunMismatchKind::otherList,
                     "it copies another item list (2 items, 0 of them not in this one)",
                     "它复制的是另一个宝贝列表（共 2 个宝贝，其中 0 个不在现在的列表中）"},
        MismatchCase{"other_items",
                     [](RunDefinition& d) {
                       d.itemIds = {"1001", "2002"};
                     },
                     RunMismatchKind::otherList,
                     "it copies another item list (2 items, 1 of them not in this one)",
                     "它复制的是另一个宝贝列表（共 2 个宝贝，其中 1 个不在现在的列表中）"},
        MismatchCase{"other_order",
                     [](RunDefinition& d) {
                       d.itemIds = {"1002", "1001"};
                     },
                     RunMismatchKind::otherOrder, "it copies the same items in another order",
                     "它复制的宝贝相同，但顺序不同"},
        MismatchCase{"other_percent",
                     [](RunDefinition& d) {
                       d.options = optionsWith([](CopyOptionValues& values) {
                         values.priceAdjust = true;
                         values.pricePercent = "80";
                       });
                     },
                     RunMismatchKind::otherOptions,
                     "it was started with percent=off, not percent=80",
                     "它开始时的设置是“宝贝价格（％）：不调整”，现在是“宝贝价格（％）：80”"},
        MismatchCase{"other_failure_mode",
                     [](RunDefinition& d) {
                       d.options = optionsWith([](CopyOptionValues& values) {
                         values.pictureFailureMode = PictureFailureMode::remove;
                       });
                     },
                     RunMismatchKind::otherOptions,
                     "it was started with failure-mode=3, not failure-mode=2",
                     "它开始时的设置是“描述图片下载失败处理方式：重新下载 仍失败删除”，"
                     "现在是“描述图片下载失败处理方式：删除图片”"},
        MismatchCase{"replacement_added",
                     [](RunDefinition& d) {
                       d.options = optionsWith([](CopyOptionValues& values) {
                         values.replacements[0] = {"QQ", utf8ToGbk("微信")};
                       });
                     },
                     RunMismatchKind::otherOptions,
                     "it was started with nothing more, not replace=QQ=微信",
                     "它开始时的设置是“无”，现在是“替换：QQ=微信”"}),
    testing_support::CaseName());

// Pictures recorded after the last finished item belong to no item: 1001 claims a.jpg and b.png,
// leaving x.jpg and y.png in the order they were recorded.
TEST(RunJournalTest, PicturesOfItemsThatNeverFinishedAreUnclaimed) {
  JournalContents contents;
  contents.items = {kItems[0]};
  contents.pictures = {"/p/a.jpg", "/p/x.jpg", "/p/b.png", "/p/y.png"};
  EXPECT_EQ(unclaimedPictures(contents), (std::vector<std::string>{"/p/x.jpg", "/p/y.png"}));
}

// A journal the user may not write, or one on a read-only file system (for
// a user who writes read-only files): read, but not continued.
TEST(RunJournalTest, ReadOnlyJournalCannotBeContinued) {
  // Clearing write permission fails for a user who may still write read-only files; in that case
  // the test mounts a file system, writes the journal there, remounts it read-only and expects
  // that error text, or skips if it cannot mount.
  TempFolder temp("journal-read-only");
  std::filesystem::path path = temp.path() / "shop.csv.tessaly-journal";
  journalWith(path, {kItems[0]});
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  std::string expected = "Permission denied";
  std::optional<testing_support::TinyMount> mount;
  if (std::ofstream(path, std::ios::app)) {
    mount.emplace(temp.path() / "mounted", false);
    if (!mount->mounted()) GTEST_SKIP() << "this user writes read-only files and may not mount";
    path = temp.path() / "mounted" / "shop.csv.tessaly-journal";
    journalWith(path, {kItems[0]});
    ASSERT_TRUE(testing_support::remountReadOnly(temp.path() / "mounted"));
    expected = "Read-only file system";
  }
  const std::optional<JournalContents> contents = read(path);
  // Reading needs no write access, so the contents are still returned.
  ASSERT_TRUE(contents) << "a read-only journal is still read";
  EXPECT_EQ(contents->items, (std::vector<JournalItem>{kItems[0]}));
  std::string error;
  // Resuming has to open the file for writing, so it fails and passes the system's message back
  // through error.
  EXPECT_FALSE(RunJournal::resume(path, *contents, openJournalFile, error));
  EXPECT_EQ(error, expected);
}

}  // namespace
}  // namespace tessaly
