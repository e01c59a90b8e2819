/*
 * Builds the two modal questions asked before a run writes a package, turning the button clicked
 * into a plain answer.
 */
#include "app/run_questions.h"

#include <QMessageBox>
#include <QPushButton>

#include "app/qt_text.h"

namespace tessaly {

UnfinishedRunChoice askAboutUnfinishedRun(QWidget* parent, const JournalContents& prior,
                                          const RunMismatch& mismatch) {
  // The counts are the finished items in the journal against the item ids in its definition, such
  // as 3 of 10.
  const QString counts = text("已完成 %1 个，共 %2 个宝贝")
                             .arg(prior.items.size())
                             .arg(prior.definition.itemIds.size());
  QMessageBox box(QMessageBox::Question, text("提示"), QString(), QMessageBox::NoButton, parent);
  QPushButton* resume = nullptr;
  // The resume button exists only when the definitions match; after a mismatch, resume stays null
  // and the text gives the reason.
  if (!mismatch) {
    box.setText(text("这个数据包有未完成的复制：") + counts +
                text("。\n继续：只复制未完成的宝贝；"
                     "重新开始：全部重新复制。"));
    resume = box.addButton(text("继续"), QMessageBox::AcceptRole);
  } else {
    box.setText(text("这个数据包有未完成的复制（") + counts + text("），但不能继续：") +
                fromGbk(chineseMismatchText(mismatch)) + text("\n重新开始将放弃已完成的宝贝。"));
  }
  QPushButton* restart = box.addButton(text("重新开始"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(text("取消"), QMessageBox::RejectRole);
  // Resume is the default when it is offered; otherwise cancel is.
  box.setDefaultButton(resume ? resume : cancel);
  box.setEscapeButton(cancel);
  box.exec();
  // Closing the box or pressing Escape clicks cancel, so anything but resume or restart counts as
  // cancel.
  if (resume && box.clickedButton() == resume) return UnfinishedRunChoice::resume;
  if (box.clickedButton() == restart) return UnfinishedRunChoice::restart;
  return UnfinishedRunChoice::cancel;
}

// Cancel is both default and Escape, so only an explicit click on "覆盖" returns true.
bool askToReplacePackage(QWidget* parent, const std::filesystem::path& package) {
  QMessageBox box(
      QMessageBox::Question, text("提示"),
      text("数据包已存在，是否覆盖？\n") +
          QString::fromStdU16String(std::filesystem::path(package).make_preferred().u16string()),
      QMessageBox::NoButton, parent);
  QPushButton* replace = box.addButton(text("覆盖"), QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(text("取消"), QMessageBox::RejectRole);
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == replace;
}

}  // namespace tessaly
