#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <set>

#include "app/completion_window.h"
#include "app/item_list_model.h"
#include "app/qt_text.h"
#include "copy/failure_text.h"
#include "copy/run_journal.h"
#include "gui/package_reading.h"
#include "gui/window_fixture.h"
#include "sandbox/catalogue.h"
#include "support/asked_items.h"

namespace tessaly::gui_test {
namespace {

// Ids the gateway answers without an item: refused, and answered without a
// title.
const char* const kUnknownId = "619999999999";
const char* const kNoTitleId = "610000009003";

bool hasBrokenPicture(const std::string& text) {
  return text.find("missing_") != std::string::npos || text.find("empty_") != std::string::npos;
}

bool brokenMainPicture(const CatalogueItem& item) {
  return std::any_of(item.itemImages.begin(), item.itemImages.end(), hasBrokenPicture);
}

// No picture of any kind that fails.
bool clean(const CatalogueItem& item) {
  return !brokenMainPicture(item) && !hasBrokenPicture(item.desc) &&
         std::none_of(item.propImages.begin(), item.propImages.end(),
                      [](const CataloguePropImage& image) { return hasBrokenPicture(image.url); });
}

ItemListRow rowOf(const CatalogueItem& item) {
  return {item.title, item.price,
          "http://" + sandbox().hostName("item") + "/item.htm?id=" + item.numIid, item.numIid};
}

ItemListRow rowOf(const std::string& id) {
  return {"n" + id, "1", "http://" + sandbox().hostName("item") + "/item.htm?id=" + id, id};
}

// Copying through the window where some items fail: the failed rows are
// marked in the list and can be copied again from "列表菜单".
class FailedRowsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Quota refusals would stand in for the reasons the tests look for.
    m_credentials = sandbox().credentials();
    for (const SandboxCredential& credential : m_credentials)
      sandbox().setQuota(credential.appKey, 0);
    for (const CatalogueItem* item : sandbox().catalogue().itemsOfShop(1)) {
      if (clean(*item) && m_clean.size() < 2) m_clean.push_back(item);
      if (brokenMainPicture(*item) && !m_broken) m_broken = item;
    }
    ASSERT_EQ(m_clean.size(), 2u);
    ASSERT_NE(m_broken, nullptr);
  }

  void TearDown() override {
    sandbox().setLatencyMs(0);
    for (const SandboxCredential& credential : m_credentials)
      sandbox().setQuota(credential.appKey, credential.callsPerSecond);
    WindowTest::TearDown();
  }

  QTableView* view() { return control<QTableView>("超级列表框1"); }
  QAbstractItemModel* model() { return view()->model(); }
  QAction* retryEntry() { return control<QAction>("重新复制失败的宝贝"); }
  QString savePath() { return control<QLineEdit>("编辑框3")->text(); }

  // Two items that copy cleanly, one with a main picture missing (its row
  // is still written), one the gateway refuses (twice in the list, copied
  // once) and one answered without a title.
  void fillList() {
    ItemList& list = window().itemList();
    list.append(rowOf(*m_clean[0]));
    list.append(rowOf(kUnknownId));
    list.append(rowOf(*m_broken));
    list.append(rowOf(*m_clean[1]));
    list.append(rowOf(kNoTitleId));
    list.append(rowOf(kUnknownId));
    ASSERT_TRUE(waitFor([&] { return model()->rowCount() == 6; }));
  }

  // Copies with "开始" (or with `retry`) and waits for the completion window;
  // gives back its texts and closes it.
  QStringList copyAndWait(QAction* retry = nullptr) {
    clickToolbar(2);
    if (retry) {
      retry->trigger();
    } else {
      click("开始");
    }
    CompletionWindow* completion = nullptr;
    const bool shown = waitFor(
        [&] {
          completion = window().findChild<CompletionWindow*>();
          return completion && completion->isVisible();
        },
        120000);
    EXPECT_TRUE(shown) << "no completion window";
    if (!shown) return {};
    QStringList texts;
    for (const QLabel* label : completion->findChildren<QLabel*>()) texts << label->text();
    completion->close();
    EXPECT_TRUE(waitFor([&] { return window().findChild<CompletionWindow*>() == nullptr; }));
    return texts;
  }

  std::string idAt(int row) { return model()->index(row, 3).data().toString().toStdString(); }
  bool marked(int row) { return !model()->index(row, 0).data(Qt::DecorationRole).isNull(); }
  QString why(int row) { return model()->index(row, 3).data(Qt::ToolTipRole).toString(); }

  // The ids of the marked rows, in list order.
  std::vector<std::string> markedIds() {
    std::vector<std::string> ids;
    for (int row = 0; row < model()->rowCount(); ++row) {
      if (marked(row)) ids.push_back(idAt(row));
    }
    return ids;
  }

  std::vector<SandboxCredential> m_credentials;  // with the quotas to restore
  std::vector<const CatalogueItem*> m_clean;
  const CatalogueItem* m_broken = nullptr;
};

TEST_F(FailedRowsTest, FailedRowsAreMarkedWithWhyTheyFailedAndTheOthersNot) {
  ASSERT_NO_FATAL_FAILURE(fillList());
  EXPECT_FALSE(retryEntry()->isEnabled()) << "nothing has failed yet";
  control<QLineEdit>("编辑框3")->setText(homeText("shop1.csv"));
  const QStringList texts = copyAndWait();
  ASSERT_GE(texts.size(), 4);
  EXPECT_EQ(texts[3], qs("下载失败： 3"));

  for (int row = 0; row < 6; ++row) {
    const std::string id = idAt(row);
    SCOPED_TRACE(id);
    const bool failed = id != m_clean[0]->numIid && id != m_clean[1]->numIid;
    EXPECT_EQ(marked(row), failed);
    EXPECT_EQ(model()->index(row, 1).data(Qt::BackgroundRole).isNull(), !failed);
    if (id == kUnknownId) {
      // Both rows of the item are marked; the reason shows once.
      EXPECT_TRUE(why(row).startsWith(qs("接口拒绝查询："))) << why(row).toStdString();
      EXPECT_TRUE(
          why(row).endsWith(qs("（详情：code=15 msg=Remote service error sub_msg=no item "
                               "with num_iid 619999999999）")))
          << why(row).toStdString();
    } else if (id == kNoTitleId) {
      EXPECT_EQ(why(row), fromGbk(chineseFailureText(noTitleFailure())));
    } else if (id == m_broken->numIid) {
      // A missing picture (an error status) or an empty one, named by its address.
      EXPECT_TRUE(why(row).startsWith(qs("服务器返回错误 (HTTP 404)：http://")) ||
                  why(row).startsWith(qs("图片为空：http://")))
          << why(row).toStdString();
    } else {
      EXPECT_TRUE(why(row).isEmpty()) << why(row).toStdString();
      // The name's tool tip is the whole name, nothing more.
      EXPECT_EQ(model()->index(row, 0).data(Qt::ToolTipRole).toString(),
                model()->index(row, 0).data().toString());
    }
  }
  // The four columns stay as they were.
  EXPECT_EQ(model()->columnCount(), 4);
  EXPECT_EQ(model()->index(1, 3).data().toString(), qs(kUnknownId));
  EXPECT_TRUE(retryEntry()->isEnabled());
}

TEST_F(FailedRowsTest, RetryReplacesTheFailedRowsInTheSamePackage) {
  ASSERT_NO_FATAL_FAILURE(fillList());
  const std::filesystem::path package = home() / "shop1.csv";
  control<QLineEdit>("编辑框3")->setText(homeText("shop1.csv"));
  ASSERT_GE(copyAndWait().size(), 4);
  const std::vector<std::string> failedIds = markedIds();
  ASSERT_EQ(failedIds,
            (std::vector<std::string>{kUnknownId, m_broken->numIid, kNoTitleId, kUnknownId}));
  // The item with the broken picture names an empty picture file already
  // (a fault of the picture step, not of the retry): the retry adds none.
  const std::size_t problemsBefore = packageProblems(package).size();
  // The save box changing meanwhile does not move the retry elsewhere.
  control<QLineEdit>("编辑框3")->setText(homeText("elsewhere.csv"));
  sandbox().clearRequests();

  const QStringList texts = copyAndWait(retryEntry());
  ASSERT_GE(texts.size(), 4);
  // The package's two kept items and its three failed ones; the repeated
  // row is copied once. All three fail again; the one with the missing
  // picture still gives its row.
  EXPECT_EQ(texts[1], qs("下载总数： 5"));
  EXPECT_EQ(texts[3], qs("下载失败： 3"));
  EXPECT_TRUE(m_answerer.boxes().empty()) << "the retry replaces its own package unasked";

  EXPECT_EQ(savePath(), homeText("shop1.csv")) << "the save box keeps the package's name";
  EXPECT_FALSE(std::filesystem::exists(home() / "elsewhere.csv"));
  EXPECT_TRUE(texts.contains(savePath())) << "the completion window names the package";
  const std::vector<std::string> asked = testing_support::askedItems(sandbox().requests());
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()),
            (std::set<std::string>{kUnknownId, m_broken->numIid, kNoTitleId}))
      << "only the failed items are asked for again";
  EXPECT_EQ(packageProblems(package).size(), problemsBefore);
  const std::vector<std::string> rows = packageItemIds(package);
  EXPECT_EQ(std::multiset<std::string>(rows.begin(), rows.end()),
            (std::multiset<std::string>{m_clean[0]->numIid, m_clean[1]->numIid, m_broken->numIid}))
      << "each item once";
  EXPECT_FALSE(std::filesystem::exists(journalPath(package)));
  const std::string report = readFileUtf8(home() / "shop1-failed.txt");
  for (const char* id : {kUnknownId, kNoTitleId})
    EXPECT_NE(report.find(id), std::string::npos) << "the failure report is rewritten: " << id;
  // They failed again, so they stay marked.
  EXPECT_EQ(markedIds(), failedIds);
}

// Two items whose one picture is served by a second sandbox that is not
// there for the first run and is for the retry.
TEST_F(FailedRowsTest, RetryInPlaceTakesTheItemsThatNowCopyWhole) {
  const std::vector<std::string> planted = {"700000000021", "700000000022"};
  const std::filesystem::path items = home() / "planted";
  std::filesystem::create_directories(items / "pictures");
  std::uint16_t picturePort = 0;
  {
    SandboxServer probe;
    ASSERT_TRUE(probe.start()) << probe.errorText();
    picturePort = probe.port();
    probe.stop();
  }
  for (const std::string& id : planted) {
    std::ofstream(items / (id + ".xml"), std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"utf-8\" ?><item_get_response><item><num_iid>" << id
        << "</num_iid><title>补图宝贝" << id.substr(10) << "</title><price>9.90</price><item_imgs>"
        << "<item_img><url>http://img.localhost:" << picturePort << "/extra/p" << id
        << ".jpg</url></item_img></item_imgs></item></item_get_response>";
  }
  SandboxServer gateway(SandboxOptions{.extraItems = items});
  ASSERT_TRUE(gateway.start()) << gateway.errorText();
  ASSERT_TRUE(gateway.writeHome(home()));
  openWindow();
  ItemList& list = window().itemList();
  list.append(rowOf(*m_clean[0]));
  list.append(rowOf(planted[0]));
  list.append(rowOf(*m_clean[1]));
  list.append(rowOf(planted[1]));
  ASSERT_TRUE(waitFor([&] { return model()->rowCount() == 4; }));
  const std::filesystem::path package = home() / "shop1.csv";
  control<QLineEdit>("编辑框3")->setText(homeText("shop1.csv"));
  QStringList texts = copyAndWait();
  ASSERT_GE(texts.size(), 4);
  ASSERT_EQ(texts[3], qs("下载失败： 2"));
  ASSERT_EQ(markedIds(), planted);

  for (const std::string& id : planted) {
    std::ofstream(items / "pictures" / ("p" + id + ".jpg"), std::ios::binary)
        << std::string("\xFF\xD8\xFF\xE0", 4) << std::string(60, 'j');
  }
  SandboxServer pictures(SandboxOptions{.port = picturePort, .extraItems = items});
  ASSERT_TRUE(pictures.start()) << pictures.errorText();
  gateway.clearRequests();
  texts = copyAndWait(retryEntry());
  ASSERT_GE(texts.size(), 4);
  EXPECT_EQ(texts[1], qs("下载总数： 4"));
  EXPECT_EQ(texts[3], qs("下载失败： 0"));
  const std::vector<std::string> asked = testing_support::askedItems(gateway.requests());
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()),
            std::set<std::string>(planted.begin(), planted.end()))
      << "the kept items are not asked for again";
  for (const std::string& problem : packageProblems(package)) ADD_FAILURE() << problem;
  const std::vector<std::string> rows = packageItemIds(package);
  EXPECT_EQ(
      std::multiset<std::string>(rows.begin(), rows.end()),
      (std::multiset<std::string>{m_clean[0]->numIid, m_clean[1]->numIid, planted[0], planted[1]}))
      << "each item once";
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(std::set<std::string>(rows.begin() + 2, rows.end()),
            std::set<std::string>(planted.begin(), planted.end()))
      << "the retried rows come after the kept ones";
  EXPECT_FALSE(std::filesystem::exists(home() / "shop1-failed.txt"));
  EXPECT_FALSE(std::filesystem::exists(journalPath(package)));
  EXPECT_TRUE(markedIds().empty());
}

// A stopped retry keeps its journal (the package's kept rows at least);
// the next retry offers to continue it.
TEST_F(FailedRowsTest, StoppedRetryIsContinued) {
  ASSERT_NO_FATAL_FAILURE(fillList());
  const std::filesystem::path package = home() / "shop1.csv";
  control<QLineEdit>("编辑框3")->setText(homeText("shop1.csv"));
  ASSERT_GE(copyAndWait().size(), 4);
  sandbox().setLatencyMs(2000);
  retryEntry()->trigger();
  ASSERT_TRUE(waitFor([&] { return control<QPushButton>("停止按钮")->isEnabled(); }));
  click("停止按钮");
  ASSERT_TRUE(waitFor([&] { return control<QPushButton>("开始")->isEnabled(); }));
  sandbox().setLatencyMs(0);
  ASSERT_TRUE(std::filesystem::exists(journalPath(package)));

  m_answerer.answerMessageBox(qs("继续"));
  const QStringList texts = copyAndWait(retryEntry());
  ASSERT_EQ(m_answerer.boxes().size(), 1u);
  EXPECT_TRUE(
      m_answerer.boxes()[0].text.contains(qs("这个数据包有未完成的复制：已完成 2 个，共 5 个宝贝")))
      << m_answerer.boxes()[0].text.toStdString();
  ASSERT_GE(texts.size(), 4);
  EXPECT_EQ(texts[1], qs("下载总数： 5"));
  const std::vector<std::string> rows = packageItemIds(package);
  EXPECT_EQ(std::multiset<std::string>(rows.begin(), rows.end()),
            (std::multiset<std::string>{m_clean[0]->numIid, m_clean[1]->numIid, m_broken->numIid}))
      << "each item once";
  EXPECT_FALSE(std::filesystem::exists(journalPath(package)));
}

// A run that read nothing wrote no package: the retry copies the marked
// rows to the package's name.
TEST_F(FailedRowsTest, RetryWithoutAPackageCopiesTheMarkedRowsToItsName) {
  window().itemList().append(rowOf(kUnknownId));
  window().itemList().append(rowOf(kNoTitleId));
  ASSERT_TRUE(waitFor([&] { return model()->rowCount() == 2; }));
  control<QLineEdit>("编辑框3")->setText(homeText("shop1.csv"));
  ASSERT_GE(copyAndWait().size(), 4);
  ASSERT_FALSE(std::filesystem::exists(home() / "shop1.csv"));
  ASSERT_EQ(markedIds(), (std::vector<std::string>{kUnknownId, kNoTitleId}));
  control<QLineEdit>("编辑框3")->setText(homeText("elsewhere.csv"));
  sandbox().clearRequests();

  const QStringList texts = copyAndWait(retryEntry());
  ASSERT_GE(texts.size(), 4);
  EXPECT_EQ(texts[1], qs("下载总数： 2"));
  EXPECT_EQ(savePath(), homeText("shop1.csv"));
  const std::vector<std::string> asked = testing_support::askedItems(sandbox().requests());
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()),
            (std::set<std::string>{kUnknownId, kNoTitleId}));
  EXPECT_FALSE(std::filesystem::exists(home() / "elsewhere.csv"));
}

TEST_F(FailedRowsTest, MarksStayWithTheirRowsAndNewRowsComeUnmarked) {
  ASSERT_NO_FATAL_FAILURE(fillList());
  control<QLineEdit>("编辑框3")->setText(homeText("shop1.csv"));
  ASSERT_GE(copyAndWait().size(), 4);

  // Deleting rows above and between marked rows moves the marks with them.
  ItemList& list = window().itemList();
  list.removeAt(0);  // clean
  list.removeAt(1);  // the broken picture
  ASSERT_TRUE(waitFor([&] { return model()->rowCount() == 4; }));
  EXPECT_EQ(markedIds(), (std::vector<std::string>{kUnknownId, kNoTitleId, kUnknownId}));
  EXPECT_FALSE(marked(1)) << "the clean row now in the second place";

  // A row added later has not been copied, even where it repeats a failed
  // one.
  list.append(rowOf(kNoTitleId));
  ASSERT_TRUE(waitFor([&] { return model()->rowCount() == 5; }));
  EXPECT_FALSE(marked(4));

  // Rows imported anew are new rows.
  list.replaceAll(list.rows());
  ASSERT_TRUE(waitFor([&] { return markedIds().empty(); }));
  EXPECT_FALSE(retryEntry()->isEnabled());
}

TEST_F(FailedRowsTest, RetryIsDisabledWithoutFailures) {
  ItemList& list = window().itemList();
  list.append(rowOf(*m_clean[0]));
  list.append(rowOf(*m_clean[1]));
  ASSERT_TRUE(waitFor([&] { return model()->rowCount() == 2; }));
  control<QLineEdit>("编辑框3")->setText(homeText("shop1.csv"));
  const QStringList texts = copyAndWait();
  ASSERT_GE(texts.size(), 4);
  EXPECT_EQ(texts[3], qs("下载失败： 0"));
  EXPECT_TRUE(markedIds().empty());
  EXPECT_FALSE(retryEntry()->isEnabled());

  // Triggered anyway, it starts nothing.
  const QString path = savePath();
  retryEntry()->trigger();
  QTest::qWait(300);
  EXPECT_EQ(savePath(), path);
  EXPECT_EQ(window().findChild<CompletionWindow*>(), nullptr);
}

}  // namespace
}  // namespace tessaly::gui_test
