#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "app/completion_window.h"
#include "gui/window_fixture.h"
#include "sandbox/catalogue.h"

namespace tessaly::gui_test {
namespace {

// Collection and copying through the window against the sandbox shops.
class CopyRunWindowTest : public WindowTest {
 protected:
  void TearDown() override {
    sandbox().setLatencyMs(0);
    WindowTest::TearDown();
  }

  QPushButton* button(const char* name) { return control<QPushButton>(name); }
  QString count() { return control<QLabel>("透明标签4")->text(); }
  int listRows() { return control<QTableView>("超级列表框1")->model()->rowCount(); }
  QString log() { return control<QPlainTextEdit>("编辑框2")->toPlainText(); }

  // Collects shop 1 in shop mode and returns how many items it has.
  int collectShop() {
    const int items = static_cast<int>(sandbox().catalogue().itemsOfShop(1).size());
    clickToolbar(4);
    control<QLineEdit>("编辑框1")->setText(
        QString::fromStdString("http://" + sandbox().hostName("shop1") + "/index.htm"));
    click("添加到列表");
    EXPECT_TRUE(
        waitFor([&] { return count() == QString::number(items) && listRows() == items; }, 60000))
        << "count " << count().toStdString() << ", rows " << listRows();
    return items;
  }

  QString packagePath() const { return homeText("shop1.csv"); }

  // Collects shop 1 and starts copying it with every answer `latencyMs` late.
  void startShopRun(int latencyMs) {
    collectShop();
    control<QLineEdit>("编辑框3")->setText(packagePath());
    sandbox().setLatencyMs(latencyMs);
    click("开始");
    ASSERT_TRUE(waitFor([&] { return button("停止按钮")->isEnabled(); }));
  }
};

TEST_F(CopyRunWindowTest, ShopCollectionThenPackageAndCompletionWindow) {
  const int items = collectShop();
  ASSERT_GT(items, 0);
  EXPECT_TRUE(log().contains(qs("共搜索到："))) << log().toStdString();
  control<QLineEdit>("编辑框3")->setText(packagePath());

  click("开始");

  CompletionWindow* completion = nullptr;
  ASSERT_TRUE(waitFor(
      [&] {
        completion = window().findChild<CompletionWindow*>();
        return completion && completion->isVisible();
      },
      120000));
  QStringList texts;
  for (const QLabel* label : completion->findChildren<QLabel*>()) texts << label->text();
  ASSERT_GE(texts.size(), 4);
  EXPECT_EQ(texts[0], qs("复制已经完成：\r\n"));
  EXPECT_EQ(texts[1], qs("下载总数： ") + QString::number(items));
  ASSERT_TRUE(texts[2].startsWith(qs("成功下载： ")));
  ASSERT_TRUE(texts[3].startsWith(qs("下载失败： ")));
  const int succeeded = texts[2].mid(6).toInt();
  const int failed = texts[3].mid(6).toInt();
  EXPECT_EQ(succeeded + failed, items);
  EXPECT_GT(succeeded, 0);

  const std::filesystem::path package = home() / "shop1.csv";
  ASSERT_TRUE(std::filesystem::exists(package));
  const std::string written = readFileUtf8(package);
  int idsInPackage = 0;
  for (const CatalogueItem* item : sandbox().catalogue().itemsOfShop(1)) {
    idsInPackage += written.find(item->numIid) != std::string::npos ? 1 : 0;
  }
  // An item read with a picture failure keeps its row but counts as failed.
  EXPECT_GE(idsInPackage, succeeded);
  EXPECT_LE(idsInPackage, items);
  EXPECT_TRUE(texts.contains(packagePath())) << "the package path is named";
  if (failed > 0) {
    const std::filesystem::path report = home() / "shop1-failed.log";
    EXPECT_TRUE(std::filesystem::exists(report));
    EXPECT_TRUE(texts.contains(QString::fromStdU16String(report.u16string())))
        << "the failure report is named";
  }

  EXPECT_TRUE(waitFor([&] { return button("开始")->isEnabled(); }));
  EXPECT_FALSE(button("暂停按钮")->isEnabled());
  EXPECT_FALSE(button("停止按钮")->isEnabled());
  EXPECT_TRUE(waitFor([&] { return log().contains(qs("文件写成功！")); }));

  // The totals button shows the same totals again.
  completion->close();
  click("pms");
  ASSERT_TRUE(waitFor([&] {
    completion = window().findChild<CompletionWindow*>();
    return completion && completion->isVisible();
  }));
  QStringList again;
  for (const QLabel* label : completion->findChildren<QLabel*>()) again << label->text();
  EXPECT_EQ(again, texts);
}

TEST_F(CopyRunWindowTest, PauseContinueAndStopFollowTheButtonRules) {
  ASSERT_NO_FATAL_FAILURE(
      startShopRun(300));  // slow answers keep the run going while the buttons are pressed
  EXPECT_TRUE(button("暂停按钮")->isEnabled());
  EXPECT_FALSE(button("开始")->isEnabled());
  const QString itemDone = qs("个宝贝 下载完成！");
  ASSERT_TRUE(waitFor([&] { return log().contains(itemDone); }, 60000));

  click("暂停按钮");
  EXPECT_TRUE(waitFor([&] { return button("暂停按钮")->text() == qs("继续"); }));
  click("暂停按钮");
  EXPECT_TRUE(waitFor([&] { return button("暂停按钮")->text() == qs("暂停"); }));
  click("暂停按钮");
  ASSERT_TRUE(waitFor([&] { return button("暂停按钮")->text() == qs("继续"); }));
  // The items in flight when the run paused finish; then nothing moves.
  for (qsizetype done = -1; done != log().count(itemDone);) {
    done = log().count(itemDone);
    QTest::qWait(1500);
  }

  click("停止按钮");
  EXPECT_TRUE(waitFor([&] { return button("开始")->isEnabled(); }));
  EXPECT_FALSE(button("暂停按钮")->isEnabled());
  EXPECT_FALSE(button("停止按钮")->isEnabled());
  EXPECT_EQ(button("暂停按钮")->text(), qs("继续"));
  QTest::qWait(500);
  EXPECT_EQ(window().findChild<CompletionWindow*>(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(home() / "shop1.csv"));
  // The log says what Stop did, with the rows done before it.
  const QRegularExpressionMatch stopped =
      QRegularExpression(qs("已停止：完成 (\\d+) 个，未生成数据包")).match(log());
  ASSERT_TRUE(stopped.hasMatch()) << log().toStdString();
  EXPECT_EQ(stopped.captured(1).toInt(), log().count(itemDone));
  // Items finished, so their journal stays and the line says the run can go on.
  EXPECT_TRUE(log().trimmed().endsWith(stopped.captured(0) +
                                       qs("；已完成的宝贝已保留，再点“生成数据包”可以继续")))
      << log().toStdString();

  // The next run (continuing this one) starts running with the caption the
  // stop left; its first click lets the workers go on and reads "暂停".
  m_answerer.answerMessageBox(qs("继续"));
  click("开始");
  ASSERT_TRUE(waitFor([&] { return button("停止按钮")->isEnabled(); }));
  EXPECT_EQ(button("暂停按钮")->text(), qs("继续"));
  const qsizetype before = log().count(itemDone);
  EXPECT_TRUE(waitFor([&] { return log().count(itemDone) > before; }, 60000));
  click("暂停按钮");
  EXPECT_EQ(button("暂停按钮")->text(), qs("暂停"));
  const qsizetype going = log().count(itemDone);
  EXPECT_TRUE(waitFor([&] { return log().count(itemDone) > going; }, 60000));
  click("停止按钮");
}

// The close box only puts the window away: the run goes on to its end and
// the log keeps filling.
TEST_F(CopyRunWindowTest, CloseBoxDuringARunLetsItFinish) {
  ASSERT_NO_FATAL_FAILURE(startShopRun(20));
  EXPECT_FALSE(window().close());
  const int linesAtClose = control<QPlainTextEdit>("编辑框2")->blockCount();

  ASSERT_TRUE(waitFor([&] { return window().findChild<CompletionWindow*>() != nullptr; }, 120000));
  EXPECT_GT(control<QPlainTextEdit>("编辑框2")->blockCount(), linesAtClose);
  EXPECT_TRUE(std::filesystem::exists(home() / "shop1.csv"));
}

// "确 定" in the exit confirmation stops a run before the program ends:
// no package and no completion window follow.
TEST_F(CopyRunWindowTest, ConfirmedExitStopsTheRunFirst) {
  ASSERT_NO_FATAL_FAILURE(startShopRun(300));
  m_answerer.onOtherDialog = [](QWidget* dialog) {
    if (auto* ok = dialog->findChild<QPushButton*>(qs("exitOk")))
      QTest::mouseClick(ok, Qt::LeftButton);
  };
  QTimer::singleShot(0, &window(), [this] { window().confirmExit(); });
  QObject guard;  // ends the loop should the confirmation not
  QTimer::singleShot(5000, &guard, [] { QApplication::exit(99); });

  ASSERT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(
      waitFor([&] { return button("开始")->isEnabled() && !button("停止按钮")->isEnabled(); }));
  QTest::qWait(1000);
  EXPECT_EQ(window().findChild<CompletionWindow*>(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(home() / "shop1.csv"));
}

TEST_F(CopyRunWindowTest, EmptySavePathIsRefusedWithAMessage) {
  window().itemList().append({"a", "1", "http://x/1", "1"});
  clickToolbar(2);
  control<QLineEdit>("编辑框3")->clear();
  click("开始");
  ASSERT_TRUE(waitFor([&] { return m_answerer.sawText(qs("请检查保存的文件名是否正确！")); }));
  EXPECT_EQ(m_answerer.boxes().back().title, qs("提示"));
  EXPECT_TRUE(button("开始")->isEnabled());
  EXPECT_FALSE(button("停止按钮")->isEnabled());
}

}  // namespace
}  // namespace tessaly::gui_test
