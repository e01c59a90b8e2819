#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "copy/copy_front_end.h"
#include "copy/copy_options.h"
#include "copy/item_step.h"
#include "copy/run_journal_file.h"
#include "shared/item_list.h"
#include "shared/operation_log.h"
#include "shared/result.h"

namespace tessaly {

class PendingFile;

// packageInUse: another live run writes the same package (the message names
// it); journalRefused: the journal cannot be written, or the unfinished run
// it records is not this one (the message says why). Nothing was sent.
enum class StartResult {
  started,
  emptyList,
  noSavePath,
  alreadyRunning,
  packageInUse,
  journalRefused
};

// What a run does with the journal of an unfinished run of its package:
// replace it and copy every row, or continue it, copying only the rows
// without a finished record (a run without a journal copies every row).
enum class JournalStart { fresh, resume };

// The copy run: five workers (or as many as the front end asks) take the rows the list held when
// the run started, or the rows given to start (rows deleted or added meanwhile change nothing),
// one at a time, hand them to the item step and collect the rows it returns; the last worker to
// finish writes the package file and asks for the completion window.
//
// Each finished item goes into the run's journal beside the package (see
// RunJournal) before it counts, so a run cut short by Stop, a kill or a
// power cut can be continued. A run that comes to its end removes its
// journal, unless the package could not be written: then continuing it
// writes the package without asking the gateway again. A journal that
// cannot be written ends the run with a message and no package; what the
// journal already holds stays.
//
// Stop returns at once. The stopped run's workers are told to end (requests
// in flight are abandoned through the stop token) and nothing they do
// afterwards reaches the log, the package or the front end, so a new run can
// start right away. The item list, log, options and front end must outlive
// the CopyRun, whose destructor stops a run and waits for every worker.
class CopyRun {
 public:
  // The window's run; other front ends may choose from 1 to kMostWorkers.
  static constexpr int kWorkerCount = 5;
  static constexpr int kMostWorkers = 16;

  CopyRun(const ItemList& list, OperationLog& log, const CopyOptions& options,
          CopyFrontEnd& frontEnd, int workerCount = kWorkerCount);
  ~CopyRun();
  CopyRun(const CopyRun&) = delete;
  CopyRun& operator=(const CopyRun&) = delete;

  // "生成数据包": nothing for an empty list; the message
  // "请检查保存的文件名是否正确！" for an empty save path; otherwise starts
  // the five workers. `rows`, when given, are copied instead of the list's
  // rows (the window's retry of the rows that failed).
  StartResult start(std::shared_ptr<ItemStep> step,
                    std::optional<std::vector<ItemListRow>> rows = std::nullopt,
                    JournalStart journal = JournalStart::fresh);
  // How runs open their journal (openJournalFile unless set); an empty
  // opener runs without a journal. Set while no run is going.
  void setJournalOpener(JournalOpener opener);
  // Holds the workers: they finish the items they have and take no new
  // one until resume() or stop(). Both do nothing while no run is going.
  void pause();
  void resume();
  // "停止".
  void stop();

  bool running() const;
  // Waits until the current run has finished or was stopped; false on
  // time-out.
  bool waitUntilIdle(std::chrono::milliseconds timeout) const;
  // The totals of the last run (zeros before the first), as the `pms`
  // button shows them.
  CompletionTotals lastTotals() const;
  // Worker threads that have not ended yet, of this run and of stopped
  // ones still winding down.
  int liveWorkerThreads() const;

 private:
  struct Run;
  struct WorkerThread {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void workerBody(const std::shared_ptr<Run>& run, int workerNumber);
  void finishRun(Run& run, int workerNumber, int currentRow);
  std::optional<std::string> openJournal(Run& run, JournalStart how);
  void journalFailed(Run& run);
  static Result<void> checkWrittenPackage(Run& run, const PendingFile& package);
  void reapEndedThreads();

  const ItemList& m_list;
  OperationLog& m_log;
  const CopyOptions& m_options;
  CopyFrontEnd& m_frontEnd;
  const int m_workerCount;
  JournalOpener m_journalOpener = openJournalFile;

  mutable std::mutex m_mutex;
  std::shared_ptr<Run> m_run;
  std::vector<WorkerThread> m_threads;  // of the current and of stopped runs
};

}  // namespace tessaly
