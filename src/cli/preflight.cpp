/*
 * Checks, before a command sends its first request, that its folders and files can be written,
 * that the home folder holds settings and that a list file refused no line. Each check answers an
 * empty text or a message that names the path in quotes. writableFolderProblem makes the folder if
 * needed, then proves it takes files by creating and removing a probe file. outputFileProblem
 * builds on that check and also starts the pending writer a run uses. FolderTrail remembers which
 * folders on a path were missing when it was made, so removeEmpty removes only those, and only if
 * they are empty.
 */
#include "cli/preflight.h"

#include <random>

#include "api/credential_list.h"
#include "cli/english_words.h"
#include "settings/host_config.h"
#include "shared/exclusive_file.h"
#include "shared/path_text.h"
#include "shared/pending_file.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

// Creates and removes a file of a random name in `folder`: the only sure
// test that the folder takes files (permissions, read-only mounts, ACLs).
bool folderTakesFiles(const std::filesystem::path& folder) {
  // The random number keeps the probes of runs sharing one folder from colliding on a single name.
  std::random_device random;
  const std::filesystem::path probe =
      folder / (".tessaly-write-check-" + std::to_string(random()) + ".tmp");
  ExclusiveFile file;
  // A failed create means the folder refuses files, whatever the cause.
  if (!file.create(probe)) return false;
  static_cast<void>(file.close());
  std::error_code ignored;
  // A probe that cannot be removed is left behind, and the check still passes.
  std::filesystem::remove(probe, ignored);
  return true;
}

std::string quoted(const std::filesystem::path& path) { return "'" + utf8FromPath(path) + "'"; }

}  // namespace

std::string writableFolderProblem(const std::filesystem::path& folder) {
  // An empty path, which parent_path gives for a bare file name, means the current folder.
  const std::filesystem::path target = folder.empty() ? std::filesystem::path(".") : folder;
  std::error_code error;
  // The error is kept rather than thrown; is_directory below decides, and the error only explains
  // a failure. With no error reported, a non-folder of that name is taken to be in the way.
  std::filesystem::create_directories(target, error);
  if (!std::filesystem::is_directory(target)) {
    return "cannot make the folder " + quoted(target) +
           (error ? ": " + error.message() : ": a file of that name is in the way");
  }
  if (!folderTakesFiles(target)) return "cannot write into the folder " + quoted(target);
  return {};
}

std::string outputFileProblem(const std::filesystem::path& file) {
  // Checked first, because a folder at the file's own path would otherwise pass the checks on its
  // parent.
  if (std::filesystem::is_directory(file)) return quoted(file) + " is a folder, not a file";
  if (std::string problem = writableFolderProblem(file.parent_path()); !problem.empty()) {
    return problem;
  }
  std::error_code error;
  // A file that is not there needs no replace check; an error from exists also lands here and
  // counts as no problem.
  if (!std::filesystem::exists(file, error)) return {};
  // The same writer the run replaces the file with, started and thrown
  // away: it refuses a file the run could not replace.
  PendingFile probe(file);
  // state() tells whether the pending writer could start; the probe is then discarded either way.
  const Result<void> replaceable = probe.state();
  probe.discard();
  if (replaceable) return {};
  // The failure detail is GBK and is converted for the UTF-8 message.
  return "cannot replace " + quoted(file) + ": " + gbkToUtf8(replaceable.failure().detail);
}

std::string homeProblem(const std::filesystem::path& home) {
  const std::filesystem::path hosts = hostsFilePath(home);
  const std::filesystem::path credentials = localCredentialFile(home);
  // Either file on its own is enough for the home folder to count as having settings.
  if (std::filesystem::exists(hosts) || std::filesystem::exists(credentials)) return {};
  return "no settings in the home folder " + quoted(home) + ": looked for " + quoted(hosts) +
         " and " + quoted(credentials) + " (choose the folder with --home or TESSALY_HOME)";
}

std::vector<std::string> refusedLinesProblem(const std::filesystem::path& listFile,
                                             const std::vector<RefusedListLine>& refused) {
  constexpr std::size_t kShown = 20;
  if (refused.empty()) return {};
  // The verb and pronoun follow the count: one line gives "is not an item ... remove it:", several
  // give "are not items ... remove them:".
  std::vector<std::string> lines = {
      quoted(listFile) + " holds " + countOf(static_cast<long long>(refused.size()), "line") +
      " that " + (refused.size() == 1 ? "is not an item" : "are not items") +
      " (item ids are digits); mend or remove " + (refused.size() == 1 ? "it:" : "them:")};
  for (const std::string& text : refusedListLineTexts(refused, kShown)) {
    // Each refused line is indented by two spaces and converted from GBK.
    lines.push_back("  " + gbkToUtf8(text));
  }
  return lines;
}

FolderTrail::FolderTrail(const std::filesystem::path& folder) {
  std::error_code error;
  // Walks upward from the absolute path and records each folder until it reaches one that exists,
  // so m_missing ends up deepest first; an error from absolute or exists stops the walk.
  for (std::filesystem::path at = std::filesystem::absolute(folder, error);
       !error && !at.empty() && !std::filesystem::exists(at, error); at = at.parent_path()) {
    m_missing.push_back(at);
    // At the root, parent_path returns the same path, so this ends the walk when no part of the
    // path exists.
    if (at == at.parent_path()) break;
  }
}

void FolderTrail::removeEmpty() const {
  for (const std::filesystem::path& folder : m_missing) {
    std::error_code error;
    // Deepest first matters, because a parent becomes empty only once its child is gone; errors
    // are ignored.
    if (std::filesystem::is_directory(folder, error) && std::filesystem::is_empty(folder, error))
      std::filesystem::remove(folder, error);
  }
}

}  // namespace tessaly
