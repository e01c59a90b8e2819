#include "copy/copy_run.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "copy/failure_report.h"
#include "copy/gateway_watch.h"
#include "copy/package_check.h"
#include "copy/package_file.h"
#include "copy/package_paths.h"
#include "copy/run_journal.h"
#include "copy/run_scope_marker.h"
#include "copy/save_path.h"
#include "shared/background_priority.h"
#include "shared/path_text.h"
#include "shared/pending_file.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

struct Texts {
  std::string worker = utf8ToGbk("线程：");
  std::string startRow = utf8ToGbk("  开始下载 第：");
  std::string itemName = utf8ToGbk(" 个宝贝:");
  std::string row = utf8ToGbk(" 第：");
  std::string itemDone = utf8ToGbk(" 个宝贝 下载完成！");
  std::string success = utf8ToGbk("成功： ");
  std::string failure = utf8ToGbk(" 失败：");
  std::string writing = utf8ToGbk(" 正在写文件...");
  std::string written = utf8ToGbk(" 文件写成功！");
  std::string writeFailed = utf8ToGbk(" 文件写失败！");
  std::string writeFailedMessage = utf8ToGbk("数据包文件写入失败：");
  std::string checkSavePath = utf8ToGbk("请检查保存的文件名是否正确！");
  std::string noItemRead = utf8ToGbk("没有读到任何宝贝，未生成数据包");
  std::string repeatsBefore = utf8ToGbk(" 列表中有 ");
  std::string repeatsAfter = utf8ToGbk(" 个重复的宝贝，每个只复制一次，已跳过重复的行");
  std::string hint = utf8ToGbk("提示");
  std::string packageInUse = utf8ToGbk("这个数据包正由另一次复制写入（");
  std::string packageInUseEnd = utf8ToGbk("），请等它结束，或换一个保存文件名");
  std::string journalNotWritten = utf8ToGbk("复制日志无法写入：");
  std::string journalRefused = utf8ToGbk("这个数据包未完成的复制不能继续：");
  std::string journalStopped =
      utf8ToGbk("复制日志写入失败，复制已停止，已完成的宝贝保留在日志中：");
};

const Texts& texts() {
  static const Texts instance;
  return instance;
}

// A file that could not be written as the operation log and the message
// tell it: its path, a space and the reason.
std::string whereAndWhy(const Failure& failure) { return failure.where + " " + failure.detail; }

// Removes the temporary files of package and picture writes that a killed
// run left in the save folder, the picture folder and its title folders.
// Only files last written before this run starts are taken (a newer one is
// being written), and none while another live run marks the save folder:
// runs whose package names share a picture folder mark the same one.
void removeLeftOverFiles(const std::filesystem::path& savePath, const RunMarker* own) {
  const auto runStart = std::filesystem::file_time_type::clock::now();
  const std::filesystem::path folder = saveFolder(savePath);
  const std::filesystem::path save = folder.empty() ? std::filesystem::path(".") : folder;
  if (otherLiveRunIn(save, own ? own->path() : std::filesystem::path())) return;
  removeStalePendingFiles(save, runStart);
  const std::filesystem::path pictures = packageFolder(savePath);
  removeStalePendingFiles(pictures, runStart);
  std::error_code code;
  for (std::filesystem::directory_iterator entry(pictures, code), end; !code && entry != end;
       entry.increment(code)) {
    std::error_code entryCode;
    if (std::filesystem::is_directory(entry->symlink_status(entryCode)))
      removeStalePendingFiles(entry->path(), runStart);
  }
}

// Keeps the first row of each item id; gives the number of rows dropped.
int removeRepeatedItems(std::vector<ItemListRow>& rows) {
  std::unordered_set<std::string> seen;
  const auto repeats =
      std::erase_if(rows, [&seen](const ItemListRow& row) { return !seen.insert(row.id).second; });
  return static_cast<int>(repeats);
}

// Whether a row can go into the package: problems that would make the
// listing tool misread the file keep it out, so they cost only their item.
bool fitsPackage(const std::vector<PackageProblem>& problems) {
  return std::none_of(problems.begin(), problems.end(),
                      [](const PackageProblem& problem) { return breaksPackage(problem.kind); });
}

JournalItem journalItem(const std::string& itemId, const ItemOutcome& outcome) {
  JournalItem item{itemId, outcome.row, outcome.title, outcome.failures, {}};
  for (const std::filesystem::path& picture : outcome.pictures)
    item.pictures.push_back(utf8FromPath(picture));
  return item;
}

// Deletes the pictures an interrupted run put in place for items that never
// finished: nothing names them, and their items are copied again.
void removeUnclaimedPictures(const JournalContents& contents) {
  for (const std::string& picture : unclaimedPictures(contents)) {
    std::error_code ignored;
    std::filesystem::remove(pathFromUtf8(picture), ignored);
  }
}

void removeFailureReport(const std::filesystem::path& packagePath) {
  const FailureReportPaths paths = failureReportPaths(packagePath);
  std::error_code ignored;
  std::filesystem::remove(paths.list, ignored);
  std::filesystem::remove(paths.log, ignored);
}

}  // namespace

struct CopyRun::Run {
  Run(OperationLog& log, std::shared_ptr<ItemStep> itemStep, std::vector<ItemListRow> listRows,
      PackageFormat format, std::filesystem::path save)
      : scope(log),
        step(std::move(itemStep)),
        rows(std::move(listRows)),
        totalRows(static_cast<int>(rows.size())),
        packageFormat(format),
        savePath(std::move(save)),
        body(savePath) {}

  RunScope scope;
  std::shared_ptr<ItemStep> step;
  const std::vector<ItemListRow> rows;
  const int totalRows;
  // The list indices of the rows still to copy, in list order: every row,
  // or on resume those without a finished record.
  std::vector<std::size_t> todo;
  // Null for a run without a journal.
  std::unique_ptr<RunJournal> journal;
  const PackageFormat packageFormat;
  const std::filesystem::path savePath;
  std::atomic<int> rowsTaken{0};
  std::atomic<int> workersFinished{0};
  std::atomic<int> rowsDone{0};
  // Released when the run stops or its last worker is done.
  std::unique_ptr<RunMarker> marker;
  std::atomic<int> successCount{0};
  std::atomic<int> failureCount{0};
  PackageBody body;
  // Set once the picture folder is made, before the workers start.
  std::unique_ptr<const PackageRowCheck> rowCheck;
  FailureReport failures;
  GatewayWatch gateway;
  // The item of each row in the package body, in order: the list row's
  // index and the item's title.
  struct BodyRow {
    std::size_t listIndex;
    std::string title;
  };
  std::vector<BodyRow> bodyRows;
  std::mutex bodyMutex;  // a row, its item and its count are added in one step

  mutable std::mutex endMutex;
  mutable std::condition_variable endChanged;
  bool ended = false;
  CompletionTotals completion;

  void end() {
    {
      std::lock_guard lock(endMutex);
      ended = true;
    }
    endChanged.notify_all();
  }
  bool hasEnded() const {
    std::lock_guard lock(endMutex);
    return ended;
  }

  // Takes a finished item into the package body, the counts and the
  // failure report; a row the body cannot take fails its item.
  void take(std::size_t listIndex, ItemOutcome& outcome) {
    std::lock_guard lock(bodyMutex);
    if (outcome.row) {
      if (Result<void> taken = body.appendWritten(*outcome.row)) {
        bodyRows.push_back({listIndex, outcome.title});
        if (outcome.succeeded()) successCount.fetch_add(1);
      } else {
        outcome.failures.push_back(taken.failure());
      }
    }
    failures.add(rows[listIndex], outcome);
  }
};

CopyRun::CopyRun(const ItemList& list, OperationLog& log, const CopyOptions& options,
                 CopyFrontEnd& frontEnd, int workerCount)
    : m_list(list),
      m_log(log),
      m_options(options),
      m_frontEnd(frontEnd),
      m_workerCount(std::clamp(workerCount, 1, kMostWorkers)) {}

CopyRun::~CopyRun() {
  stop();
  std::vector<WorkerThread> threads;
  {
    std::lock_guard lock(m_mutex);
    threads = std::move(m_threads);
  }
  for (auto& worker : threads) {
    if (worker.thread.joinable()) worker.thread.join();
  }
}

void CopyRun::setJournalOpener(JournalOpener opener) {
  std::lock_guard lock(m_mutex);
  m_journalOpener = std::move(opener);
}

StartResult CopyRun::start(std::shared_ptr<ItemStep> step,
                           std::optional<std::vector<ItemListRow>> rows, JournalStart journal) {
  std::lock_guard lock(m_mutex);
  if (m_run && !m_run->hasEnded()) return StartResult::alreadyRunning;
  if (!rows) rows = m_list.rows();
  if (rows->empty()) return StartResult::emptyList;
  const int repeats = removeRepeatedItems(*rows);
  const std::filesystem::path savePath = m_options.savePath();
  if (savePath.empty()) {
    m_frontEnd.showMessage(texts().hint, texts().checkSavePath);
    return StartResult::noSavePath;
  }
  reapEndedThreads();
  bool held = false;
  std::string holder;
  std::unique_ptr<RunMarker> marker = RunMarker::claim(savePath, held, holder);
  if (held) {
    m_frontEnd.showMessage(texts().hint, texts().packageInUse + holder + texts().packageInUseEnd);
    return StartResult::packageInUse;
  }
  auto run = std::make_shared<Run>(m_log, std::move(step), std::move(*rows),
                                   m_options.packageFormat(), savePath);
  if (const std::optional<std::string> refusal = openJournal(*run, journal)) {
    m_frontEnd.showMessage(texts().hint, *refusal);
    return StartResult::journalRefused;
  }
  removeLeftOverFiles(savePath, marker.get());
  run->marker = std::move(marker);
  run->completion.totalRows = run->totalRows;
  run->completion.repeatsSkipped = repeats;
  run->completion.packagePath = savePath;
  const std::filesystem::path pictureFolder = packageFolder(savePath);
  std::error_code ignored;
  std::filesystem::create_directories(pictureFolder, ignored);
  run->rowCheck = std::make_unique<PackageRowCheck>(run->packageFormat, pictureFolder);
  m_run = run;

  if (repeats > 0)
    run->scope.log(texts().repeatsBefore + std::to_string(repeats) + texts().repeatsAfter);
  m_frontEnd.runStateChanged(RunState::running);
  const int finished = run->rowsDone.load();
  m_frontEnd.showProgress({finished, run->totalRows, finished - run->successCount.load()});
  for (int n = 1; n <= m_workerCount; ++n) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_threads.push_back({std::jthread([this, run, n, done] {
                           runAtBackgroundPriority();
                           workerBody(run, n);
                           done->store(true);
                         }),
                         done});
  }
  return StartResult::started;
}

void CopyRun::reapEndedThreads() {
  std::erase_if(m_threads, [](WorkerThread& worker) {
    if (!worker.done->load()) return false;
    worker.thread.join();
    return true;
  });
}

void CopyRun::pause() {
  std::lock_guard lock(m_mutex);
  if (m_run && !m_run->hasEnded()) m_run->scope.pause();
}

void CopyRun::resume() {
  std::lock_guard lock(m_mutex);
  if (m_run && !m_run->hasEnded()) m_run->scope.resume();
}

void CopyRun::stop() {
  std::lock_guard lock(m_mutex);
  if (!m_run || m_run->hasEnded()) return;
  m_run->scope.stop();
  // A journal without a finished item has nothing worth continuing.
  if (m_run->journal && m_run->journal->itemCount() == 0) m_run->journal->remove();
  if (m_run->marker) m_run->marker->release();  // its workers write nothing more
  m_run->end();
  m_frontEnd.runStateChanged(RunState::idle);
}

bool CopyRun::running() const {
  std::lock_guard lock(m_mutex);
  return m_run && !m_run->hasEnded();
}

bool CopyRun::waitUntilIdle(std::chrono::milliseconds timeout) const {
  std::shared_ptr<Run> run;
  {
    std::lock_guard lock(m_mutex);
    run = m_run;
  }
  if (!run) return true;
  std::unique_lock lock(run->endMutex);
  return run->endChanged.wait_for(lock, timeout, [&] { return run->ended; });
}

CompletionTotals CopyRun::lastTotals() const {
  std::lock_guard lock(m_mutex);
  if (!m_run) return {};
  std::lock_guard endLock(m_run->endMutex);
  CompletionTotals totals = m_run->completion;
  totals.successCount = m_run->successCount.load();
  totals.failureCount = m_run->failureCount.load();
  return totals;
}

int CopyRun::liveWorkerThreads() const {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(
      std::count_if(m_threads.begin(), m_threads.end(),
                    [](const WorkerThread& worker) { return !worker.done->load(); }));
}

void CopyRun::workerBody(const std::shared_ptr<Run>& run, int workerNumber) {
  const Texts& t = texts();
  RunScope& scope = run->scope;
  std::unique_ptr<ItemWorker> worker = run->step->beginWorker(workerNumber, scope);
  const std::string workerText = std::to_string(workerNumber);
  const std::string totalText = "/" + std::to_string(run->totalRows);
  int currentRow = 0;

  const int todoRows = static_cast<int>(run->todo.size());
  while (!scope.stopped() && !run->gateway.down()) {
    int taken = run->rowsTaken.load();
    do {
      if (taken >= todoRows) break;
    } while (!run->rowsTaken.compare_exchange_weak(taken, taken + 1));
    if (taken >= todoRows) break;
    const std::size_t listIndex = run->todo[static_cast<std::size_t>(taken)];
    currentRow = static_cast<int>(listIndex) + 1;

    ItemTask task;
    task.workerNumber = workerNumber;
    task.row = currentRow;
    task.totalRows = run->totalRows;
    task.packageFormat = run->packageFormat;
    const ItemListRow& row = run->rows[listIndex];
    task.itemId = row.id;
    task.itemName = row.name;
    task.packageFolder = packageFolder(run->savePath);
    const std::string rowText = std::to_string(currentRow) + totalText;
    scope.log(t.worker + workerText + t.startRow + rowText + t.itemName + task.itemName);

    ItemOutcome outcome = worker->processItem(task);
    // The row is read as `tessaly-cli check` reads a package before it goes in.
    if (outcome.row) {
      outcome.row = replaceMarkers(*outcome.row);
      const std::vector<PackageProblem> problems = run->rowCheck->check(*outcome.row, 0);
      for (const PackageProblem& problem : problems)
        outcome.failures.push_back(checkFailure(problem));
      if (!fitsPackage(problems)) outcome.row.reset();
    }
    // The journal holds the item before it counts, so an item the package
    // takes is never lost to an interruption.
    bool journaled = true;
    scope.ifLive([&] {
      if (run->journal) journaled = run->journal->recordItem(journalItem(row.id, outcome));
      if (journaled) run->take(listIndex, outcome);
    });
    if (!journaled || (run->journal && !run->journal->flush())) {
      journalFailed(*run);
      break;
    }
    run->gateway.record(outcome);
    scope.log(" " + t.worker + workerText + t.row + rowText + t.itemDone);
    run->rowsDone.fetch_add(1);
    // Counts are read inside the gate, which lets one effect through at a
    // time, so the reports of several workers arrive in increasing order.
    scope.ifLive([&] {
      const int done = run->rowsDone.load();
      m_frontEnd.showProgress({done, run->totalRows, done - run->successCount.load()});
    });
  }

  if (run->workersFinished.fetch_add(1) + 1 == m_workerCount) {
    if (!scope.stopped()) finishRun(*run, workerNumber, currentRow);
    if (run->marker) run->marker->release();
  }
  worker.reset();
}

// Opens the run's journal: a new one, or on resume the one of the
// unfinished run, whose finished items then go straight into the package
// body. The refusal's message (GBK) when the journal cannot be had.
std::optional<std::string> CopyRun::openJournal(Run& run, JournalStart how) {
  for (std::size_t index = 0; index < run.rows.size(); ++index) run.todo.push_back(index);
  if (!m_journalOpener) return std::nullopt;
  const std::filesystem::path path = journalPath(run.savePath);
  const RunDefinition definition = runDefinition(run.rows, m_options);
  std::optional<JournalContents> prior;
  std::string problem;
  if (how == JournalStart::resume) prior = readJournal(path, problem);
  if (prior) {
    if (const RunMismatch mismatch = definitionMismatch(prior->definition, definition)) {
      return texts().journalRefused + chineseMismatchText(mismatch);
    }
  }
  run.journal = prior ? RunJournal::resume(path, *prior, m_journalOpener, problem)
                      : RunJournal::begin(path, definition, m_journalOpener, problem);
  if (!run.journal) return texts().journalNotWritten + gbkFromPath(path) + " " + utf8ToGbk(problem);
  RunJournal* journal = run.journal.get();
  run.scope.onPictureWritten(
      [journal](const std::filesystem::path& picture) { journal->recordPicture(picture); });
  if (!prior) return std::nullopt;

  removeUnclaimedPictures(*prior);
  std::unordered_map<std::string, std::size_t> indexOf;
  for (std::size_t index = 0; index < run.rows.size(); ++index) indexOf[run.rows[index].id] = index;
  std::vector<bool> finished(run.rows.size(), false);
  for (const JournalItem& item : prior->items) {
    const auto found = indexOf.find(item.itemId);
    if (found == indexOf.end() || finished[found->second]) continue;
    finished[found->second] = true;
    ItemOutcome outcome{item.row, item.title, item.failures, {}};
    run.take(found->second, outcome);
    run.rowsDone.fetch_add(1);
  }
  std::erase_if(run.todo, [&finished](std::size_t index) { return finished[index]; });
  return std::nullopt;
}

// A journal that cannot take a finished item ends the run: going on would
// copy items an interruption could lose. Nothing is written but the message.
void CopyRun::journalFailed(Run& run) {
  const std::string where =
      gbkFromPath(run.journal->path()) + " " + utf8ToGbk(run.journal->error());
  run.scope.ifLive([&] {
    m_log.append(texts().writeFailed + where);
    m_frontEnd.showMessage(texts().hint, texts().journalStopped + where);
    m_frontEnd.runStateChanged(RunState::idle);
  });
  run.scope.stop();
  if (run.marker) run.marker->release();
  run.end();
}

// Reads the written package back as `tessaly-cli check` reads it, pictures
// included: each row's problems fail its item. A problem of the whole file
// (or rows that do not match those written) fails the package.
Result<void> CopyRun::checkWrittenPackage(Run& run, const PendingFile& package) {
  std::lock_guard lock(run.bodyMutex);
  std::map<int, std::vector<Failure>> rowFailures;
  std::optional<std::string> wholeFile;
  const PackageCheck check = checkPackage(
      package.temporary(), packageFolder(run.savePath), [&](const PackageProblem& problem) {
        if (problem.row > 0 && static_cast<std::size_t>(problem.row) <= run.bodyRows.size()) {
          rowFailures[problem.row].push_back(checkFailure(problem));
        } else if (!wholeFile) {
          wholeFile = checkFailureText(problem);
        }
      });
  if (!wholeFile && static_cast<std::size_t>(check.rows) != run.bodyRows.size()) {
    wholeFile = checkFailureText({0, 0, PackageProblemKind::splitRow,
                                  std::to_string(run.bodyRows.size()) + " rows written, " +
                                      std::to_string(check.rows) + " read back"});
  }
  if (wholeFile) return Failure{FailureKind::other, gbkFromPath(run.savePath), *wholeFile};
  for (auto& [row, failures] : rowFailures) {
    const Run::BodyRow& item = run.bodyRows[static_cast<std::size_t>(row - 1)];
    if (run.failures.addLater(run.rows[item.listIndex], item.title, std::move(failures))) {
      run.successCount.fetch_sub(1);
    }
  }
  return {};
}

void CopyRun::finishRun(Run& run, int workerNumber, int currentRow) {
  const Texts& t = texts();
  RunScope& scope = run.scope;
  CompletionTotals totals;
  totals.totalRows = run.totalRows;
  totals.repeatsSkipped = run.completion.repeatsSkipped;
  totals.packagePath = run.savePath;
  totals.copiedRows = run.rows;

  // The package is written as a pending file first and read back before
  // the counts are told. Putting it in place, the lines that say so and the
  // completion window pass the run's gate as one step: a Stop that comes
  // while the file is written leaves no package behind and never waits for
  // the write, and a run either ends whole or not at all.
  Result<void> written = run.body.state();
  if (written && totals.packagePath.empty())
    written = Failure{FailureKind::other, {}, t.checkSavePath};
  // A package of only the header would pass for a result.
  const bool nothingRead = written && run.body.rowCount() == 0;
  if (nothingRead) {
    written = Failure{FailureKind::other, gbkFromPath(totals.packagePath), t.noItemRead};
  }
  std::optional<PendingFile> package;
  if (written) {
    package.emplace(totals.packagePath);
    written = writePackage(run.body, run.packageFormat, *package);
  }
  if (written) written = checkWrittenPackage(run, *package);
  if (!written && package) package->discard();
  run.body.discard();

  if (run.gateway.down()) {
    std::vector<ItemListRow> untried;
    for (auto at = run.todo.begin() + run.rowsTaken.load(); at != run.todo.end(); ++at)
      untried.push_back(run.rows[*at]);
    scope.log(run.gateway.endRun(untried, run.failures, run.savePath));
    totals.unreachableHost = run.gateway.host();
  }
  const int success = run.successCount.load();
  run.failureCount.store(run.totalRows - success);
  scope.log(" " + t.worker + std::to_string(workerNumber) + t.row + std::to_string(currentRow) +
            "/" + std::to_string(run.totalRows) + t.itemDone + t.success + std::to_string(success) +
            t.failure + std::to_string(run.totalRows - success) + t.writing);
  totals.successCount = success;
  totals.failureCount = run.totalRows - success;
  totals.failedItems = run.failures.items();

  std::optional<PendingFailureReport> report;
  if (!run.failures.empty() && !totals.packagePath.empty())
    report.emplace(run.failures, totals.packagePath);

  scope.ifLive([&] {
    if (report) {
      if (Result<void> reported = report->commit()) {
        totals.failedListPath = report->paths().list;
        totals.failedLogPath = report->paths().log;
      } else {
        m_log.append(t.writeFailed + whereAndWhy(reported.failure()));
      }
    }
    if (written) written = package->commit();
    totals.packageWritten = written.ok();
    // Kept when the package could not be written: continuing the run then
    // writes it from the journal.
    if (run.journal && (totals.packageWritten || nothingRead)) run.journal->remove();
    // The report of an earlier run of this package would name items this
    // package holds.
    if (totals.packageWritten && !report) removeFailureReport(totals.packagePath);
    if (!written) {
      totals.writeError = written.failure().detail;
      const std::string where = whereAndWhy(written.failure());
      m_log.append(t.writeFailed + where);
      m_frontEnd.showMessage(t.hint, t.writeFailedMessage + where);
    } else {
      m_log.append(t.written);
    }
    // Written: another run may take the package path from now on.
    if (run.marker) run.marker->release();
    {
      std::lock_guard lock(run.endMutex);
      run.completion = totals;
    }
    m_frontEnd.showCompletion(totals);
    m_frontEnd.runStateChanged(RunState::idle);
    run.end();
  });
}

}  // namespace tessaly
