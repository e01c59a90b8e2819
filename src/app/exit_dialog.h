#pragma once

#include <QDialog>

namespace tessaly {

// "退出程序？": asks before the program ends. Accepted by "确 定".
class ExitDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ExitDialog(QWidget* parent = nullptr);
};

}  // namespace tessaly
