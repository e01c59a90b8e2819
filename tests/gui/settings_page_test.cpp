/*
 * Drives the main window's settings page through the fixture's control lookups and clicks, then
 * checks what the save button 按钮4 writes to options/options.ini and what a reopened window loads
 * back from it. readSettings turns that file into a section-to-key map after reading it as UTF-8,
 * so expected maps are written in plain UTF-8 literals, while one raw byte search checks the
 * encoding on disk. Every message box is recorded by m_answerer with its title and text, and each
 * save test asserts exactly how many appeared. Parameterised suites cover saves refused by the
 * number rules and the boxes that take only digits.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <fstream>
#include <map>
#include <sstream>

#include "gui/window_fixture.h"
#include "support/case_name.h"
#include "text/code_page.h"

namespace tessaly::gui_test {
namespace {

using Sections = std::map<std::string, std::map<std::string, std::string>>;

// The sections and keys of the settings file, read as UTF-8.
Sections readSettings(const std::filesystem::path& home) {
  // Keys that come before any [section] header are filed under the empty section name, and a bare
  // "[]" line also selects it.
  Sections sections;
  std::istringstream in(readFileUtf8(home / "options" / "options.ini"));
  std::string line, section;
  while (std::getline(in, line)) {
    // Dropping a trailing CR lets CRLF files, like the one the unknown-failure-mode test writes,
    // parse the same as LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
    } else if (const auto eq = line.find('='); eq != std::string::npos) {
      sections[section][line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return sections;
}

class SettingsPageTest : public WindowTest {
 protected:
  QCheckBox* check(const char* name) { return control<QCheckBox>(name); }
  QLineEdit* box(const char* name) { return control<QLineEdit>(name); }
  QComboBox* failureList() { return control<QComboBox>("组合框1"); }
  // Types key by key; Chinese text, which has no keys in the test tool, goes
  // in as a paste would.
  void typeInto(const char* name, const char* utf8) {
    box(name)->clear();
    const QString text = qs(utf8);
    // The text counts as ASCII only if every UTF-16 unit is below 0x80: "120" is typed key by key
    // and so passes through the box's key filtering, while "手机" goes in whole.
    bool ascii = true;
    for (const QChar ch : text) ascii = ascii && ch.unicode() < 0x80;
    if (ascii) {
      QTest::keyClicks(box(name), text);
    } else {
      box(name)->insert(text);
    }
  }
};

TEST_F(SettingsPageTest, FirstStartWithoutAFile) {
  // The fixture must start with no options.ini, or the empty defaults below would not be the ones
  // the window chooses without a file.
  ASSERT_FALSE(std::filesystem::exists(home() / "options" / "options.ini"));
  for (const char* name :
       {"编辑框4", "编辑框6", "编辑框5", "价格1", "价格2", "价格3", "价格11", "价格22", "价格33"}) {
    EXPECT_EQ(box(name)->text(), QString()) << name;
  }
  for (const char* name : {"选择框6", "选择框7", "选择框1", "选择框2"})
    EXPECT_FALSE(check(name)->isChecked()) << name;
  // 选择框7 stays disabled while 选择框6 is unticked; the next test shows it becoming enabled as soon as
  // 选择框6 is clicked.
  EXPECT_FALSE(check("选择框7")->isEnabled());
  EXPECT_EQ(failureList()->currentText(), qs("重新下载 仍失败删除"));
  EXPECT_TRUE(control<QRadioButton>("单选框2")->isChecked());
  EXPECT_FALSE(control<QRadioButton>("单选框1")->isChecked());
}

TEST_F(SettingsPageTest, SavedSettingsAreWrittenAsGbkAndLoadBackAfterARestart) {
  clickToolbar(5);
  click("选择框6");
  // 选择框6 has to be clicked first: clicking 选择框7 while it is still disabled would leave it unticked
  // and break the expected file below.
  EXPECT_TRUE(check("选择框7")->isEnabled());  // follows 选择框6 at once
  click("选择框7");
  click("选择框1");
  click("选择框2");
  // findText gives -1 if the text is missing, and setting index -1 would empty the list instead of
  // selecting an entry.
  failureList()->setCurrentIndex(failureList()->findText(qs("删除图片")));
  typeInto("编辑框4", "120");
  typeInto("编辑框6", "2");
  typeInto("编辑框5", "50");
  typeInto("价格1", "QQ");
  typeInto("价格2", "A");
  typeInto("价格3", "手机");
  typeInto("价格11", "x");
  typeInto("价格22", "B");
  typeInto("价格33", "电话");
  click("单选框1");

  click("按钮4");

  ASSERT_EQ(m_answerer.boxes().size(), 1u);
  EXPECT_EQ(m_answerer.boxes()[0].title, qs("提示"));
  EXPECT_EQ(m_answerer.boxes()[0].text, qs("已经保存！"));
  // The REPLACE keys do not follow the box numbers: 价格22's "B" is stored under to3 and 价格33's "电话"
  // under to2.
  const Sections expected = {
      {"DL_PIC", {{"download", "真"}, {"taobao_only", "真"}, {"fall", "2"}}},
      {"PR_INFO",
       {{"p_type", "真"}, {"n_type", "真"}, {"price", "120"}, {"price_num", "2"}, {"num", "50"}}},
      {"REPLACE",
       {{"1", "QQ"}, {"2", "A"}, {"3", "手机"}, {"to1", "x"}, {"to3", "B"}, {"to2", "电话"}}},
      {"SAVE", {{"type", "4"}}},
  };
  EXPECT_EQ(readSettings(home()), expected);
  // Binary mode keeps the bytes exactly as written, so the search below checks the file's
  // encoding, not a converted copy.
  std::ifstream raw(home() / "options" / "options.ini", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(raw), std::istreambuf_iterator<char>()};
  EXPECT_NE(bytes.find("download=\xD5\xE6"), std::string::npos) << "真 in GBK";

  // Reopening builds a fresh window, so every value checked below can only have come from the
  // saved file.
  openWindow();
  for (const char* name : {"选择框6", "选择框7", "选择框1", "选择框2"})
    EXPECT_TRUE(check(name)->isChecked()) << name;
  EXPECT_TRUE(check("选择框7")->isEnabled());
  EXPECT_EQ(failureList()->currentText(), qs("删除图片"));
  const std::pair<const char*, const char*> texts[] = {
      {"编辑框4", "120"}, {"编辑框6", "2"}, {"编辑框5", "50"}, {"价格1", "QQ"},   {"价格2", "A"},
      {"价格3", "手机"},  {"价格11", "x"},  {"价格22", "B"},   {"价格33", "电话"}};
  for (const auto& [name, text] : texts) EXPECT_EQ(box(name)->text(), qs(text)) << name;
  EXPECT_TRUE(control<QRadioButton>("单选框1")->isChecked());
}

// An unknown fall value selects nothing, and the save is then refused with an empty title; the
// file afterwards holds download=假 and fall still 4 but no price and no SAVE section, so the write
// stops partway.
TEST_F(SettingsPageTest, UnknownFailureModeLeavesTheListEmptyAndSavingStopsEarly) {
  std::filesystem::create_directories(home() / "options");
  std::ofstream(home() / "options" / "options.ini", std::ios::binary) << "[DL_PIC]\r\nfall=4\r\n";
  openWindow();
  EXPECT_EQ(failureList()->currentIndex(), -1);
  clickToolbar(5);

  click("按钮4");

  ASSERT_EQ(m_answerer.boxes().size(), 1u);
  EXPECT_EQ(m_answerer.boxes()[0].title, QString());
  EXPECT_EQ(m_answerer.boxes()[0].text, qs("请设置图片下载失败处理方式"));
  const Sections written = readSettings(home());
  EXPECT_EQ(written.at("DL_PIC").at("download"), "假");
  EXPECT_EQ(written.at("DL_PIC").at("fall"), "4");
  EXPECT_EQ(written.at("PR_INFO").count("price"), 0u);
  EXPECT_EQ(written.count("SAVE"), 0u);
}

TEST_F(SettingsPageTest, FailedSaveIsReportedNotConfirmed) {
  // "options" turns into a file after start-up: options.ini cannot be made.
  std::filesystem::remove_all(home() / "options");
  // Replacing the folder with a plain file of the same name makes options.ini impossible to
  // create, which must produce the failure message instead of the usual confirmation.
  std::ofstream(home() / "options") << "not a folder";
  clickToolbar(5);

  click("按钮4");

  ASSERT_EQ(m_answerer.boxes().size(), 1u);
  EXPECT_EQ(m_answerer.boxes()[0].title, qs("提示"));
  EXPECT_TRUE(m_answerer.boxes()[0].text.startsWith(qs("配置无法保存：")))
      << m_answerer.boxes()[0].text.toStdString();
}

struct RefusedSaveCase {
  const char* label;
  bool priceTicked;
  const char* percent;
  bool stockTicked;
  const char* stock;
  const char* message;  // nullptr: saved
};

class RefusedSaveTest : public SettingsPageTest,
                        public ::testing::WithParamInterface<RefusedSaveCase> {};

// A ticked option whose box the number rule refuses is not saved; the
// message is the one a run would refuse it with.
TEST_P(RefusedSaveTest, TickedOptionsNeedValidNumbers) {
  const RefusedSaveCase& c = GetParam();
  clickToolbar(5);
  // setChecked and setText skip the key-by-key typing, so values such as "20000" reach the save
  // step, and it is the save's own number rule that gets tested.
  check("选择框1")->setChecked(c.priceTicked);
  check("选择框2")->setChecked(c.stockTicked);
  box("编辑框4")->setText(qs(c.percent));
  box("编辑框5")->setText(qs(c.stock));

  click("按钮4");

  ASSERT_EQ(m_answerer.boxes().size(), 1u);
  EXPECT_EQ(m_answerer.boxes()[0].title, qs("提示"));
  if (c.message) {
    EXPECT_EQ(m_answerer.boxes()[0].text, qs(c.message));
    // A refused save must not create options.ini at all, since the fixture starts without one.
    EXPECT_FALSE(std::filesystem::exists(home() / "options" / "options.ini"));
  } else {
    EXPECT_EQ(m_answerer.boxes()[0].text, qs("已经保存！"));
  }
}

// Percentages must be above 0 and at most 10000 and may have decimals, as "120.5" passes; stock
// may be 0; when neither option is ticked, empty boxes are not checked and the save goes through.
const RefusedSaveCase kRefusedSaves[] = {
    {"empty_percent", true, "", false, "", "价格调整的百分比须是大于0、不超过10000的数：“”"},
    {"zero_percent", true, "0", false, "", "价格调整的百分比须是大于0、不超过10000的数：“0”"},
    {"percent_above_largest", true, "20000", false, "",
     "价格调整的百分比须是大于0、不超过10000的数：“20000”"},
    {"empty_stock", false, "", true, "", "库存统一的数量须是0到999999999的整数：“”"},
    {"unticked_boxes_not_checked", false, "", false, "", nullptr},
    {"valid_numbers", true, "120.5", true, "0", nullptr},
};

INSTANTIATE_TEST_SUITE_P(SettingsPage, RefusedSaveTest, ::testing::ValuesIn(kRefusedSaves),
                         testing_support::CaseName());

struct NumberBoxCase {
  const char* label;
  const char* box;
  const char* typed;
  const char* kept;
};

class NumberBoxTest : public SettingsPageTest,
                      public ::testing::WithParamInterface<NumberBoxCase> {};

// The percentage, decimal-places and stock boxes take only numbers.
TEST_P(NumberBoxTest, LettersAreRefused) {
  const NumberBoxCase& c = GetParam();
  clickToolbar(5);
  // Each typed value is ASCII, so typeInto clicks it key by key and the box's filter drops the
  // letters: "7a0" leaves "70".
  typeInto(c.box, c.typed);
  EXPECT_EQ(box(c.box)->text(), qs(c.kept));
}

const NumberBoxCase kNumberBoxes[] = {
    {"percent_decimal", "编辑框4", "12.5x", "12.5"},
    {"percent_letters", "编辑框4", "abc", ""},
    {"decimals", "编辑框6", "b3", "3"},
    {"stock", "编辑框5", "7a0", "70"},
};

INSTANTIATE_TEST_SUITE_P(SettingsPage, NumberBoxTest, ::testing::ValuesIn(kNumberBoxes),
                         testing_support::CaseName());

}  // namespace
}  // namespace tessaly::gui_test
