#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <fstream>

#include "gui/window_fixture.h"
#include "settings/host_config.h"
#include "support/case_name.h"
#include "support/process_environment.h"

namespace tessaly::gui_test {
namespace {

using SavePathTest = WindowTest;

QString today() { return QDate::currentDate().toString(qs("yyyy-MM-dd")); }

TEST_F(SavePathTest, DefaultPackageIsNamedForWhatItHoldsAndTheDay) {
  EXPECT_EQ(control<QLineEdit>("编辑框3")->text(),
            homeText("宝贝数据包-" + today().toStdString() + ".csv"));
}

// An imported list names the package; a path the user chose stays.
TEST_F(SavePathTest, ImportedListNamesThePackageUnlessAPathWasChosen) {
  const std::filesystem::path file = home() / "rain gear v2.txt";
  std::ofstream(file, std::ios::binary) << "a||11||1.00||http://item.localhost/item.htm?id=11\r\n";
  clickToolbar(2);
  auto* box = control<QLineEdit>("编辑框3");
  m_answerer.answerFileDialog(QString::fromStdU16String(file.u16string()));
  click("添加到列表1");
  ASSERT_TRUE(waitFor([&] { return m_answerer.sawText(qs("已经成功导入宝贝列表！")); }));
  EXPECT_EQ(box->text(), homeText("rain gear v2-" + today().toStdString() + ".csv"));

  box->setText(homeText("mine.csv"));
  m_answerer.answerFileDialog(QString::fromStdU16String(file.u16string()));
  click("添加到列表1");
  ASSERT_TRUE(waitFor([&] { return m_answerer.boxes().size() == 2; }));
  EXPECT_EQ(box->text(), homeText("mine.csv"));
}

#ifndef _WIN32
// An installed program keeps its options in a hidden folder; its packages
// go into the user's documents folder, as the user's folders file names it.
TEST_F(SavePathTest, InstalledProgramSavesIntoTheDocumentsFolder) {
  const std::filesystem::path dataHome = home() / "data";
  const std::filesystem::path documents = home() / "我的文档";
  std::filesystem::create_directories(home() / "config");
  std::filesystem::create_directories(documents);
  std::ofstream(home() / "config" / "user-dirs.dirs")
      << "XDG_DOCUMENTS_DIR=\"" << documents.string() << "\"\n";
  const testing_support::ScopedEnvironment data("XDG_DATA_HOME", dataHome.string());
  const testing_support::ScopedEnvironment config("XDG_CONFIG_HOME", (home() / "config").string());
  ASSERT_TRUE(sandbox().writeHome(dataHome / "tessaly"));
  MainWindow installed(StartupData{dataHome / "tessaly", loadHostConfig(dataHome / "tessaly"),
                                   sandboxCredentials()});
  auto* box = installed.findChild<QLineEdit*>(qs("编辑框3"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(),
            QString::fromStdString(
                (documents / ("宝贝数据包-" + today().toStdString() + ".csv")).string()));
}
#endif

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
