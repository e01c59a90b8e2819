// An item's pictures fetched at the same time leave what the blocking
// download of one after the other leaves: the same log in the same order, texts, files and
// failures, however the transfers end; and stop and pause act on transfers
// in flight.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "api/md5_hex.h"
#include "copy/item_images.h"
#include "copy_test_support.h"
#include "picture_calls.h"
#include "shared/path_text.h"
#include "support/case_name.h"
#include "xml/xml_document.h"

namespace tessaly {
namespace {

using copy_testing::FakeDownloads;
using copy_testing::kGif;
using copy_testing::kJpg;
using copy_testing::logBodies;
using copy_testing::readFile;
using copy_testing::TempFolder;

// Title passed with every item; storeItem also puts the read-only description files under a
// package subfolder of this name.
const std::string kTitle = "Red cup";
// The same step goes to every run, so the runs of one case differ only in how their transfers are
// ordered.
const PictureStep kStep{2, 3, 7};

// Answers from a table at once, inside add(): the blocking download of
// old, where every picture ended before the next one was asked for.
class ImmediateTransfers : public TransferSet {
 public:
  explicit ImmediateTransfers(FakeDownloads& downloads) : m_downloads(downloads) {}

  // Downloads with an empty stop token and calls done before add returns, so each picture has
  // ended before the item code can queue the next one. A failed or empty body never reaches the
  // sink; a body the sink refuses turns the result into a failure of kind other.
  void add(std::string address, BodySink& sink, Done done) override {
    NetResult result = m_downloads(address, {});
    const std::string body = result.ok() ? std::exchange(result->body, {}) : std::string();
    if (!body.empty() && !sink.take(body))
      result = Failure{FailureKind::other, {}, "the body could not be stored"};
    done(std::move(result));
  }
  // Nothing is left to run: every transfer already ended inside add.
  void run(const TransferGate&) override {}

 private:
  FakeDownloads& m_downloads;
};

// Answers from a table as if every queued transfer ran at once and they
// ended last first: a round hands every body to its sink (in two pieces),
// then ends the transfers in reverse order; what their ends queue is the
// next round.
class LastFirstTransfers : public TransferSet {
 public:
  explicit LastFirstTransfers(FakeDownloads& downloads) : m_downloads(downloads) {}

  // Only queues; nothing is fetched until run.
  void add(std::string address, BodySink& sink, Done done) override {
    m_queued.push_back({std::move(address), &sink, std::move(done)});
  }

  // Rounds go on until a round's done calls queue nothing more. Every body of a round reaches its
  // sink before any transfer of that round ends, so item code sees all the data first and all the
  // ends afterwards.
  void run(const TransferGate& gate) override {
    while (!m_queued.empty()) {
      // Taking the queue by exchange leaves m_queued empty for the done calls below: what they add
      // is gathered for the next round and cannot disturb the vector being walked.
      std::vector<QueuedTransfer> round = std::exchange(m_queued, {});
      std::vector<NetResult> results;
      for (const QueuedTransfer& transfer : round) {
        NetResult result = m_downloads(transfer.address, gate.stop);
        const std::string body = result.ok() ? std::exchange(result->body, {}) : std::string();
        const std::string_view bytes(body);
        // The body goes in as its first three bytes and then the rest, so a sink must join pieces;
        // if either take refuses, the result becomes a failure of kind other, as in
        // ImmediateTransfers.
        if (!bytes.empty() &&
            !(transfer.sink->take(bytes.substr(0, 3)) && transfer.sink->take(bytes.substr(3)))) {
          result = Failure{FailureKind::other, {}, "the body could not be stored"};
        }
        results.push_back(std::move(result));
      }
      // Counting i down from the size ends transfers last first: for three queued transfers the
      // order is 2, 1, 0, each with the result gathered for it above.
      for (std::size_t i = round.size(); i-- > 0;) round[i].done(std::move(results[i]));
    }
  }

 private:
  FakeDownloads& m_downloads;
  std::vector<QueuedTransfer> m_queued;
};

// Builds a minimal item answer with main pictures under item_imgs and property pictures under
// prop_imgs; every property picture carries the same properties text, and addresses are put in
// unescaped.
std::string answerWith(const std::vector<std::string>& main,
                       const std::vector<std::string>& property) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><item_get_response><item><item_imgs>";
  for (const std::string& url : main) xml += "<item_img><url>" + url + "</url></item_img>";
  xml += "</item_imgs><prop_imgs>";
  for (const std::string& url : property) {
    xml += "<prop_img><url>" + url + "</url><properties>1627207:28341</properties></prop_img>";
  }
  return xml + "</prop_imgs></item></item_get_response>";
}

// Wraps an address in a description IMG tag with doubled quotes around it; each call adds exactly
// one '<', which the start-line count at the end of the test relies on.
std::string img(const std::string& address) { return "<IMG src=\"\"http://" + address + "\"\">"; }

// One parameterised case: the description, the options passed to allPictures, the answers loaded
// into FakeDownloads, the list pictures placed in the answer XML, files made read-only beforehand
// and the number of failures the blocking run must record.
struct ItemCase {
  std::string label;
  std::string desc;  // UTF-8
  bool taobaoOnly = false;
  PictureFailureMode mode = PictureFailureMode::keep;
  std::vector<std::pair<std::string, std::vector<std::string>>> downloads;  // UTF-8 addresses
  std::vector<std::string> main;
  std::vector<std::string> property;
  // Description picture addresses (without "http://") whose file is there
  // already and read-only.
  std::vector<std::string> readOnly{};
  // Checked only against the blocking run; the other orders must then match its failures exactly.
  std::size_t failures = 0;
};

// What storing an item's pictures left behind.
struct Stored {
  bool finished = false;
  std::vector<std::string> log;
  std::string desc;
  std::string picture;
  std::vector<PictureFailure> failures;
  std::map<std::string, std::string> files;  // path inside the package -> bytes

  // Defaulted equality compares every field, so two runs match only if finished, log, texts,
  // failures and every file's path and bytes all agree.
  friend bool operator==(const Stored&, const Stored&) = default;
};

// Puts a file holding the text kept where a picture would be stored and leaves only owner read
// permission, so writing the picture there fails. storeItem gives the permissions back after
// reading the files, so the package can be removed before the next run.
void makeReadOnly(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << "kept";
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
}

// immediate is the reference; the other two are compared with it.
enum class Order { immediate, oneAfterAnother, lastFirst };

// Runs allPictures once for a case with the chosen transfer order in an emptied package and
// gathers everything it left behind. The package is cleared first because the three orders of one
// case share the same folder.
Stored storeItem(const ItemCase& c, const std::filesystem::path& package, Order order) {
  std::filesystem::remove_all(package);
  std::filesystem::create_directories(package);
  for (const std::string& address : c.readOnly) {
    // Each read-only file is named by md5Hex of the GBK form of the address plus .jpg, inside the
    // item's title folder.
    makeReadOnly(package / kTitle / (md5Hex(utf8ToGbk(address), true) + ".jpg"));
  }
  // A fixed start time makes the log of every run the same, so runs can be compared line by line.
  ManualClock clock({2013, 5, 1, 9, 5, 0, 250});
  OperationLog log(clock);
  RunScope scope(log);
  FakeDownloads downloads;
  // Addresses are loaded in GBK, the same form the description is given in when it is assigned to
  // stored.desc below.
  for (const auto& [address, answers] : c.downloads) downloads.set(utf8ToGbk(address), answers);
  std::unique_ptr<TransferSet> transfers;
  switch (order) {
    case Order::immediate:
      transfers = std::make_unique<ImmediateTransfers>(downloads);
      break;
    case Order::oneAfterAnother:
      // std::ref lets the sequential set call this same FakeDownloads object rather than a copy of
      // it.
      transfers = std::make_unique<SequentialTransferSet>(std::ref(downloads));
      break;
    case Order::lastFirst:
      transfers = std::make_unique<LastFirstTransfers>(downloads);
      break;
  }
  ItemImages images(scope, clock, std::move(transfers));
  XmlDocument answer;
  EXPECT_TRUE(answer.loadBytes(answerWith(c.main, c.property)));

  Stored stored;
  stored.desc = utf8ToGbk(c.desc);
  // desc and picture are passed by reference and compared afterwards, so whatever allPictures
  // writes into them is part of the result.
  stored.finished = images.allPictures(stored.desc, stored.picture, {kTitle, "42"}, answer,
                                       PackageFormat::assistant5, package, kStep,
                                       DescriptionPictureOptions{c.taobaoOnly, c.mode});
  // The log is read up to the clock's current time; failures are taken from images only after the
  // call has returned.
  stored.log = logBodies(log, clock.now());
  stored.failures = images.takeFailures();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(package)) {
    if (!entry.is_regular_file()) continue;
    stored.files[entry.path().lexically_relative(package).string()] = readFile(entry.path());
    // Owner permissions come back on every file so the next storeItem, or the temporary folder,
    // can remove the read-only ones.
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all);
  }
  return stored;
}

class ConcurrentPicturesTest : public ::testing::TestWithParam<ItemCase> {};

// The blocking run is the reference: it must finish and record the case's failure count, and both
// other orders must then reproduce all six parts of its result.
TEST_P(ConcurrentPicturesTest, LeaveWhatTheBlockingDownloadLeaves) {
  const ItemCase& c = GetParam();
  TempFolder temp("concurrent-pictures");
  const std::filesystem::path package = temp.path() / "shop1";
  const Stored blocking = storeItem(c, package, Order::immediate);
  EXPECT_TRUE(blocking.finished);
  EXPECT_EQ(blocking.failures.size(), c.failures);
  for (const Order order : {Order::oneAfterAnother, Order::lastFirst}) {
    SCOPED_TRACE(order == Order::lastFirst ? "last first" : "one after another");
    const Stored stored = storeItem(c, package, order);
    EXPECT_TRUE(stored.finished);
    EXPECT_EQ(stored.log, blocking.log);
    EXPECT_EQ(stored.desc, blocking.desc);
    EXPECT_EQ(stored.picture, blocking.picture);
    EXPECT_EQ(stored.failures, blocking.failures);
    EXPECT_EQ(stored.files, blocking.files);
  }
  // Every picture and its start line made it into the log.
  const std::size_t starts = std::count_if(
      blocking.log.begin(), blocking.log.end(),
      [](const std::string& line) { return line.find("正在下载") != std::string::npos; });
  // Expected starts are one per list picture plus one per '<' in the description; for
  // every_picture_arrives that is 3 main, 2 property and 2 IMG tags, so 7 lines.
  EXPECT_EQ(starts, c.main.size() + c.property.size() +
                        static_cast<std::size_t>(std::count(c.desc.begin(), c.desc.end(), '<')));
}

const std::vector<std::string> kMain = {
    "http://img.localhost/m1.jpg", "http://img.localhost/m2.jpg", "http://img.localhost/m3.jpg"};
const std::vector<std::string> kProperty = {"http://img.localhost/p1.jpg",
                                            "http://img.localhost/p2.jpg"};

// Answers every list picture with kJpg followed by its own address, so each stored file has
// distinct bytes; an address in missing gets no answer at all, and
// one_main_picture_fails_the_others_arrive leaves kMain[1] out and expects one failure.
std::vector<std::pair<std::string, std::vector<std::string>>> listAnswers(
    const std::vector<std::string>& missing = {}) {
  std::vector<std::pair<std::string, std::vector<std::string>>> answers;
  for (const auto* list : {&kMain, &kProperty}) {
    for (const std::string& url : *list) {
      if (std::find(missing.begin(), missing.end(), url) == missing.end())
        answers.push_back({url, {kJpg + url}});
    }
  }
  return answers;
}

// Appends the extra answers after the list ones with a fold expression, keeping the order of the
// arguments.
template <typename... More>
std::vector<std::pair<std::string, std::vector<std::string>>> with(
    std::vector<std::pair<std::string, std::vector<std::string>>> answers, More... more) {
  (answers.push_back(more), ...);
  return answers;
}

using Answer = std::pair<std::string, std::vector<std::string>>;

// Each case gives label, description, the third-position flag, failure mode, answers, main and
// property pictures, then optionally read-only addresses and expected failures, which default to
// none and zero. In chinese_address_checked_then_fetched two forms of one address get different
// bytes, so the runs agree only if every order fetches the same form.
INSTANTIATE_TEST_SUITE_P(
    Items, ConcurrentPicturesTest,
    ::testing::Values(
        ItemCase{"every_picture_arrives", img("img.localhost/d1.jpg") + img("img.localhost/d2.gif"),
                 false, PictureFailureMode::keep,
                 with(listAnswers(), Answer{"http://img.localhost/d1.jpg", {kJpg}},
                      Answer{"http://img.localhost/d2.gif", {kGif}}),
                 kMain, kProperty},
        ItemCase{"one_main_picture_fails_the_others_arrive",
                 img("img.localhost/d1.jpg"),
                 false,
                 PictureFailureMode::keep,
                 with(listAnswers({kMain[1]}), Answer{"http://img.localhost/d1.jpg", {kJpg}}),
                 kMain,
                 kProperty,
                 {},
                 1},
        ItemCase{"empty_description_picture_removed",
                 img("img.localhost/d1.jpg") + img("img.localhost/d2.jpg"), false,
                 PictureFailureMode::remove,
                 with(listAnswers(), Answer{"http://img.localhost/d2.jpg", {kJpg}}), kMain,
                 kProperty},
        ItemCase{"empty_description_picture_arrives_when_fetched_again",
                 img("img.localhost/d1.jpg") + img("img.localhost/d2.jpg"), false,
                 PictureFailureMode::retryThenRemove,
                 with(listAnswers(), Answer{"http://img.localhost/d1.jpg", {"", kJpg}},
                      Answer{"http://img.localhost/d2.jpg", {kJpg}}),
                 kMain, kProperty},
        ItemCase{
            "description_picture_never_arrives_in_either_pass",
            img("img.localhost/d1.jpg") + "<td background=\"\"http://img.localhost/b1.gif\"\">" +
                "<td background=\"\"http://img.localhost/b2.gif\"\">",
            false, PictureFailureMode::retryThenRemove,
            with(listAnswers(), Answer{"http://img.localhost/b2.gif", {kGif}}), kMain, kProperty},
        ItemCase{"chinese_address_checked_then_fetched",
                 img("img.localhost/红杯.jpg") + img("img.localhost/d2.jpg"), false,
                 PictureFailureMode::remove,
                 with(listAnswers(), Answer{"http://img.localhost/红杯.jpg", {kGif}},
                      Answer{"http://img.localhost/%BA%EC%B1%AD.jpg", {kJpg + "content"}},
                      Answer{"http://img.localhost/d2.jpg", {kJpg}}),
                 kMain, kProperty},
        ItemCase{"taobao_pictures_only",
                 img("img.taobao.localhost/t1.jpg") + img("img.localhost/x.jpg") +
                     img("img.taobao.localhost/t2.jpg"),
                 true, PictureFailureMode::keep,
                 with(listAnswers(), Answer{"http://img.taobao.localhost/t1.jpg", {kJpg}}), kMain,
                 kProperty},
        ItemCase{
            "unwritable_picture_between_written_ones",
            img("img.localhost/d1.jpg") + img("img.localhost/d2.jpg") + img("img.localhost/d3.jpg"),
            false,
            PictureFailureMode::keep,
            with(listAnswers(), Answer{"http://img.localhost/d1.jpg", {kJpg}},
                 Answer{"http://img.localhost/d2.jpg", {kJpg}},
                 Answer{"http://img.localhost/d3.jpg", {kJpg}}),
            kMain,
            kProperty,
            {"img.localhost/d2.jpg"},
            1},
        ItemCase{
            "failures_of_every_kind_at_once",
            img("img.localhost/d1.jpg") + img("img.localhost/d2.jpg") + img("img.localhost/d3.jpg"),
            false,
            PictureFailureMode::remove,
            with(listAnswers({kMain[0], kProperty[1]}),
                 Answer{"http://img.localhost/d2.jpg", {kJpg}},
                 Answer{"http://img.localhost/d3.jpg", {kJpg}}),
            kMain,
            kProperty,
            {"img.localhost/d2.jpg"},
            3}),
    testing_support::CaseName());

// ---- stop and pause with transfers in flight --------------------------------

// Starts every queued transfer, hands each a first piece of its body, and
// then waits with all of them in flight until the run is stopped.
class StallingTransfers : public TransferSet {
 public:
  // Queues only; run starts them all together.
  void add(std::string address, BodySink& sink, Done done) override {
    m_queued.push_back({std::move(address), &sink, std::move(done)});
  }
  // Gives every queued sink kJpg as a first piece, ignoring whether it was taken, then signals
  // that all are in flight and blocks. The wait's predicate is always false, so only a stop
  // request on gate.stop ends it; the local mutex exists only because the wait needs a lock.
  // Afterwards every transfer ends as stopped; a gate that is never stopped keeps run from
  // returning.
  void run(const TransferGate& gate) override {
    for (const QueuedTransfer& transfer : m_queued) transfer.sink->take(kJpg);
    {
      std::lock_guard lock(m_mutex);
      // Set under m_mutex so waitUntilInFlight cannot miss the change between checking the flag
      // and waiting.
      m_inFlight = true;
    }
    m_changed.notify_all();
    std::mutex mutex;
    std::unique_lock lock(mutex);
    std::condition_variable_any().wait(lock, gate.stop, [] { return false; });
    for (QueuedTransfer& transfer : std::exchange(m_queued, {}))
      transfer.done(Failure{FailureKind::stopped, {}, "stopped"});
  }
  // Blocks the test thread until run has handed out every first piece, so the file count is taken
  // with all transfers in flight.
  void waitUntilInFlight() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_inFlight; });
  }

 private:
  std::vector<QueuedTransfer> m_queued;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_inFlight = false;
};

// The files under a folder. A worker may rename or remove a file while it
// is counted: that file is left out, never thrown about.
std::size_t filesUnder(const std::filesystem::path& folder) {
  std::size_t count = 0;
  std::error_code error;
  // The error_code overloads keep the walk from throwing; any error ends the loop with the count
  // reached so far.
  for (std::filesystem::recursive_directory_iterator entry(folder, error), end;
       !error && entry != end; entry.increment(error)) {
    count += entry->is_regular_file(error) ? 1 : 0;
  }
  return count;
}

// Joins a worker however its test ends, stopping the run first so that a
// paused or stalled worker does not hold the join.
class JoinAtEnd {
 public:
  JoinAtEnd(RunScope& scope, std::thread& worker) : m_scope(scope), m_worker(worker) {}
  // Stop comes before join because a paused or stalled worker returns only once the run is
  // stopped; a worker the test already joined is left alone. Declared after the worker, it is
  // destroyed first, so the thread is joined before its own destructor runs.
  ~JoinAtEnd() {
    if (!m_worker.joinable()) return;
    m_scope.stop();
    m_worker.join();
  }
  JoinAtEnd(const JoinAtEnd&) = delete;
  JoinAtEnd& operator=(const JoinAtEnd&) = delete;

 private:
  RunScope& m_scope;
  std::thread& m_worker;
};

// A package folder and a run for one item's pictures.
class PicturesInFlightTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: temp before the package path that uses it, then clock,
  // log and scope, each taking the one before.
  PicturesInFlightTest() { std::filesystem::create_directories(package); }

  TempFolder temp{"pictures-in-flight"};
  const std::filesystem::path package = temp.path() / "shop1";
  ManualClock clock;
  OperationLog log{clock};
  RunScope scope{log};
};

TEST_F(PicturesInFlightTest, StopLeavesNoFileAndNoFurtherLine) {
  // images takes ownership of the stalling set; the reference kept here is how the test waits for
  // it.
  auto stalling = std::make_unique<StallingTransfers>();
  StallingTransfers& transfers = *stalling;
  ItemImages images(scope, clock, std::move(stalling));
  XmlDocument answer;
  ASSERT_TRUE(answer.loadBytes(answerWith(kMain, kProperty)));

  std::string desc = utf8ToGbk(img("img.localhost/d1.jpg") + img("img.localhost/d2.jpg"));
  std::string picture;
  // Starts true so that false afterwards shows allPictures really returned false.
  bool finished = true;
  std::thread worker([&] {
    finished = images.allPictures(desc, picture, {kTitle, "42"}, answer, PackageFormat::assistant5,
                                  package, kStep, DescriptionPictureOptions{});
  });
  transfers.waitUntilInFlight();
  // Seven pictures have begun their files once their first bytes showed
  // them pictures: five ".tbi" and two named by those bytes.
  EXPECT_EQ(filesUnder(package), 7u);
  // Any line beyond this count would have been written after the stop.
  const std::size_t linesAtStop = log.lines().size();
  // Stop ends the stalled wait and each transfer ends as stopped; the worker must then return
  // unfinished, add no line, leave no file and report none of the stopped transfers as a failure.
  scope.stop();
  worker.join();

  EXPECT_FALSE(finished);
  EXPECT_EQ(log.lines().size(), linesAtStop);
  EXPECT_EQ(filesUnder(package), 0u) << "no picture, and no temporary file, stays behind";
  EXPECT_TRUE(images.takeFailures().empty());
}

TEST_F(PicturesInFlightTest, PauseLetsTheTransferInFlightEndAndStartsNoOther) {
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  bool firstMayEnd = false;
  // Each download counts itself, wakes the test and blocks until firstMayEnd; once set it stays
  // set, so later downloads pass straight through. The stop token is ignored.
  auto download = [&](std::string_view, std::stop_token) {
    std::unique_lock lock(mutex);
    ++started;
    changed.notify_all();
    changed.wait(lock, [&] { return firstMayEnd; });
    return NetAnswer{kJpg};
  };
  ItemImages images(scope, clock, std::make_unique<SequentialTransferSet>(download));
  XmlDocument answer;
  // Three main pictures and no property pictures, so three downloads and three files in all.
  ASSERT_TRUE(answer.loadBytes(answerWith(kMain, {})));

  std::string picture;
  bool finished = false;
  std::thread worker([&] {
    finished = copy_testing::listPictures(images, picture, {kTitle, "42"}, answer,
                                          PackageFormat::assistant5, package, kStep);
  });
  // Declared after worker so it is destroyed first: the worker is stopped and joined however the
  // test ends.
  const JoinAtEnd joinAtEnd(scope, worker);
  {
    std::unique_lock lock(mutex);
    // Waits for the first download to start, so the pause below falls while a transfer is in
    // flight.
    changed.wait(lock, [&] { return started == 1; });
  }
  scope.pause();
  // Lines present before the first transfer is released; any new line shows that transfer ended.
  const std::size_t linesBeforeFirstEnds = log.lines().size();
  {
    std::lock_guard lock(mutex);
    firstMayEnd = true;
  }
  changed.notify_all();
  // Wait for the first picture's result line and its file; only then is
  // the worker free to start another transfer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((log.lines().size() == linesBeforeFirstEnds || filesUnder(package) != 1) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GT(log.lines().size(), linesBeforeFirstEnds) << "the transfer in flight never ended";
  // Gives a wrongly started second transfer 400 ms to show up in started.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(started, 1) << "a transfer started while paused";
  }
  EXPECT_EQ(filesUnder(package), 1u) << "the transfer in flight ended and was written";
  // Resuming lets the remaining two pictures download: three starts and three files in all.
  scope.resume();
  worker.join();
  EXPECT_TRUE(finished);
  EXPECT_EQ(started, 3);
  EXPECT_EQ(filesUnder(package), 3u);
}

}  // namespace
}  // namespace tessaly
