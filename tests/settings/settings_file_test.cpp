/*
 * Tests loading and saving the program's settings file, which holds check boxes, the picture
 * failure mode, price and stock texts, find and replace pairs, and the package format. The file is
 * GBK on disk, so the fixture turns UTF-8 test text into GBK when writing and converts back when
 * reading. loadSettings fills a SettingsControls and a SettingsNumbers. saveSettings writes from
 * the controls, updates the numbers, and reports saved, noFailureMode or writeFailed. Each test
 * gets its own home under the temporary folder.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/case_name.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The run's random seed and the test name make the home unique per test and per run; anything
    // left there from an earlier run is removed first.
    m_home =
        fs::temp_directory_path() /
        ("tessaly-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_home);
    fs::create_directories(m_home);
  }
  void TearDown() override {
    // Windows refuses to remove a read-only file.
    for (const auto& entry : fs::recursive_directory_iterator(m_home)) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    }
    fs::remove_all(m_home);
  }

  fs::path file() const { return settingsFilePath(m_home); }

  // Takes UTF-8 so tests can write readable text, and stores it as GBK bytes, as the program's
  // file holds them.
  void writeFile(const std::string& utf8Text) const {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << utf8ToGbk(utf8Text);
  }

  std::string fileText() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return gbkToUtf8(text.str());
  }

  fs::path m_home;
};

// Without a file, the box that was set beforehand is cleared and the text boxes are emptied. The
// failure list picks retryThenRemove, which goes with mode 3, and the format is assistant5.
TEST_F(SettingsFileTest, FirstStartWithoutFileEmptiesBoxesAndPicksDefaults) {
  SettingsControls controls;
  controls.downloadDescPictures = true;
  SettingsNumbers numbers;
  loadSettings(file(), controls, numbers);

  SettingsControls expected;
  expected.downloadDescPictures = false;
  expected.taobaoPicturesOnlyEnabled = false;
  expected.failureItem = FailureListItem::retryThenRemove;
  expected.pricePercent = "";
  expected.priceDecimals = "";
  expected.stockValue = "";
  expected.format4Selected = false;
  EXPECT_EQ(controls, expected);
  EXPECT_EQ(numbers.pictureFailureMode, 3);
  EXPECT_EQ(numbers.packageFormat, PackageFormat::assistant5);
}

struct LoadCase {
  const char* label;
  const char* fileText;  // UTF-8
  FailureListItem expectedItem;
  int expectedMode;
  bool expectedFormat4;
};

class SettingsLoadTest : public SettingsFileTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoadTest, ReadsFailureModeAndFormat) {
  writeFile(GetParam().fileText);
  SettingsControls controls;
  // Preset to keep, so the fall=4 row can show that an unknown mode leaves the list as it was
  // while the number becomes 0.
  controls.failureItem = FailureListItem::keep;  // what the list showed before
  SettingsNumbers numbers;
  loadSettings(file(), controls, numbers);
  EXPECT_EQ(controls.failureItem, GetParam().expectedItem);
  EXPECT_EQ(numbers.pictureFailureMode, GetParam().expectedMode);
  EXPECT_EQ(controls.format4Selected, GetParam().expectedFormat4);
  EXPECT_EQ(numbers.packageFormat,
            GetParam().expectedFormat4 ? PackageFormat::assistant4 : PackageFormat::assistant5);
}

// Modes 1, 2 and 3 select keep, remove and retryThenRemove, and an empty fall acts like 3. type=4
// selects assistant4, and any other type, even one that is not a number, selects assistant5.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLoadTest,
    testing::Values(LoadCase{"fall 1 type 4", "[DL_PIC]\r\nfall=1\r\n[SAVE]\r\ntype=4\r\n",
                             FailureListItem::keep, 1, true},
                    LoadCase{"fall 2 type 5", "[DL_PIC]\r\nfall=2\r\n[SAVE]\r\ntype=5\r\n",
                             FailureListItem::remove, 2, false},
                    LoadCase{"fall 3 type x", "[DL_PIC]\r\nfall=3\r\n[SAVE]\r\ntype=x\r\n",
                             FailureListItem::retryThenRemove, 3, false},
                    LoadCase{"fall empty", "[DL_PIC]\r\nfall=\r\n",
                             FailureListItem::retryThenRemove, 3, false},
                    LoadCase{"fall 4 keeps list and number", "[DL_PIC]\r\nfall=4\r\n",
                             FailureListItem::keep, 0, false}),
    testing_support::CaseName());

// p_type holds a word other than the true text and n_type holds the false text, so both boxes stay
// unchecked; taobaoPicturesOnlyEnabled follows the checked download box.
TEST_F(SettingsFileTest, CheckBoxesLoadOnlyFromExactTrueText) {
  writeFile(
      "[DL_PIC]\r\ndownload=真\r\ntaobao_only=真 \r\n[PR_INFO]\r\np_type=是\r\nn_type=假\r\n");
  SettingsControls controls;
  SettingsNumbers numbers;
  loadSettings(file(), controls, numbers);
  EXPECT_TRUE(controls.downloadDescPictures);
  EXPECT_TRUE(controls.taobaoPicturesOnlyEnabled);
  EXPECT_TRUE(controls.taobaoPicturesOnly);  // trailing blank trimmed, as the profile API does
  EXPECT_FALSE(controls.priceAdjust);
  EXPECT_FALSE(controls.uniformStock);
}

TEST_F(SettingsFileTest, SaveWritesEveryKeyWithSwappedReplacementKeysAndLoadsBack) {
  SettingsControls controls;
  controls.downloadDescPictures = true;
  controls.uniformStock = true;
  controls.failureItem = FailureListItem::remove;
  controls.pricePercent = "120";
  controls.priceDecimals = "2";
  controls.stockValue = "abc";  // stored as typed
  // The second find text is given as GBK bytes, because the controls hold text in the file's
  // encoding.
  controls.findTexts = {"QQ", utf8ToGbk("手机"), "x"};
  controls.replaceTexts = {"A", "B", "C"};
  controls.format4Selected = true;
  SettingsNumbers numbers;

  ASSERT_EQ(saveSettings(file(), controls, numbers), SaveResult::saved);  // creates options/
  EXPECT_EQ(numbers.pictureFailureMode, 2);
  EXPECT_EQ(numbers.packageFormat, PackageFormat::assistant4);
  const std::string text = fileText();
  // Replace texts go under swapped keys: the second goes under to3 and the third under to2, while
  // find texts keep their order. Only the presence of each line is checked, not where it sits in
  // the file.
  for (const char* line :
       {"download=真", "taobao_only=假", "p_type=假", "n_type=真", "fall=2", "price=120",
        "price_num=2", "num=abc", "1=QQ", "2=手机", "to1=A", "to3=B", "to2=C", "type=4"}) {
    EXPECT_NE(text.find(std::string(line) + "\r\n"), std::string::npos) << line;
  }

  SettingsControls loaded;
  SettingsNumbers loadedNumbers;
  loadSettings(file(), loaded, loadedNumbers);
  // Loading turns on taobaoPicturesOnlyEnabled because download is checked, so the expected
  // controls must have it on too.
  controls.taobaoPicturesOnlyEnabled = true;
  EXPECT_EQ(loaded, controls);
}

TEST_F(SettingsFileTest, SaveWithoutFailureModeWritesOnlyCheckBoxes) {
  SettingsControls controls;
  controls.priceAdjust = true;
  // The numbers start as mode 1 and assistant4, so the test can show that save leaves them
  // unchanged.
  SettingsNumbers numbers{1, PackageFormat::assistant4};
  // With no failure item in the controls, save reports noFailureMode and writes only the two
  // check-box sections.
  EXPECT_EQ(saveSettings(file(), controls, numbers), SaveResult::noFailureMode);
  EXPECT_EQ(fileText(),
            "[DL_PIC]\r\ndownload=假\r\ntaobao_only=假\r\n[PR_INFO]\r\np_type=真\r\nn_type=假\r\n");
  EXPECT_EQ(numbers.pictureFailureMode, 1);
  EXPECT_EQ(numbers.packageFormat, PackageFormat::assistant4);
}

TEST_F(SettingsFileTest, SaveIntoUnwritablePlaceIsReported) {
  // A plain file named options blocks the folder that save must create.
  std::ofstream(m_home / "options") << "a file where the folder should be";
  SettingsControls controls;
  controls.failureItem = FailureListItem::keep;
  SettingsNumbers numbers;
  EXPECT_EQ(saveSettings(file(), controls, numbers), SaveResult::writeFailed);
}

// A settings file the user made read-only stays as it is, and the save
// says it failed.
TEST_F(SettingsFileTest, ReadOnlySettingsFileIsNotReplaced) {
  writeFile("[SAVE]\r\ntype=4\r\n");
  // Only read bits remain, so the save must fail; the permission check afterwards shows that the
  // failed save did not give the file write permission.
  fs::permissions(file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  SettingsControls controls;
  controls.failureItem = FailureListItem::keep;
  SettingsNumbers numbers;
  EXPECT_EQ(saveSettings(file(), controls, numbers), SaveResult::writeFailed);
  EXPECT_EQ(fileText(), "[SAVE]\r\ntype=4\r\n");
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

}  // namespace
}  // namespace tessaly
