#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "copy/item_record.h"
#include "net/net_result.h"
#include "net/sequential_transfer_set.h"
#include "shared/operation_log.h"
#include "support/process_environment.h"
#include "text/code_page.h"
#include "text/log_time_text.h"

namespace tessaly::copy_testing {

// A record with only a title and an id, its coded columns as the answer of
// an item without them leaves them, so the row writer takes it.
inline ItemRecord titledRecord(std::string title, std::string id) {
  ItemRecord record;
  record.title = std::move(title);
  record.num_id = std::move(id);
  record.freight_payer = "0";
  record.approve_status = "100";
  record.has_warranty = "0";
  return record;
}

// Picture bytes whose type the first bytes tell.
inline const std::string kJpg = std::string("\xFF\xD8\xFF\xE0", 4) + "jpeg body";
inline const std::string kGif = "GIF89a gif body";

// The log's lines in UTF-8 without their time text and "\r\n", for
// comparing with the expected texts of a test.
inline std::vector<std::string> logBodies(const OperationLog& log, const LocalTime& time) {
  const std::string prefix = logTimeText(time);
  std::vector<std::string> bodies;
  for (const std::string& line : log.lines()) {
    std::string body = line;
    if (body.starts_with(prefix)) body.erase(0, prefix.size());
    if (body.ends_with("\r\n")) body.resize(body.size() - 2);
    bodies.push_back(gbkToUtf8(body));
  }
  return bodies;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Removes `folder` whole, errors ignored. Windows deletes no read-only
// file, and some cases make files read-only, so everything in it (links
// aside, whose targets may lie outside) is made writable first.
inline void removeTree(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  for (auto entry = fs::recursive_directory_iterator(folder, ignored);
       entry != fs::recursive_directory_iterator(); entry.increment(ignored)) {
    if (!entry->is_symlink(ignored))
      fs::permissions(entry->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
  }
  fs::remove_all(folder, ignored);
}

// A folder under the system's temporary folder, removed afterwards. Its
// name holds the process id: test processes that ctest runs side by side
// often place their fixtures at the same address (the sanitizers' heaps are
// laid out alike), and must not share, or remove, each other's folders.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name) {
    m_path = std::filesystem::temp_directory_path() /
             (name + "-" + testing_support::processIdText() + "-" +
              std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    removeTree(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~TempFolder() { removeTree(m_path); }
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// Answers downloads from a table: each address gives its answers in turn,
// the last one again for every further call; unknown addresses give
// nothing. Remembers every address asked for.
class FakeDownloads {
 public:
  void set(const std::string& address, std::vector<std::string> answers) {
    std::lock_guard lock(m_mutex);
    m_answers[address] = std::move(answers);
  }
  // An address with no answer set fails as a refused connection would.
  NetResult operator()(std::string_view address, std::stop_token) {
    std::lock_guard lock(m_mutex);
    const std::string key(address);
    m_asked.push_back(key);
    auto found = m_answers.find(key);
    if (found == m_answers.end() || found->second.empty()) {
      return Failure{FailureKind::connectionRefused, {}, "connection refused"};
    }
    const std::size_t call = m_calls[key]++;
    const auto& answers = found->second;
    return NetAnswer{answers[call < answers.size() ? call : answers.size() - 1]};
  }
  std::vector<std::string> asked() const {
    std::lock_guard lock(m_mutex);
    return m_asked;
  }

 private:
  mutable std::mutex m_mutex;
  std::map<std::string, std::vector<std::string>> m_answers;
  std::map<std::string, std::size_t> m_calls;
  std::vector<std::string> m_asked;
};

// A transfer set that answers from `downloads`, one transfer after another.
inline std::unique_ptr<TransferSet> transfersFrom(FakeDownloads& downloads) {
  return std::make_unique<SequentialTransferSet>(std::ref(downloads));
}

}  // namespace tessaly::copy_testing
