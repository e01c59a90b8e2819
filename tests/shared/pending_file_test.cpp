/*
 * Tests the file writer. PendingFile writes to a temporary file beside the target, and commit puts
 * it in the target's place; writeWholeFile does both for one string. ExclusiveFile creates only a
 * name that does not yet exist, and removeStalePendingFiles deletes left-over temporary files.
 * Folder gives each test its own directory and makes everything writable before removing it. The
 * checks cover read-only targets being refused with their permissions kept, failures naming the
 * target and staying the first one, random temporary names that never follow links, and stale
 * removal taking only old regular files of the writer's exact naming.
 */
#include "shared/pending_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shared/path_text.h"
#include "support/case_name.h"
#include "support/process_environment.h"
#include "text/code_page.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Folder {
 public:
  Folder() {
    // The object's address keeps two Folders alive at once in one process apart, and the process
    // id keeps parallel runs apart.
    m_path = fs::temp_directory_path() / ("pending-file-" + testing_support::processIdText() + "-" +
                                          std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    // Clears anything left at that name by an earlier run that died before its destructor ran.
    fs::remove_all(m_path);
    fs::create_directories(m_path);
  }
  ~Folder() {
    // Errors are collected and dropped so the destructor never throws, even when the folder is
    // already gone.
    std::error_code ignored;
    // The folder itself gets full owner rights first, so its entries can be listed and removed.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    // Windows refuses to remove a read-only file.
    for (const auto& entry : fs::recursive_directory_iterator(m_path, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    fs::remove_all(m_path, ignored);
  }
  const fs::path& path() const { return m_path; }
  std::set<std::string> names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_path)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

 private:
  fs::path m_path;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

fs::perms permissionsOf(const fs::path& path) {
  // Masking keeps only the permission bits, so the result compares equal to the values the tests
  // set.
  return fs::status(path).permissions() & fs::perms::mask;
}

// What the file system keeps of `permissions`: all of them on POSIX; on
// Windows only whether the file is read-only.
fs::perms keptPermissions(fs::perms permissions) {
#ifdef _WIN32
  constexpr auto kReadable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  constexpr auto kWritable =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  // Any owner-write bit counts as writable: owner_read|owner_write reads back as all six read and
  // write bits, and owner_read alone reads back as the three read bits.
  return (permissions & fs::perms::owner_write) != fs::perms::none ? kReadable | kWritable
                                                                   : kReadable;
#else
  return permissions;
#endif
}

// ---- replacing a file that is there -----------------------------------------

struct ReplaceCase {
  std::string label;
  std::optional<fs::perms> existing;  // nothing: no file yet
  // Whether writeWholeFile must succeed and leave the new bytes in place.
  bool replaced;
};

class PendingFileReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(PendingFileReplaceTest, ReadOnlyFileIsKeptOtherwisePermissionsAreKept) {
  const ReplaceCase& c = GetParam();
  Folder folder;
  const fs::path target = folder.path() / "options.ini";
  if (c.existing) {
    writeFile(target, "old");
    // replace sets exactly these bits and clears the default ones the file was created with.
    fs::permissions(target, *c.existing, fs::perm_options::replace);
  }
  const Result<void> written = writeWholeFile(target, "new");
  EXPECT_EQ(written.ok(), c.replaced);
  EXPECT_EQ(readFile(target), c.replaced ? "new" : "old");
  if (!written) {
    EXPECT_EQ(written.failure().kind, FailureKind::readOnly);
    EXPECT_EQ(written.failure().where, gbkFromPath(target));
    EXPECT_TRUE(written.failure().detail.starts_with("the file is read-only: "))
        << written.failure().detail;
  }
  if (c.existing) {
    // Compared through keptPermissions, since on Windows only the read-only flag survives the
    // round trip.
    EXPECT_EQ(permissionsOf(target), keptPermissions(*c.existing));
  }
  // The single name shows that no temporary file is left beside the target, whether the write
  // succeeded or was refused.
  EXPECT_EQ(folder.names(), std::set<std::string>{"options.ini"});
}

constexpr auto kReadAll = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// The refused cases are those without owner_write, even when everyone may read; group_write
// together with owner_write still counts as writable and must be kept.
INSTANTIATE_TEST_SUITE_P(
    Targets, PendingFileReplaceTest,
    ::testing::Values(ReplaceCase{"new_file", std::nullopt, true},
                      ReplaceCase{"private_file_stays_private",
                                  fs::perms::owner_read | fs::perms::owner_write, true},
                      ReplaceCase{"group_writable_file_stays_so",
                                  kReadAll | fs::perms::owner_write | fs::perms::group_write, true},
                      ReplaceCase{"read_only_file_is_refused", kReadAll, false},
                      ReplaceCase{"owner_read_only_file_is_refused", fs::perms::owner_read, false}),
    testing_support::CaseName());

// ---- a write that fails -------------------------------------------------------

struct FailureCase {
  std::string label;
  fs::path relative;   // the target, under the test folder
  std::string failed;  // what the failure says failed
};

class PendingFileFailureTest : public ::testing::TestWithParam<FailureCase> {};

// The failure names the target and what failed; the first one stays, and
// nothing is left behind.
TEST_P(PendingFileFailureTest, FirstFailureNamesTargetAndWhatFailed) {
  const FailureCase& c = GetParam();
  Folder folder;
  // taken is a non-empty folder, so putting a file in its place must fail, and taken must survive
  // with its contents.
  fs::create_directories(folder.path() / "taken" / "inside");
  const fs::path target = folder.path() / c.relative;
  PendingFile file(target);
  const Result<void> written = file.write("bytes");
  // commit is called even after a failed write and must still fail.
  const Result<void> committed = file.commit();
  ASSERT_FALSE(committed);
  EXPECT_EQ(committed.failure().where, gbkFromPath(target));
  EXPECT_TRUE(committed.failure().detail.starts_with(c.failed + ": "))
      << committed.failure().detail;
  // When write already failed, commit must return that same first failure rather than a new one.
  if (!written) {
    EXPECT_EQ(written.failure(), committed.failure());
  }
  // Only the folder made above is present, so the writer leaves no temporary file even when it
  // fails.
  EXPECT_EQ(folder.names(), std::set<std::string>{"taken"});
  EXPECT_TRUE(fs::exists(folder.path() / "taken" / "inside"));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, PendingFileFailureTest,
    ::testing::Values(FailureCase{"missing_folder", "no/such/list.txt", "cannot create"},
                      FailureCase{"target_is_a_folder", "taken", "cannot replace the file"}),
    testing_support::CaseName());

// ---- the temporary file -------------------------------------------------------

#ifndef _WIN32
// A link planted at a name the writer might use for its temporary file
// never receives the bytes.
TEST(PendingFileTemporaryTest, LinksPlantedAtGuessableNamesAreNotFollowed) {
  Folder folder;
  const fs::path victim = folder.path() / "victim.txt";
  writeFile(victim, "untouched");
  const fs::path target = folder.path() / "list.txt";
  // 300 links take the names target.tmp<pid>-<n>, each pointing at victim, so a writer that opened
  // one of them would write into victim.
  for (int n = 1; n <= 300; ++n) {
    fs::path guess = target;
    guess += ".tmp" + std::to_string(getpid()) + "-" + std::to_string(n);
    fs::create_symlink(victim, guess);
  }
  ASSERT_TRUE(writeWholeFile(target, "list"));
  EXPECT_EQ(readFile(target), "list");
  // Victim keeping its bytes shows that no planted link was opened for writing.
  EXPECT_EQ(readFile(victim), "untouched");
}

struct PlantedCase {
  std::string label;
  bool linkToVictim;  // else a plain file
  // Whether the file a link points to exists; a dangling link must be refused as well.
  bool victimExists;
};

class ExclusiveCreateTest : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(ExclusiveCreateTest, NothingAtTheNameIsOpened) {
  const PlantedCase& c = GetParam();
  Folder folder;
  const fs::path victim = folder.path() / "victim";
  const fs::path name = folder.path() / "name";
  if (c.victimExists) writeFile(victim, "untouched");
  if (c.linkToVictim) {
    fs::create_symlink(victim, name);
  } else {
    writeFile(name, "planted");
  }
  ExclusiveFile file;
  // create must refuse any existing entry at the name, a link included, rather than open or follow
  // it.
  const Result<void> created = file.create(name);
  ASSERT_FALSE(created);
  // The detail is the system's own file-exists message converted with utf8ToGbk, so its wording
  // comes from the platform.
  EXPECT_EQ(created.failure().detail,
            utf8ToGbk(std::make_error_code(std::errc::file_exists).message()));
  EXPECT_EQ(created.failure().where, gbkFromPath(name));
  EXPECT_FALSE(file.isOpen());
  if (c.victimExists) {
    EXPECT_EQ(readFile(victim), "untouched");
  }
  // For a dangling link the victim must still not exist afterwards, showing that create did not
  // make the link's target.
  EXPECT_EQ(fs::exists(victim), c.victimExists);
  if (!c.linkToVictim) {
    EXPECT_EQ(readFile(name), "planted");
  }
}

INSTANTIATE_TEST_SUITE_P(Planted, ExclusiveCreateTest,
                         ::testing::Values(PlantedCase{"link_to_a_file", true, true},
                                           PlantedCase{"dangling_link", true, false},
                                           PlantedCase{"plain_file", false, false}),
                         testing_support::CaseName());
#endif

TEST(PendingFileTemporaryTest, TwoWritersOfOneTargetGetTheirOwnRandomNames) {
  Folder folder;
  const fs::path target = folder.path() / "picture.tbi";
  // Both writers exist at once for one target, and each write makes a temporary file of its own.
  PendingFile first(target);
  PendingFile second(target);
  ASSERT_TRUE(first.write("first"));
  ASSERT_TRUE(second.write("second"));
  const std::set<std::string> names = folder.names();
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) {
    // A temporary name is the target name plus .tessaly- and a suffix that isPendingTemporaryName
    // accepts.
    EXPECT_TRUE(name.starts_with("picture.tbi.tessaly-")) << name;
    EXPECT_TRUE(isPendingTemporaryName(name)) << name;
  }
  EXPECT_TRUE(first.commit());
  EXPECT_TRUE(second.commit());
  // second commits last, so its bytes are the ones kept, and both temporary files are gone.
  EXPECT_EQ(readFile(target), "second");
  EXPECT_EQ(folder.names(), std::set<std::string>{"picture.tbi"});
}

// ---- stale temporary files ------------------------------------------------------

enum class Kind { file, folder, link };

struct LeftOver {
  std::string name;
  Kind kind;
  bool older;  // last written before the run
  // Whether removeStalePendingFiles must delete it.
  bool removed;
};

TEST(StalePendingFilesTest, OnlyOldFilesOfTheWritersNamingAreRemoved) {
  Folder folder;
  const auto runStart = fs::file_time_type::clock::now();
  const fs::path victim = folder.path() / "victim.txt";
  writeFile(victim, "kept");
  // Only a regular file written before the run, named with a non-empty prefix, then .tessaly-,
  // then exactly 16 lower-case hex digits, is removed. A newer file stays, as do wrong case or
  // length, an empty prefix, another naming, a folder and a link.
  const std::vector<LeftOver> entries = {
      {"shop1.csv.tessaly-0123456789abcdef", Kind::file, true, true},
      {"a.tbi.tessaly-fedcba9876543210", Kind::file, true, true},
      {"shop1.csv.tessaly-00000000000000ff", Kind::file, false, false},
      // Upper-case digits are not the writer's; a name of its own, since
      // Windows takes names without regard to case.
      {"shop1.csv.tessaly-ABCDEF0123456789", Kind::file, true, false},
      {"shop1.csv.tessaly-0123456789abcde", Kind::file, true, false},
      {"shop1.csv.tessaly-0123456789abcdefa", Kind::file, true, false},
      {".tessaly-0123456789abcdef", Kind::file, true, false},
      {"shop1.csv.tmp123-1", Kind::file, true, false},
      {"shop1.csv", Kind::file, true, false},
      {"dir.tessaly-0123456789abcdef", Kind::folder, true, false},
      {"link.tessaly-0123456789abcdef", Kind::link, true, false},
  };
  // Names whose link the platform refused to make; they are skipped when checking what is left.
  std::set<std::string> linksNotMade;
  for (const LeftOver& entry : entries) {
    const fs::path path = folder.path() / entry.name;
    if (entry.kind == Kind::file) writeFile(path, "x");
    if (entry.kind == Kind::folder) fs::create_directory(path);
    if (entry.kind == Kind::link) {
      // Windows lets only privileged users make links, Wine none at all.
      std::error_code noLinks;
      fs::create_symlink(victim, path, noLinks);
      if (noLinks) linksNotMade.insert(entry.name);
    }
    if (entry.kind == Kind::file) {
      // One hour either side of runStart puts each file clearly before or after the cut-off.
      fs::last_write_time(path, entry.older ? runStart - 1h : runStart + 1h);
    }
    if (entry.kind == Kind::folder) {
      // Wine sets no folder's time; a folder made after the run started
      // must be kept all the more.
      std::error_code notSet;
      fs::last_write_time(path, entry.older ? runStart - 1h : runStart + 1h, notSet);
    }
  }
  // A matching old file one level down must survive, so the removal does not go into subfolders.
  fs::create_directory(folder.path() / "sub");
  const fs::path nested = folder.path() / "sub" / "x.tessaly-0123456789abcdef";
  writeFile(nested, "x");
  fs::last_write_time(nested, runStart - 1h);

  std::size_t expectedRemoved = 0;
  for (const LeftOver& entry : entries) expectedRemoved += entry.removed ? 1 : 0;
  // The return value counts the entries removed, which is two for this table.
  EXPECT_EQ(removeStalePendingFiles(folder.path(), runStart), expectedRemoved);
  for (const LeftOver& entry : entries) {
    if (linksNotMade.contains(entry.name)) continue;
    // symlink_status looks at the link itself, so a kept link counts as present whatever its
    // target is.
    EXPECT_EQ(fs::exists(fs::symlink_status(folder.path() / entry.name)), !entry.removed)
        << entry.name;
  }
  EXPECT_TRUE(fs::exists(nested));
  // Victim's bytes show that the link was neither followed nor was its target removed.
  EXPECT_EQ(readFile(victim), "kept");
}

TEST(StalePendingFilesTest, MissingFolderRemovesNothing) {
  Folder folder;
  // A folder that does not exist is not an error; the count is simply zero.
  EXPECT_EQ(removeStalePendingFiles(folder.path() / "missing", fs::file_time_type::clock::now()),
            0u);
}

}  // namespace
}  // namespace tessaly
