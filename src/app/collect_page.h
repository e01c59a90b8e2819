#pragma once

#include <QWidget>

class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTabWidget;

namespace tessaly {

// The page "采集": address box, save path, the item list with its buttons,
// the run buttons, progress and the operation log. It only holds controls;
// the main window connects them to the core.
class CollectPage : public QWidget {
  Q_OBJECT

 public:
  explicit CollectPage(QWidget* parent = nullptr);

  // Shows `model` in the item list: the name takes the room the other
  // columns leave; price and id get the width of their longest usual text,
  // the address a readable part of itself, elided in the middle.
  void setItemModel(QAbstractItemModel* model);

  QLabel* addressLabel;     // 透明标签1
  QLineEdit* addressBox;    // 编辑框1
  QPushButton* addButton;   // 添加到列表
  QLineEdit* savePathBox;   // 编辑框3
  QPushButton* changePath;  // 添加到列表2 "更改"
  QTableView* itemList;     // 超级列表框1
  QLabel* itemCount;        // 透明标签4
  QPushButton* deleteRows;  // 按钮6
  QPushButton* clearList;   // 按钮7
  QPushButton* importList;  // 添加到列表1
  QPushButton* exportList;  // 按钮8
  QPushButton* example;     // 按钮9
  QPushButton* totals;      // pms
  QPushButton* start;       // 开始 "生成数据包"
  QPushButton* pause;       // 暂停按钮
  QPushButton* stop;        // 停止按钮
  QProgressBar* copyProgress;
  QProgressBar* collectProgress;
  QLabel* progressText;
  QTabWidget* logTabs;  // 选择夹1
  QPlainTextEdit* log;  // 编辑框2

 Q_SIGNALS:
  // The address box lost the keyboard focus.
  void addressBoxLeft();
  // The address box was pressed (clicked into).
  void addressBoxPressed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tessaly
