#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>

#include "api/timestamp_text.h"
#include "gui/window_fixture.h"
#include "support/case_name.h"
#include "text/clock.h"

namespace tessaly::gui_test {
namespace {

using SavePathTest = WindowTest;

TEST_F(SavePathTest, DefaultPathIsTheHomeFolderWithATimestampedName) {
  const long long before = std::stoll(timestampText(systemClock(), true));
  openWindow();
  const long long after = std::stoll(timestampText(systemClock(), true));

  const QString path = control<QLineEdit>("编辑框3")->text();
  const QRegularExpression shape(qs("^") + QRegularExpression::escape(homeText("csv")) +
                                 qs(R"((\d+)\.csv$)"));
  const QRegularExpressionMatch match = shape.match(path);
  ASSERT_TRUE(match.hasMatch()) << path.toStdString();
  const long long stamp = match.captured(1).toLongLong();
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
}

struct ChangeCase {
  const char* label;
  const char* chosen;    // under the home folder; nullptr cancels the dialog
  const char* expected;  // the box afterwards, under the home folder; "" empty; nullptr unchanged
  bool warned;           // "请检查文件名是否正确！"
};

class SavePathChangeTest : public WindowTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(SavePathChangeTest, ChosenFileFollowsTheNameRules) {
  const ChangeCase& c = GetParam();
  std::filesystem::create_directories(home() / "out");
  std::filesystem::create_directories(home() / "a.b");
  clickToolbar(2);
  auto* box = control<QLineEdit>("编辑框3");
  const QString before = box->text();
  // Answered in the form file dialogs give back: "/" on every system.
  m_answerer.answerFileDialog(
      c.chosen ? std::optional(QDir::fromNativeSeparators(homeText(c.chosen))) : std::nullopt);

  click("添加到列表2");

  EXPECT_EQ(m_answerer.fileDialogsAnswered(), 1u);
  if (!c.expected) {
    EXPECT_EQ(box->text(), before);
  } else if (*c.expected == '\0') {
    EXPECT_EQ(box->text(), QString());
  } else {
    EXPECT_EQ(box->text(), homeText(c.expected));
  }
  EXPECT_EQ(m_answerer.sawText(qs("请检查文件名是否正确！")), c.warned);
  if (c.warned) {
    EXPECT_EQ(m_answerer.boxes().back().title, qs("提示"));
  }
}

const ChangeCase kChanges[] = {
    {"csv_name_kept", "out/shop.csv", "out/shop.csv", false},
    {"two_dots_kept", "out/shop.v2.csv", "out/shop.v2.csv", false},
    {"no_dot_anywhere_gets_csv", "out/shop", "out/shop.csv", false},
    {"dot_only_in_a_folder_name_gets_csv", "a.b/shop", "a.b/shop.csv", false},
    {"name_in_a_dotted_folder_kept", "a.b/shop.csv", "a.b/shop.csv", false},
    {"name_without_base", "out/.csv", "", true},
    {"cancelled", nullptr, nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(MainWindow, SavePathChangeTest, ::testing::ValuesIn(kChanges),
                         testing_support::CaseName());

#ifndef _WIN32
// Windows names hold no quote; elsewhere one would go into the local
// picture addresses of every row, so such a path is refused at once.
TEST_F(WindowTest, SavePathWithAQuoteIsRefused) {
  std::filesystem::create_directories(home() / "14\" bag");
  clickToolbar(2);
  auto* box = control<QLineEdit>("编辑框3");
  m_answerer.answerFileDialog(QDir::fromNativeSeparators(homeText("14\" bag/shop.csv")));

  click("添加到列表2");

  EXPECT_EQ(box->text(), QString());
  EXPECT_TRUE(m_answerer.sawText(qs("保存路径不能含有双引号（\"）或“|*|”：") +
                                 homeText("14\" bag/shop.csv")));
}
#endif

}  // namespace
}  // namespace tessaly::gui_test
