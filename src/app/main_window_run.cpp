/*
 * Connects the collect page's start, pause, stop and totals buttons to a copy run, and carries the
 * run's reports back to the window. CopyBridge receives progress, messages, completion totals and
 * run-state changes from the run and passes them on through onWindowThread, postMessageBox, or a
 * batch for progress. startCopy checks the options and asks about an unfinished journal or an
 * existing package, then starts the run with a new pipeline. retryFailedRows runs the marked
 * failed rows again into the same package. m_markedPackage, set when a run completes, names the
 * package such a retry replaces.
 */
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "app/collect_page.h"
#include "app/completion_window.h"
#include "app/item_list_model.h"
#include "app/main_window_bridges.h"
#include "app/qt_path.h"
#include "app/qt_text.h"
#include "app/run_questions.h"
#include "collect/list_file.h"
#include "copy/copy_run.h"
#include "copy/item_pipeline.h"
#include "copy/retry_in_place.h"
#include "copy/run_journal.h"
#include "text/clock.h"

namespace tessaly {

// Progress goes through m_progress rather than straight to the widgets. The bar's maximum is at
// least 1: with total 0 the range becomes 0..1 at value 0, an empty bar, instead of the 0..0 range
// that QProgressBar draws as a busy indicator.
MainWindow::CopyBridge::CopyBridge(MainWindow& window) : m_window(window) {
  m_progress = latestValueBatch<CopyProgress>(&window, [&window](const CopyProgress& progress) {
    QProgressBar* bar = window.m_collect->copyProgress;
    bar->setRange(0, std::max(progress.total, 1));
    bar->setValue(progress.done);
    // The failure count shows only once there is one; at 0 the text is cleared.
    window.m_collect->progressText->setText(
        progress.failures > 0 ? text("失败 %1").arg(progress.failures) : QString());
  });
}

void MainWindow::CopyBridge::showMessage(const std::string& title, const std::string& message) {
  m_window.postMessageBox(title, message);
}

// totals is captured by value, so the queued call owns its copy. The model's failure marks and
// m_markedPackage are set before the window opens; retryFailedRows reads both.
void MainWindow::CopyBridge::showCompletion(const CompletionTotals& totals) {
  m_window.onWindowThread([w = &m_window, totals] {
    w->m_model->markRunFailures(totals.copiedRows, totals.failedItems);
    w->m_markedPackage = totals.packagePath;
    w->showCompletion(totals);
  });
}

// Start while idle; pause and stop while running. The pause button keeps
// its caption from run to run.
void MainWindow::CopyBridge::runStateChanged(RunState state) {
  // running is worked out before queuing, so the queued call carries only a bool.
  // updateRetryAction comes after setEnabled because it reads start's enabled state as "no run
  // going on".
  m_window.onWindowThread([w = &m_window, running = state == RunState::running] {
    w->m_collect->start->setEnabled(!running);
    w->m_collect->pause->setEnabled(running);
    w->m_collect->stop->setEnabled(running);
    w->updateRetryAction();
  });
}

// m_rowsDone is kept apart from the batched widget update; stopCopy reads it through rowsDone()
// for its log line.
void MainWindow::CopyBridge::showProgress(const CopyProgress& progress) {
  m_rowsDone.store(progress.done);
  m_progress->push(progress);
}

void MainWindow::connectCopyCommands() {
  CollectPage* page = m_collect;
  connect(page->start, &QPushButton::clicked, this, [this] { startCopy(); });
  connect(page->pause, &QPushButton::clicked, this, [this] { togglePause(); });
  connect(page->stop, &QPushButton::clicked, this, [this] { stopCopy(); });
  // Shows the totals of the last run again on demand.
  connect(page->totals, &QPushButton::clicked, this,
          [this] { showCompletion(m_copyRun->lastTotals()); });
}

// Each run gets a new pipeline, built from the startup credentials and hosts and from m_options as
// it stands at that moment.
std::shared_ptr<ItemStep> MainWindow::makePipeline() {
  return std::make_shared<ItemPipeline>(
      m_startup.credentials, PipelineHosts{m_startup.hosts.gateway, m_startup.hosts.mall},
      m_options, systemClock(), networkAccess());
}

// Without rows the whole list is meant. The options are read from the controls and checked first;
// a failed check shows its detail and starts nothing.
void MainWindow::startCopy(std::optional<std::vector<ItemListRow>> rows) {
  updateCopyOptions();
  if (const Result<void> checked = checkCopyOptions(m_options); !checked) {
    showMessageBox(text("提示"), fromGbk(checked.failure().detail));
    return;
  }
  // runRows serves only the questions below; `rows` itself, possibly empty, is what is passed to
  // the run.
  const std::vector<ItemListRow> runRows = rows ? *rows : m_list.rows();
  const std::filesystem::path package = m_options.savePath();
  JournalStart journal = JournalStart::fresh;
  // An empty list or save path is refused by the run itself.
  if (!runRows.empty() && !package.empty() && !m_copyRun->running()) {
    // No choice means the user cancelled, so nothing starts.
    const std::optional<JournalStart> chosen = chooseJournalStart(runRows, package);
    if (!chosen) return;
    // With an error_code, exists reports false on a failure instead of throwing.
    std::error_code ignored;
    if (*chosen == JournalStart::fresh && std::filesystem::exists(package, ignored) &&
        !askToReplacePackage(this, package)) {
      return;
    }
    journal = *chosen;
  }
  m_copyRun->start(makePipeline(), std::move(rows), journal);
}

// rows is taken by value because dropRepeatedIds changes it; the caller's rows stay as they are.
std::optional<JournalStart> MainWindow::chooseJournalStart(std::vector<ItemListRow> rows,
                                                           const std::filesystem::path& package) {
  std::string unreadable;  // a journal cut off as its run began is replaced
  // A journal that cannot be read, or that has no finished items, leaves nothing to resume, so the
  // answer is fresh without asking.
  const std::optional<JournalContents> prior = readJournal(journalPath(package), unreadable);
  // Nothing finished, nothing to lose.
  if (!prior || prior->items.empty()) return JournalStart::fresh;
  // Repeated ids are dropped from this copy before the run definition is built and compared with
  // the journal's.
  dropRepeatedIds(rows);
  const RunMismatch mismatch =
      definitionMismatch(prior->definition, runDefinition(rows, m_options));
  // Cancel breaks out to nullopt, which makes both callers give up without starting.
  switch (askAboutUnfinishedRun(this, *prior, mismatch)) {
    case UnfinishedRunChoice::resume:
      return JournalStart::resume;
    case UnfinishedRunChoice::restart:
      return JournalStart::fresh;
    case UnfinishedRunChoice::cancel:
      break;
  }
  return std::nullopt;
}

// The pause state is read from the button's caption: "暂停" means running, so the click pauses and
// the caption flips to "继续"; any other caption resumes.
void MainWindow::togglePause() {
  // A click that reaches the button as the run ends changes nothing.
  if (!m_copyRun->running()) return;
  const QString pause = text("暂停");
  if (m_collect->pause->text() == pause) {
    m_copyRun->pause();
    m_collect->pause->setText(text("继续"));
  } else {
    m_copyRun->resume();
    m_collect->pause->setText(pause);
  }
}

// Only a running run is stopped; the log line then reports the rows counted so far.
void MainWindow::stopCopy() {
  if (!m_copyRun->running()) return;
  m_copyRun->stop();
  // No report of the stopped run reaches the window any more, so the count
  // is final.
  // The journal stays when an item finished: the run can be continued.
  const bool kept = std::filesystem::exists(journalPath(m_copyRun->lastTotals().packagePath));
  m_log.append(toGbk(text("已停止：完成 %1 个，未生成数据包").arg(m_copyBridge->rowsDone()) +
                     (kept ? text("；已完成的宝贝已保留，再点“生成数据包”可以继续") : QString())));
}

// Only with failed rows marked and no run going on. m_markedPackage comes from the last
// completion.
void MainWindow::retryFailedRows() {
  if (!m_model->hasFailedRows() || m_copyRun->running()) return;
  const std::filesystem::path package = m_markedPackage;
  // The package keeps its name: the retry replaces it.
  m_collect->savePathBox->setText(pathString(package));
  std::error_code ignored;
  // If the package is gone there is nothing to replace in, so the failed rows start as an ordinary
  // run through startCopy's own checks and questions.
  if (!std::filesystem::exists(package, ignored)) {
    startCopy(m_model->failedRows());
    return;
  }
  updateCopyOptions();
  if (const Result<void> checked = checkCopyOptions(m_options); !checked) {
    showMessageBox(text("提示"), fromGbk(checked.failure().detail));
    return;
  }
  std::string problem;
  // The plan read from the package supplies the rows to copy again and the package's format;
  // without a plan the retry stops with the reason.
  std::optional<RetryPlan> plan = readRetryPlan(package, problem);
  if (!plan) {
    showMessageBox(text("提示"), text("无法重新复制：") + QString::fromUtf8(problem));
    return;
  }
  // The rows replaced keep the package's format.
  CopyOptionValues values = m_options.values();
  values.packageFormat = plan->format;
  m_options.set(values);
  // Either answer ends in a resumed run. A fresh start first writes a retry journal, and the run
  // then resumes from it. A resume continues the existing journal.
  const std::optional<JournalStart> journal = chooseJournalStart(plan->rows, package);
  if (!journal) return;
  if (*journal == JournalStart::fresh && !writeRetryJournal(*plan, package, m_options, problem)) {
    showMessageBox(text("提示"), text("复制日志无法写入：") + QString::fromUtf8(problem));
    return;
  }
  m_copyRun->start(makePipeline(), std::move(plan->rows), JournalStart::resume);
}

// Retrying needs marked rows and no run going on.
void MainWindow::updateRetryAction() {
  m_retryFailed->setEnabled(m_model->hasFailedRows() && m_collect->start->isEnabled());
}

// An earlier completion window is closed first, so only one is shown at a time.
void MainWindow::showCompletion(const CompletionTotals& totals) {
  if (m_completion) m_completion->close();
  m_completion = new CompletionWindow(totals, this);
  m_completion->show();
}

}  // namespace tessaly
