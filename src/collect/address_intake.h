#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "collect/collect_front_end.h"
#include "collect/collect_mode.h"
#include "collect/intake_state.h"
#include "collect/page_fetch.h"
#include "collect/page_readers.h"
#include "settings/host_config.h"
#include "shared/item_list.h"
#include "shared/operation_log.h"

namespace tessaly {

// How one "添加到列表" ended.
enum class IntakeOutcome {
  ignored,         // no mode chosen, or the address was blank
  busy,            // an earlier intake's first fetch was still running
  itemAdded,       // single item: one row appended
  alreadyListed,   // single item: its id is in the list already
  refused,         // the address or its page was not recognised
  noPages,         // the first page named no page count
  readersStarted,  // the page readers were started
  stopped,         // the intake was abandoned because its owner is closing
};

// The command "添加到列表" on an address, and the page readers it hands over
// to. The address comes from whoever gives the command: the window's address
// box (see AddressBox) or the command line. The first fetch runs on a thread
// of the intake's own, so the window never waits on the network; its effects
// (log lines, the row, the readers) come in the same order as if it had run
// on the caller's thread. The destructor abandons a running intake and stops
// and joins every reader.
class AddressIntake {
 public:
  using Completion = std::function<void(IntakeOutcome)>;

  AddressIntake(ItemList& list, OperationLog& log, CollectFrontEnd& frontEnd, HostConfig hosts,
                PageFetch fetch, std::chrono::milliseconds retryPause = kPageRetryPause);
  ~AddressIntake();
  AddressIntake(const AddressIntake&) = delete;
  AddressIntake& operator=(const AddressIntake&) = delete;

  // The mode the next intake reads its address in; page readers already
  // running keep the mode and address their intake started them with, and a
  // later intake runs beside them.
  void setCollectMode(CollectMode mode) { m_mode = mode; }
  CollectMode collectMode() const { return m_mode.load(); }

  // Takes `address` as typed (GBK), disables the button and runs the intake
  // on its own thread; `done` runs there at the end, before the button is
  // enabled again. Ignored and Busy (an intake still running,
  // or a call from the intake's own thread) are answered at once on the
  // calling thread. The front end's calls must not wait for its own thread.
  void addToList(std::string address, Completion done = {});

  // Blocks until the intake and every page reader have ended.
  void waitUntilIdle();
  // Whether the intake and every page reader have ended, without waiting.
  bool idle();
  CollectProgress progress() const { return m_readers.progress(); }
  // Why the latest intake's first page did not come, in English; empty when
  // it came (or said nothing).
  std::string firstPageFailure();

 private:
  IntakeOutcome runIntake(const std::string& address, CollectMode mode,
                          const std::stop_token& stop);
  IntakeOutcome addSingleItem(const std::string& address, const std::stop_token& stop);
  IntakeOutcome readShop(const std::string& address, const std::stop_token& stop);
  IntakeOutcome readList(const std::string& address, const std::stop_token& stop);
  IntakeOutcome countPages(const std::string& page, CollectMode mode, IntakeAddress address);
  // Logs why the intake's first page did not come, and keeps the reason.
  void noteFirstPage(const PageAnswer& answer);

  ItemList& m_list;
  OperationLog& m_log;
  CollectFrontEnd& m_frontEnd;
  HostConfig m_hosts;
  PageFetch m_fetch;
  std::atomic<CollectMode> m_mode{CollectMode::none};
  PageReaders m_readers;

  std::mutex m_mutex;
  std::condition_variable m_intakeEnded;
  // Finishing: the intake's work is done and the button is being enabled;
  // a new addToList may start then and waits for the thread's last steps.
  enum class Phase { idle, running, finishing };
  Phase m_phase = Phase::idle;
  std::string m_firstPageFailure;
  std::jthread m_intake;
};

}  // namespace tessaly
