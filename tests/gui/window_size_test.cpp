#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "gui/window_fixture.h"
#include "settings/settings_file.h"
#include "settings/window_placement.h"
#include "support/case_name.h"

namespace tessaly::gui_test {
namespace {

const QSize kStartSize(703, 618);

class WindowSizeTest : public WindowTest {
 protected:
  QTableView* list() { return control<QTableView>("超级列表框1"); }
  QPlainTextEdit* log() { return control<QPlainTextEdit>("编辑框2"); }

  // Rows as long as real ones get: a long title, a five-digit price, a mall
  // address with its query and a twelve-digit id.
  void fillList() {
    for (int i = 0; i < 30; ++i) {
      window().itemList().append(
          {"2013新款 韩版 修身 加厚 毛呢外套 女装 秋冬 中长款 第" + std::to_string(i) + "款",
           "12345.67",
           "http://detail.tmall.com/item.htm?spm=a1z10.3.w4011&id=61234567" +
               std::to_string(1000 + i),
           "61234567" + std::to_string(1000 + i)});
    }
    ASSERT_TRUE(waitFor([&] { return list()->model()->rowCount() == 30; }));
  }
  void showCollectPage() {
    clickToolbar(4);
    QTest::qWait(50);  // let the layout settle
  }
  void resizeTo(QSize size) {
    window().resize(size);
    ASSERT_TRUE(waitFor([&] { return window().size() == size; }));
    QTest::qWait(50);
  }
};

// At the starting size every column is in view: price and id whole, the
// address readable and whole in its tool tip, the name taking the rest.
TEST_F(WindowSizeTest, ColumnsAreReadableAtTheStartingSize) {
  showCollectPage();
  fillList();
  EXPECT_EQ(window().size(), kStartSize);
  QTableView* view = list();
  QHeaderView* header = view->horizontalHeader();
  EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
  EXPECT_LE(header->sectionViewportPosition(3) + header->sectionSize(3), view->viewport()->width());
  for (int column : {1, 3}) {
    const QAbstractItemView* items = view;  // the hint is public there
    EXPECT_GE(view->columnWidth(column), items->sizeHintForColumn(column)) << column;
  }
  const QFontMetrics metrics = view->fontMetrics();
  EXPECT_GE(view->columnWidth(2), metrics.horizontalAdvance(qs("http://detail.tmall.com")));
  EXPECT_GT(view->columnWidth(0), view->columnWidth(2));

  const QModelIndex first = view->model()->index(0, 0);
  EXPECT_EQ(first.siblingAtColumn(2).data(Qt::ToolTipRole).toString(),
            qs("http://detail.tmall.com/item.htm?spm=a1z10.3.w4011&id=612345671000"));
  EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), first.data().toString());
  EXPECT_FALSE(first.siblingAtColumn(3).data(Qt::ToolTipRole).isValid());
}

// Growing the window gives the room to the item list, its name column and
// the log; it cannot shrink below the starting size.
TEST_F(WindowSizeTest, ListAndLogTakeTheExtraRoom) {
  auto* banner = control<QLabel>("画板8");
  EXPECT_EQ(banner->pixmap().width(), banner->width());  // as first shown
  showCollectPage();
  fillList();
  EXPECT_EQ(window().minimumSize(), kStartSize);
  EXPECT_EQ(window().maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  const QSize listBefore = list()->size();
  const int logBefore = log()->height();
  const int othersBefore = list()->columnWidth(1) + list()->columnWidth(2) + list()->columnWidth(3);

  resizeTo(kStartSize + QSize(300, 200));

  EXPECT_EQ(list()->width(), listBefore.width() + 300);
  EXPECT_EQ(banner->pixmap().width(), banner->width());
  EXPECT_GT(list()->height(), listBefore.height() + 50);
  EXPECT_GT(log()->height(), logBefore + 50);
  EXPECT_EQ(list()->columnWidth(1) + list()->columnWidth(2) + list()->columnWidth(3), othersBefore);
  EXPECT_EQ(list()->columnWidth(0) + othersBefore, list()->viewport()->width());

  window().resize(400, 300);
  QTest::qWait(50);
  EXPECT_EQ(window().size(), kStartSize);
}

struct PlacementCase {
  const char* label;
  QRect saved;
  bool maximized;
  QSize restoredSize;
};

class WindowPlacementTest : public WindowTest,
                            public ::testing::WithParamInterface<PlacementCase> {};

// The window comes back where and how large it was when it was last closed.
TEST_P(WindowPlacementTest, ClosingKeepsThePlacementForTheNextStart) {
  const PlacementCase& c = GetParam();
  window().setGeometry(c.saved);
  if (c.maximized) window().showMaximized();
  QTest::qWait(50);
  EXPECT_FALSE(window().close());  // to the tray or the task bar; the placement is kept

  MainWindow& reopened = openWindow();

  EXPECT_EQ(reopened.isMaximized(), c.maximized);
  const QRect normal = reopened.isMaximized() ? reopened.normalGeometry() : reopened.geometry();
  EXPECT_EQ(normal.size(), c.restoredSize);
  EXPECT_EQ(normal.topLeft(), c.saved.topLeft());
}

const PlacementCase kPlacements[] = {
    {"moved_and_grown", QRect(40, 30, 900, 700), false, QSize(900, 700)},
    {"start_size_elsewhere", QRect(5, 60, 703, 618), false, kStartSize},
    {"maximized", QRect(20, 20, 750, 640), true, QSize(750, 640)},
};

INSTANTIATE_TEST_SUITE_P(MainWindow, WindowPlacementTest, ::testing::ValuesIn(kPlacements),
                         testing_support::CaseName());

struct StoredPlacementCase {
  const char* label;
  WindowPlacement stored;
  QSize restoredSize;
  bool positionKept;
};

class StoredPlacementTest : public WindowTest,
                            public ::testing::WithParamInterface<StoredPlacementCase> {};

// What the file holds is used only as far as it still fits: never below the
// starting size, never on a screen that is gone.
TEST_P(StoredPlacementTest, OpensWithinTheScreensAndAtLeastTheStartingSize) {
  const StoredPlacementCase& c = GetParam();
  ASSERT_TRUE(saveWindowPlacement(settingsFilePath(home()), c.stored));

  MainWindow& reopened = openWindow();

  EXPECT_EQ(reopened.size(), c.restoredSize);
  const QPoint stored(c.stored.left, c.stored.top);
  EXPECT_EQ(reopened.geometry().topLeft() == stored, c.positionKept);
}

const StoredPlacementCase kStored[] = {
    {"smaller_than_the_start", {10, 10, 300, 200, false}, kStartSize, true},
    {"on_a_screen_that_is_gone", {5000, 4000, 800, 650, false}, QSize(800, 650), false},
};

INSTANTIATE_TEST_SUITE_P(MainWindow, StoredPlacementTest, ::testing::ValuesIn(kStored),
                         testing_support::CaseName());

}  // namespace
}  // namespace tessaly::gui_test
