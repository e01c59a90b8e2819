#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "copy/copy_options.h"
#include "copy/run_journal_file.h"
#include "copy/run_mismatch.h"
#include "shared/failure_kind.h"
#include "shared/item_list.h"
#include "shared/package_format.h"

namespace tessaly {

// What defines a copy run, so that only the same run is continued: the item
// ids in list order, the package format and the options that shape rows.
struct RunDefinition {
  PackageFormat format = PackageFormat::assistant5;
  std::string options;  // "name=value" lines
  std::vector<std::string> itemIds;

  friend bool operator==(const RunDefinition&, const RunDefinition&) = default;
};

RunDefinition runDefinition(const std::vector<ItemListRow>& rows, const CopyOptions& options);

// One finished item as the journal keeps it: its package row in the form
// written to the package (markers already turned into quotes), its title,
// what went wrong with it, and the picture files it wrote (UTF-8 paths).
struct JournalItem {
  std::string itemId;
  std::optional<std::string> row;
  std::string title;
  std::vector<Failure> failures;
  std::vector<std::string> pictures;

  friend bool operator==(const JournalItem&, const JournalItem&) = default;
};

// What a journal holds, up to its last whole record.
struct JournalContents {
  RunDefinition definition;
  std::vector<JournalItem> items;     // in the order they finished
  std::vector<std::string> pictures;  // every whole picture recorded
  std::uint64_t wholeBytes = 0;       // where the last whole record ends
  bool tornTail = false;              // bytes after it were dropped
};

// The journal of the run writing `savePath`: "<package file name>"
// + kJournalSuffix, beside the package.
inline constexpr const char* kJournalSuffix = ".tessaly-journal";
std::filesystem::path journalPath(const std::filesystem::path& savePath);

// Reads the journal at `path`. Nothing when there is none, or when it does
// not hold even its run definition whole (the run was cut off as it began);
// `problem` (UTF-8) then says which when the file is there.
std::optional<JournalContents> readJournal(const std::filesystem::path& path, std::string& problem);

// Pictures the journal names as written whose item never finished: the
// files an interrupted run left without a row naming them.
std::vector<std::string> unclaimedPictures(const JournalContents& contents);

// The journal a run writes as its items finish: every record is framed by
// its length and a checksum, so a record cut off by a kill is recognised
// and dropped when the journal is read. Calls come through the run's gate,
// one at a time; flush() may come from any thread.
class RunJournal {
 public:
  // A new journal for `definition`, replacing any at `path`.
  static std::unique_ptr<RunJournal> begin(const std::filesystem::path& path,
                                           const RunDefinition& definition,
                                           const JournalOpener& opener, std::string& error);
  // Goes on with the journal `contents` were read from, dropping a torn tail.
  static std::unique_ptr<RunJournal> resume(const std::filesystem::path& path,
                                            const JournalContents& contents,
                                            const JournalOpener& opener, std::string& error);
  ~RunJournal();
  RunJournal(const RunJournal&) = delete;
  RunJournal& operator=(const RunJournal&) = delete;

  // Notes a picture put in place whole (not flushed: it only lets a resumed
  // run clear pictures of unfinished items).
  bool recordPicture(const std::filesystem::path& picture);
  // Appends a finished item; flush() makes it last through a power cut.
  bool recordItem(const JournalItem& item);
  bool flush();
  // The first failure (UTF-8), empty while none.
  std::string error() const;
  // Items recorded, those read back on resume included.
  int itemCount() const;
  const std::filesystem::path& path() const { return m_path; }
  // Closes the journal and deletes it.
  void remove();

 private:
  RunJournal(std::filesystem::path path, std::unique_ptr<JournalFile> file, int items);
  bool append(char kind, const std::string& payload);

  const std::filesystem::path m_path;
  mutable std::mutex m_mutex;
  std::shared_ptr<JournalFile> m_file;  // shared with a flush under way
  int m_items;
  std::string m_error;
};

}  // namespace tessaly
