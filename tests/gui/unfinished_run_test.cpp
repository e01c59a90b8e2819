/*
 * Checks what the main window's "生成数据包" does when a journal from a stopped run sits beside the
 * package file, and when the package file already exists. UnfinishedRunTest puts up to eight items
 * of the sandbox's first shop with no broken pictures into the item list, shows toolbar page 2 and
 * points the package box at shop1.csv in the test home. stoppedRun slows the sandbox so that a run
 * can be stopped once two items are journaled. The parameterized cases then answer the message box
 * with each button and check the package rows, whether the journal is kept or removed, and which
 * items the sandbox was asked for. MismatchQuestionTest calls askAboutUnfinishedRun directly to
 * check the reason text.
 */
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include "app/completion_window.h"
#include "app/run_questions.h"
#include "copy/run_journal.h"
#include "gui/package_reading.h"
#include "gui/window_fixture.h"
#include "sandbox/catalogue.h"
#include "support/asked_items.h"
#include "support/case_name.h"

namespace tessaly::gui_test {
namespace {

// Matches anywhere in the text, so it serves both for picture URLs and for a description that
// embeds picture names.
bool hasBrokenPicture(const std::string& text) {
  return text.find("missing_") != std::string::npos || text.find("empty_") != std::string::npos;
}

// No picture of any kind that fails.
bool clean(const CatalogueItem& item) {
  // An item is kept only if its item pictures, its description and every property picture URL all
  // pass hasBrokenPicture.
  return std::none_of(item.itemImages.begin(), item.itemImages.end(), hasBrokenPicture) &&
         !hasBrokenPicture(item.desc) &&
         std::none_of(item.propImages.begin(), item.propImages.end(),
                      [](const CataloguePropImage& image) { return hasBrokenPicture(image.url); });
}

// Buttons as a set: their order is the platform's.
QStringList sorted(QStringList buttons) {
  // Duplicates survive the sort, so the comparison still counts a caption that appears twice.
  buttons.sort();
  return buttons;
}

// "生成数据包" on a package with an unfinished run beside it, or with a
// package already there.
class UnfinishedRunTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Takes items in catalogue order, skipping unclean ones, until eight are listed; each row
    // holds title, price, an item URL on the sandbox's "item" host, and the numeric id.
    for (const CatalogueItem* item : sandbox().catalogue().itemsOfShop(1)) {
      if (clean(*item) && m_ids.size() < 8) {
        window().itemList().append(
            {item->title, item->price,
             "http://" + sandbox().hostName("item") + "/item.htm?id=" + item->numIid,
             item->numIid});
        m_ids.push_back(item->numIid);
      }
    }
    // Six or more leave room for a run to be stopped while items are still unfinished, which
    // stoppedRun checks.
    ASSERT_GE(m_ids.size(), 6u);
    clickToolbar(2);
    // The package path is given as the window itself shows paths, with the system's separators.
    control<QLineEdit>("编辑框3")->setText(homeText("shop1.csv"));
  }
  void TearDown() override {
    // The sandbox is shared by the whole test program, so a latency left at 150 ms by a failed
    // test would slow every later test.
    sandbox().setLatencyMs(0);
    WindowTest::TearDown();
  }

  std::filesystem::path package() const { return home() / "shop1.csv"; }
  std::filesystem::path journal() const { return journalPath(package()); }
  QPushButton* button(const char* name) { return control<QPushButton>(name); }
  // What these tests take as "no run going": start enabled and stop disabled.
  bool idle() { return button("开始")->isEnabled() && !button("停止按钮")->isEnabled(); }

  // Starts a slow run and stops it once two items are in its journal;
  // gives back the ids the journal holds as finished.
  std::set<std::string> stoppedRun() {
    // With 150 ms per request the run is slow enough for the journal to be polled at two items
    // before the run can finish; up to 60 s is allowed.
    sandbox().setLatencyMs(150);
    click("开始");
    std::string problem;
    const bool twoDone = waitFor(
        [&] {
          // The journal may not exist yet or may be unreadable mid-write; such reads just count as
          // not yet two items.
          const std::optional<JournalContents> read = readJournal(journal(), problem);
          return read && read->items.size() >= 2;
        },
        60000);
    EXPECT_TRUE(twoDone) << "the run journaled no two items";
    click("停止按钮");
    EXPECT_TRUE(waitFor([&] { return idle(); }));
    sandbox().setLatencyMs(0);
    std::set<std::string> finished;
    // Read again after the run is idle, so the set reflects exactly what the stopped run left
    // behind.
    const std::optional<JournalContents> read = readJournal(journal(), problem);
    EXPECT_TRUE(read) << "a stopped run keeps its journal: " << problem;
    if (read) {
      for (const JournalItem& item : read->items) finished.insert(item.itemId);
    }
    // If every listed item finished, the run completed instead of being stopped and the resume
    // cases would test nothing.
    EXPECT_LT(finished.size(), m_ids.size()) << "the run ended before the stop";
    return finished;
  }

  // Waits up to 120 s for the completion window to be visible and closes it once shown; false
  // means it never appeared in time.
  bool completed() {
    const bool shown = waitFor(
        [&] {
          auto* completion = window().findChild<CompletionWindow*>();
          return completion && completion->isVisible();
        },
        120000);
    if (shown) window().findChild<CompletionWindow*>()->close();
    return shown;
  }

  std::vector<std::string> m_ids;
};

// button is the caption queued as the answer; runs says a run should follow; onlyUnfinishedAsked
// says the sandbox should be asked only for items missing from the journal.
struct ChoiceCase {
  const char* label;
  const char* button;
  bool runs;
  bool onlyUnfinishedAsked;
};

class ResumeChoiceTest : public UnfinishedRunTest,
                         public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ResumeChoiceTest, StoppedRunIsContinuedRestartedOrLeftAlone) {
  const ChoiceCase& choice = GetParam();
  // A stopped run leaves no package, only the journal and a log line saying another click
  // continues it.
  const std::set<std::string> finished = stoppedRun();
  ASSERT_FALSE(finished.empty());
  EXPECT_FALSE(std::filesystem::exists(package()));
  EXPECT_TRUE(waitFor([&] {
    return control<QPlainTextEdit>("编辑框2")->toPlainText().contains(
        qs("已完成的宝贝已保留，再点“生成数据包”可以继续"));
  }));
  // The journal's bytes and the cleared request log let the cancel case prove nothing was touched
  // or fetched.
  const std::string journalBefore = readFileUtf8(journal());
  sandbox().clearRequests();

  m_answerer.answerMessageBox(qs(choice.button));
  click("开始");
  ASSERT_TRUE(waitFor([&] { return !m_answerer.boxes().empty(); }));
  const ModalAnswerer::Box& box = m_answerer.boxes().back();
  // With, for example, 2 journaled items of 8 listed, the text must contain "已完成 2 个，共 8 个宝贝".
  EXPECT_TRUE(box.text.contains(qs("这个数据包有未完成的复制：已完成 %1 个，共 %2 个宝贝")
                                    .arg(finished.size())
                                    .arg(m_ids.size())))
      << box.text.toStdString();
  EXPECT_EQ(sorted(box.buttons), sorted({qs("继续"), qs("重新开始"), qs("取消")}));

  // Cancel: after half a second nothing happened; one box, no package, the journal unchanged, and
  // no item requested.
  if (!choice.runs) {
    QTest::qWait(500);
    EXPECT_TRUE(idle());
    EXPECT_EQ(m_answerer.boxes().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(package()));
    EXPECT_EQ(readFileUtf8(journal()), journalBefore) << "the journal is left as it was";
    EXPECT_TRUE(testing_support::askedItems(sandbox().requests()).empty());
    return;
  }
  ASSERT_TRUE(completed());
  // No package file exists yet, so the replace question must not follow.
  EXPECT_EQ(m_answerer.boxes().size(), 1u) << "no package to replace: nothing more is asked";
  for (const std::string& problem : packageProblems(package())) ADD_FAILURE() << problem;
  const std::vector<std::string> rows = packageItemIds(package());
  // Compared as multisets, so an item copied twice, such as a finished one repeated on resume,
  // fails.
  EXPECT_EQ(std::multiset<std::string>(rows.begin(), rows.end()),
            std::multiset<std::string>(m_ids.begin(), m_ids.end()))
      << "every item once";
  EXPECT_FALSE(std::filesystem::exists(journal())) << "a run that completes removes it";

  const std::vector<std::string> asked = testing_support::askedItems(sandbox().requests());
  std::set<std::string> expected(m_ids.begin(), m_ids.end());
  // Resume expects only the unfinished ids to be asked for; restart expects all of them again.
  if (choice.onlyUnfinishedAsked) {
    for (const std::string& id : finished) expected.erase(id);
  }
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()), expected);
}

INSTANTIATE_TEST_SUITE_P(Choices, ResumeChoiceTest,
                         ::testing::Values(ChoiceCase{"resume", "继续", true, true},
                                           ChoiceCase{"restart", "重新开始", true, false},
                                           ChoiceCase{"cancel", "取消", false, false}),
                         testing_support::CaseName());

// Dropping the first listed item makes the list differ from the journaled run, which has
// m_ids.size() items of which 1 is no longer listed.
TEST_F(UnfinishedRunTest, RunOfAnotherListIsNotOfferedToContinue) {
  ASSERT_FALSE(stoppedRun().empty());
  window().itemList().removeAt(0);
  const std::string journalBefore = readFileUtf8(journal());

  m_answerer.answerMessageBox(qs("取消"));
  click("开始");
  ASSERT_TRUE(waitFor([&] { return m_answerer.boxes().size() == 1; }));
  const ModalAnswerer::Box& refused = m_answerer.boxes().back();
  EXPECT_TRUE(refused.text.contains(
      qs("但不能继续：它复制的是另一个宝贝列表（共 %1 个宝贝，其中 1 个不在现在的列表中）")
          .arg(m_ids.size())))
      << refused.text.toStdString();
  // Only restart and cancel are offered for a journal of another list; cancel must leave that
  // journal byte for byte.
  EXPECT_EQ(sorted(refused.buttons), sorted({qs("重新开始"), qs("取消")}));
  QTest::qWait(300);
  EXPECT_TRUE(idle());
  EXPECT_EQ(readFileUtf8(journal()), journalBefore);

  m_answerer.answerMessageBox(qs("重新开始"));
  click("开始");
  ASSERT_TRUE(completed());
  const std::vector<std::string> rows = packageItemIds(package());
  EXPECT_EQ(std::multiset<std::string>(rows.begin(), rows.end()),
            std::multiset<std::string>(m_ids.begin() + 1, m_ids.end()));
  EXPECT_FALSE(std::filesystem::exists(journal()));
}

// A journal cut off before any item finished holds nothing to lose: the
// run starts over unasked.
TEST_F(UnfinishedRunTest, JournalWithoutFinishedItemsIsReplacedUnasked) {
  std::string error;
  // A journal begun for ids "1" and "2" with no finished items, flushed and then destroyed before
  // the window starts.
  std::unique_ptr<RunJournal> begun = RunJournal::begin(
      journal(), RunDefinition{.options = "", .itemIds = {"1", "2"}}, openJournalFile, error);
  ASSERT_TRUE(begun && begun->flush()) << error;
  begun.reset();

  click("开始");
  ASSERT_TRUE(completed());
  // No question at all, even though the journal names a different list.
  EXPECT_TRUE(m_answerer.boxes().empty());
  EXPECT_EQ(packageItemIds(package()).size(), m_ids.size());
  EXPECT_FALSE(std::filesystem::exists(journal()));
}

// The question about a run that cannot be continued gives the reason in
// the window's language, whatever the reason is.
struct MismatchQuestionCase {
  const char* label;
  // change edits the wanted definition to differ from the journaled one; reason is the sentence
  // expected for that difference.
  std::function<void(RunDefinition&)> change;
  const char* reason;
};

// No window is built here; askAboutUnfinishedRun gets a null parent.
class MismatchQuestionTest : public ::testing::TestWithParam<MismatchQuestionCase> {};

TEST_P(MismatchQuestionTest, ReasonIsShownInChinese) {
  JournalContents prior;
  // Three ids with one finished item give "已完成 1 个，共 3 个宝贝" in the expected text.
  prior.definition = {PackageFormat::assistant5, "percent=off\n", {"1001", "1002", "1003"}};
  prior.items.push_back({"1001", "row\r\n", "title", {}, {}});
  RunDefinition wanted = prior.definition;
  GetParam().change(wanted);
  // This local answerer's timer presses "取消" on the box opened inside askAboutUnfinishedRun.
  ModalAnswerer answerer;
  answerer.answerMessageBox(qs("取消"));
  EXPECT_EQ(askAboutUnfinishedRun(nullptr, prior, definitionMismatch(prior.definition, wanted)),
            UnfinishedRunChoice::cancel);
  ASSERT_EQ(answerer.boxes().size(), 1u);
  EXPECT_EQ(answerer.boxes().front().text,
            qs("这个数据包有未完成的复制（已完成 1 个，共 3 个宝贝），但不能继续：") +
                qs(GetParam().reason) + qs("\n重新开始将放弃已完成的宝贝。"));
  EXPECT_EQ(sorted(answerer.boxes().front().buttons), sorted({qs("重新开始"), qs("取消")}));
}

// other_list drops "1003", so the journaled three ids hold one not in the wanted list.
INSTANTIATE_TEST_SUITE_P(
    Reasons, MismatchQuestionTest,
    ::testing::Values(
        MismatchQuestionCase{"other_format",
                             [](RunDefinition& d) { d.format = PackageFormat::assistant4; },
                             "它生成淘宝助理5.X数据，现在选的是淘宝助理4.X"},
        MismatchQuestionCase{"other_order",
                             [](RunDefinition& d) {
                               // Same ids as the journal, only reversed, which must be told apart
                               // from another list.
                               d.itemIds = {"1003", "1002", "1001"};
                             },
                             "它复制的宝贝相同，但顺序不同"},
        MismatchQuestionCase{"other_list", [](RunDefinition& d) { d.itemIds.pop_back(); },
                             "它复制的是另一个宝贝列表（共 3 个宝贝，其中 1 个不在现在的列表中）"},
        MismatchQuestionCase{
            "other_options", [](RunDefinition& d) { d.options = "percent=90\n"; },
            "它开始时的设置是“宝贝价格（％）：不调整”，现在是“宝贝价格（％）：90”"}),
    testing_support::CaseName());

struct ReplaceCase {
  const char* label;
  const char* button;
  bool replaced;
};

class ReplaceQuestionTest : public UnfinishedRunTest,
                            public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceQuestionTest, ExistingPackageIsReplacedOnlyWhenConfirmed) {
  const ReplaceCase& answer = GetParam();
  {
    // An existing package with no journal, so only the replace question comes up.
    std::ofstream old(package(), std::ios::binary);
    old << "old package";
  }
  m_answerer.answerMessageBox(qs(answer.button));
  click("开始");
  ASSERT_TRUE(waitFor([&] { return !m_answerer.boxes().empty(); }));
  // The question names the package path as the window shows it.
  EXPECT_EQ(m_answerer.boxes().front().text,
            qs("数据包已存在，是否覆盖？\n") + homeText("shop1.csv"));
  EXPECT_EQ(sorted(m_answerer.boxes().front().buttons), sorted({qs("覆盖"), qs("取消")}));
  if (answer.replaced) {
    ASSERT_TRUE(completed());
    // A replaced package holds a row for every listed item.
    EXPECT_EQ(packageItemIds(package()).size(), m_ids.size());
  } else {
    // Keeping it: the old bytes stay and no journal is started for a run that never began.
    QTest::qWait(500);
    EXPECT_TRUE(idle());
    EXPECT_EQ(readFileUtf8(package()), "old package");
    EXPECT_FALSE(std::filesystem::exists(journal()));
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ReplaceQuestionTest,
                         ::testing::Values(ReplaceCase{"replace", "覆盖", true},
                                           ReplaceCase{"keep", "取消", false}),
                         testing_support::CaseName());

}  // namespace
}  // namespace tessaly::gui_test
