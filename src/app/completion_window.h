#pragma once

#include <QDialog>

#include "copy/copy_front_end.h"

namespace tessaly {

// "复制完成！": the totals of the last copy run, at the screen's lower
// right, not modal. Beyond the original it also names the package file, or
// why it could not be written.
class CompletionWindow : public QDialog {
  Q_OBJECT

 public:
  explicit CompletionWindow(const CompletionTotals& totals, QWidget* parent = nullptr);
};

}  // namespace tessaly
