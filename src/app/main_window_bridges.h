#pragma once

// Shared by the main window's own files only: the bridges that carry the
// core's requests to the window's thread.

#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <string>

#include "app/main_window.h"
#include "app/thread_batch.h"
#include "collect/collect_front_end.h"

namespace tessaly {

template <typename Task>
void MainWindow::onWindowThread(Task task) {
  QPointer<MainWindow> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, task = std::move(task)]() mutable {
        if (self) task();
      },
      Qt::QueuedConnection);
}

// The copy run's requests, forwarded to the window's thread
// (main_window_run.cpp).
class MainWindow::CopyBridge : public CopyFrontEnd {
 public:
  // Workers report progress per item; only the latest is shown.
  explicit CopyBridge(MainWindow& window);

  void showMessage(const std::string& title, const std::string& message) override;
  void showCompletion(const CompletionTotals& totals) override;
  void runStateChanged(RunState state) override;
  void showProgress(const CopyProgress& progress) override;
  // The rows the current or last run has done, as last reported; a run's
  // first report (0) resets it.
  int rowsDone() const { return m_rowsDone.load(); }

 private:
  MainWindow& m_window;
  ThreadBatch<CopyProgress>* m_progress = nullptr;  // owned by the window
  std::atomic<int> m_rowsDone{0};
};

// Collection's requests, and the address box's text for the box's prompts
// and for "添加到列表". The address box is read and written on the window's
// thread only; the rest may come from readers (main_window_collect.cpp).
class MainWindow::CollectBridge : public CollectFrontEnd, public AddressBoxControl {
 public:
  // Readers report progress per page; only the latest is shown.
  explicit CollectBridge(MainWindow& window);

  std::string text() const override;
  void setText(const std::string& address) override;
  void setAddButtonEnabled(bool enabled) override;
  // The count label follows the rows of the list view instead: readers
  // report the count they saw, and one that saw fewer rows may report after
  // one that saw more.
  void setItemCount(std::size_t) override {}
  void showProgress(const CollectProgress& progress) override;
  void showMessage(const std::string& title, const std::string& message) override;
  void setListName(const std::string& name) override;

 private:
  MainWindow& m_window;
  ThreadBatch<CollectProgress>* m_progress = nullptr;  // owned by the window
};

}  // namespace tessaly
