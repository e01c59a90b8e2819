/*
 * Builds the collect page's controls and layout and exposes them as public members for the main
 * window to connect. The page itself only creates and names the controls, sets their starting
 * state and turns two address-box events into signals. setItemModel is called after construction
 * to give the table its model and size its columns.
 */
#include "app/collect_page.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "app/artwork.h"
#include "app/qt_text.h"

namespace tessaly {
namespace {

// Sets the object name and hands the widget back, so a control can be created and named in one
// expression.
template <typename Widget>
Widget* named(Widget* widget, const char* name) {
  widget->setObjectName(text(name));
  return widget;
}

// Object name and caption are given separately, because several buttons are named differently from
// what they show.
QPushButton* button(const char* name, const char* caption, QWidget* parent) {
  return named(new QPushButton(text(caption), parent), name);
}

// Addresses differ at their ends (host, item id), so the middle goes first.
class MiddleElidingDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // The base options are kept and only the elide mode changes, so text, font and colours still
  // come from the model.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = Qt::ElideMiddle;
  }
};

}  // namespace

CollectPage::CollectPage(QWidget* parent) : QWidget(parent) {
  addressLabel = named(new QLabel(text("商品地址："), this), "透明标签1");
  // The prompt is the box's real text, not a placeholder, so reading addressBox returns it until
  // other text is set.
  addressBox = named(new QLineEdit(text("请输入宝贝地址"), this), "编辑框1");
  addButton = button("添加到列表", "添加到列表", this);
  auto* pathLabel = named(new QLabel(text("保存路径："), this), "透明标签5");
  savePathBox = named(new QLineEdit(this), "编辑框3");
  changePath = button("添加到列表2", "更改", this);

  auto* top = new QGridLayout;
  top->addWidget(addressLabel, 0, 0);
  top->addWidget(addressBox, 0, 1);
  top->addWidget(addButton, 0, 2);
  top->addWidget(pathLabel, 1, 0);
  top->addWidget(savePathBox, 1, 1);
  top->addWidget(changePath, 1, 2);

  // Whole rows are selected, several at once, and cells cannot be edited; the context menu is left
  // to whoever handles customContextMenuRequested.
  itemList = named(new QTableView(this), "超级列表框1");
  itemList->setSelectionBehavior(QAbstractItemView::SelectRows);
  itemList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  itemList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  itemList->setContextMenuPolicy(Qt::CustomContextMenu);
  itemList->verticalHeader()->hide();
  // Row numbers are hidden and rows are 20 pixels high.
  itemList->verticalHeader()->setDefaultSectionSize(20);

  auto* countCaption = named(new QLabel(text("宝贝数："), this), "透明标签2");
  itemCount = named(new QLabel(QStringLiteral("0"), this), "透明标签4");
  deleteRows = button("按钮6", "删除", this);
  clearList = button("按钮7", "清空", this);
  importList = button("添加到列表1", "导入列表", this);
  exportList = button("按钮8", "导出列表", this);
  example = button("按钮9", "", this);
  // A square with the open page's toolbar picture: it fills in an example
  // address of that page's kind (the main window sets both per page).
  example->setIcon(QIcon(toolbarPicture(4, QSize(32, 32))));
  // Setting the width to the button's own height makes this icon-only button square.
  example->setFixedWidth(example->sizeHint().height());
  example->setToolTip(text("示例地址"));
  totals = button("pms", "", this);
  // A 12 x 12 button with no caption, carrying the completion title as its tool tip.
  totals->setFixedSize(12, 12);
  totals->setToolTip(text("复制完成！"));
  start = button("开始", "生成数据包", this);
  pause = button("暂停按钮", "暂停", this);
  stop = button("停止按钮", "停止", this);
  // Only start is enabled at first; pause and stop stay disabled until other code enables them.
  pause->setEnabled(false);
  stop->setEnabled(false);

  auto* listButtons = new QHBoxLayout;
  listButtons->addWidget(countCaption);
  listButtons->addWidget(itemCount);
  listButtons->addWidget(totals);
  listButtons->addStretch();
  for (QPushButton* b : {deleteRows, clearList, importList, exportList, example}) {
    listButtons->addWidget(b);
  }

  copyProgress = named(new QProgressBar(this), "copyProgress");
  copyProgress->setFormat(text("复制 %v/%m"));
  // A range of 0 to 1 with value 0 shows an empty bar reading 0/1 until real totals are set.
  copyProgress->setRange(0, 1);
  copyProgress->setValue(0);
  collectProgress = named(new QProgressBar(this), "collectProgress");
  collectProgress->setFormat(text("采集 %v/%m 页"));
  collectProgress->setRange(0, 1);
  collectProgress->setValue(0);
  progressText = named(new QLabel(this), "progressText");

  auto* runButtons = new QHBoxLayout;
  runButtons->addWidget(collectProgress);
  runButtons->addWidget(copyProgress);
  runButtons->addWidget(progressText);
  runButtons->addStretch();
  runButtons->addWidget(start);
  runButtons->addWidget(pause);
  runButtons->addWidget(stop);

  logTabs = named(new QTabWidget(this), "选择夹1");
  log = named(new QPlainTextEdit(this), "编辑框2");
  log->setReadOnly(true);
  // The log keeps at most 100000 blocks, and the oldest are dropped as new ones arrive.
  log->setMaximumBlockCount(100000);
  logTabs->addTab(log, text("操作记录"));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  // The stretch factors give the item list three parts and the log tabs two parts of the height
  // left after the fixed rows.
  layout->addWidget(itemList, 3);
  layout->addLayout(listButtons);
  layout->addLayout(runButtons);
  layout->addWidget(logTabs, 2);

  // The page filters the address box's own events, so eventFilter can turn its focus loss and
  // mouse presses into signals.
  addressBox->installEventFilter(this);
}

void CollectPage::setItemModel(QAbstractItemModel* model) {
  itemList->setModel(model);
  // The delegate is parented to the table, which frees it; each call to setItemModel adds a new
  // one for column 2.
  itemList->setItemDelegateForColumn(2, new MiddleElidingDelegate(itemList));
  QHeaderView* header = itemList->horizontalHeader();
  // The name column stretches to take the room that is left; the other columns get fixed widths
  // from fit.
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  header->setMinimumSectionSize(40);
  const QFontMetrics metrics = itemList->fontMetrics();
  // Padding is two average character widths plus 8 pixels; with 7-pixel characters that is 22.
  const int padding = 2 * metrics.averageCharWidth() + 8;
  // Each column width is the wider of the header caption and the sample text, plus padding. A
  // 50-pixel sample under a 30-pixel caption gives 50 plus padding.
  const auto fit = [&](int column, const char* sample) {
    const int caption =
        metrics.horizontalAdvance(model->headerData(column, Qt::Horizontal).toString());
    itemList->setColumnWidth(column,
                             std::max(caption, metrics.horizontalAdvance(text(sample))) + padding);
  };
  fit(1, "99999.99");                     // price
  fit(2, "http://item.taobao.com/item");  // address: host and path, the id is elided
  fit(3, "600000000000");                 // item id
}

bool CollectPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == addressBox) {
    if (event->type() == QEvent::FocusOut) Q_EMIT addressBoxLeft();
    if (event->type() == QEvent::MouseButtonPress) Q_EMIT addressBoxPressed();
  }
  // Events are only watched, never consumed, because the base result is returned; the box still
  // takes focus and clicks as usual.
  return QWidget::eventFilter(watched, event);
}

}  // namespace tessaly
