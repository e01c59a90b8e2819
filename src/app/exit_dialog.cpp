/*
 * Builds a fixed 273 x 163 question dialog with an icon, the question text and two buttons. The
 * first button accepts and the second rejects, so the caller reads the answer from the dialog's
 * result.
 */
#include "app/exit_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/qt_text.h"

namespace tessaly {

ExitDialog::ExitDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ExitDialog"));
  setWindowTitle(text("退出程序？"));
  setFixedSize(273, 163);
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  auto* question = new QLabel(text("你是否确定退出程序！"), this);
  auto* ok = new QPushButton(text("确 定"), this);
  ok->setObjectName(QStringLiteral("exitOk"));
  auto* cancel = new QPushButton(text("取 消"), this);
  cancel->setObjectName(QStringLiteral("exitCancel"));
  // Cancel is the default button, so pressing Enter rejects the dialog instead of accepting it.
  cancel->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* message = new QHBoxLayout;
  message->addWidget(icon);
  // The question takes all the spare width beside the icon.
  message->addWidget(question, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(message);
  layout->addLayout(buttons);
}

}  // namespace tessaly
