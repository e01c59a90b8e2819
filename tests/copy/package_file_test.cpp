/*
 * Checks how a PackageBody gathers marked rows in a gathering file beside the package, and how
 * writePackage turns them into a finished package. The finished package is the chosen format's
 * header followed by the rows, with every "|*|" marker made into a quote. A body takes appends,
 * may be written several times, and is then discarded. The tests cover replaceMarkers alone, the
 * header-then-rows text, empty bodies, replacing a longer file, and failed writes that name a path
 * and leave the folder unchanged. They also check that rows appended from several threads arrive
 * whole. The helpers filesIn and filesBesideOpenBody list a folder's names so each test can
 * compare what is left behind.
 */
#include "copy/package_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "copy/package_layout.h"
#include "copy_test_support.h"
#include "shared/path_text.h"
#include "support/case_name.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

using copy_testing::readFile;
using copy_testing::TempFolder;

// Returns bare file names, not full paths, sorted so that comparing them with a literal vector
// does not depend on directory iteration order.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The folder's names while a body gathers there, leaving out one temporary
// name: the gathering file's, where the system keeps that name until the
// file is closed (see createScratchFile).
std::vector<std::filesystem::path> filesBesideOpenBody(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> names = filesIn(folder);
  // Only the first pending temporary name is removed. On systems where the open gathering file has
  // no name, nothing matches and the list comes back unchanged.
  const auto gathering = std::find_if(names.begin(), names.end(), [](const auto& name) {
    return isPendingTemporaryName(name.string());
  });
  if (gathering != names.end()) names.erase(gathering);
  return names;
}

// label names the test instance through CaseName. text is given to replaceMarkers, and expected is
// its exact output.
struct MarkerCase {
  std::string label;
  std::string text;  // GBK
  std::string expected;
};

class ReplaceMarkersTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(ReplaceMarkersTest, TurnsMarkersIntoQuotes) {
  EXPECT_EQ(replaceMarkers(GetParam().text), GetParam().expected);
}

// Markers are read as GBK characters, not single bytes. In the last case, the leading "|*|"
// becomes a quote and 東 stays whole. Its trail byte cannot begin a marker, so the "*" after it is
// plain text, and only the final "|*|" closes the quote.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReplaceMarkersTest,
    ::testing::Values(MarkerCase{"field", "|*|a|*|,b\r\n", "\"a\",b\r\n"},
                      MarkerCase{"empty_field", "|*||*|", "\"\""},
                      MarkerCase{"no_marker", "a|b*c", "a|b*c"},
                      // 東 is 96 7C: its trail byte and "*|" are no marker.
                      MarkerCase{"trail_byte_not_a_marker", "\x96\x7C*|x", "\x96\x7C*|x"},
                      MarkerCase{"trail_byte_before_marker", "|*|\x96\x7C*|*|", "\"\x96\x7C*\""}),
    testing_support::CaseName());

TEST(PackageFileTest, HeaderThenRowsWithQuotes) {
  TempFolder folder("tessaly-package");
  // The body's path is the package's own path, so the gathering file lives in the same folder as
  // the package it feeds.
  PackageBody body(folder.path() / "shop1.csv");
  ASSERT_TRUE(body.append("|*|a|*|,1\r\n"));
  ASSERT_TRUE(body.append("|*|\xB1\xA6|*|,2\r\n"));  // 宝
  EXPECT_EQ(body.rowCount(), 2);
  const auto path = folder.path() / "shop1.csv";
  // The same body is written once per format to the same path. Each write must replace the file
  // and leave the gathered rows in place for the next write.
  for (PackageFormat format : kPackageFormats) {
    ASSERT_TRUE(writePackage(body, format, path));
    EXPECT_EQ(readFile(path), packageLayout(format).header + "\"a\",1\r\n\"\xB1\xA6\",2\r\n");
  }
  // While the body is open, the only name beside the gathering file is the package. After discard,
  // the package stays and the gathering file is gone.
  EXPECT_EQ(filesBesideOpenBody(folder.path()), std::vector<std::filesystem::path>{"shop1.csv"});
  body.discard();
  EXPECT_EQ(filesIn(folder.path()), std::vector<std::filesystem::path>{"shop1.csv"});
}

// The rows are gathered beside the package, never in the system's
// temporary folder, and a failure names the path that failed.
TEST(PackageBodyTest, GatheredBesidePackageAndFailureNamesThatPath) {
  TempFolder folder("tessaly-package");
  PackageBody body(folder.path() / "shop1.csv");
  ASSERT_TRUE(body.append("row\r\n"));
  // Before discard, nothing but the gathering file may be written in the folder. On non-Windows
  // systems, even that file must have no name.
  EXPECT_TRUE(filesBesideOpenBody(folder.path()).empty()) << "nothing else is written there";
#ifndef _WIN32
  EXPECT_TRUE(filesIn(folder.path()).empty()) << "the gathering file has no name while open";
#endif
  body.discard();
  EXPECT_TRUE(filesIn(folder.path()).empty()) << "no gathering file is left";

  // The body is built for a folder that does not exist. Building it succeeds; the failure shows on
  // the first append, which returns false.
  const std::filesystem::path missing = folder.path() / "no" / "such" / "shop1.csv";
  PackageBody nowhere(missing);
  EXPECT_FALSE(nowhere.append("row\r\n"));
  const Result<void> state = nowhere.state();
  ASSERT_FALSE(state);
  // where holds the path as GBK text. Turned back into a path, it must be the gathering file's
  // path in the missing folder, not the package's path.
  const std::filesystem::path failed = pathFromGbk(state.failure().where);
  EXPECT_EQ(failed.parent_path(), missing.parent_path());
  EXPECT_TRUE(isPendingTemporaryName(failed.filename().string()));
  EXPECT_FALSE(state.failure().detail.empty());
}

TEST(PackageFileTest, NoRowsGivesHeaderOnly) {
  TempFolder folder("tessaly-package");
  PackageBody body(folder.path() / "shop1.csv");
  const auto path = folder.path() / "empty.csv";
  for (PackageFormat format : kPackageFormats) {
    ASSERT_TRUE(writePackage(body, format, path));
    EXPECT_EQ(readFile(path), packageLayout(format).header);
  }
}

// Starting from a 100000-byte file, the result must be exactly header plus "1\r\n", so the write
// must truncate the old file rather than overwrite its start.
TEST(PackageFileTest, ReplacesLongerFileCompletely) {
  TempFolder folder("tessaly-package");
  const auto path = folder.path() / "shop1.csv";
  {
    std::ofstream old(path, std::ios::binary);
    old << std::string(100000, 'x');
  }
  PackageBody body(folder.path() / "shop1.csv");
  ASSERT_TRUE(body.append("1\r\n"));
  ASSERT_TRUE(writePackage(body, PackageFormat::assistant5, path));
  EXPECT_EQ(readFile(path), packageLayout(PackageFormat::assistant5).header + "1\r\n");
}

// A write that cannot happen leaves nothing behind and says where and why.
struct FailureCase {
  std::string label;
  std::filesystem::path relative;  // under the test folder; "" = empty path
};

class PackageWriteFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PackageWriteFailureTest, ReportsPathAndReason) {
  TempFolder folder("tessaly-package");
  // taken.csv is made a folder with content, so writing to it fails. The last check proves the
  // failed write did not remove or replace that folder.
  std::filesystem::create_directories(folder.path() / "taken.csv" / "inside");
  // This snapshot is compared after discard, so neither the failed write nor the body may leave a
  // file behind.
  const auto before = filesIn(folder.path());
  const std::filesystem::path path =
      GetParam().relative.empty() ? std::filesystem::path() : folder.path() / GetParam().relative;
  PackageBody body(folder.path() / "shop1.csv");
  ASSERT_TRUE(body.append("row\r\n"));

  const Result<void> written = writePackage(body, PackageFormat::assistant4, path);

  ASSERT_FALSE(written);
  // The reported path is the requested one even when it is empty, so where equals gbkFromPath of
  // an empty path.
  EXPECT_EQ(written.failure().where, gbkFromPath(path));
  EXPECT_FALSE(written.failure().detail.empty());
  body.discard();
  EXPECT_EQ(filesIn(folder.path()), before);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "taken.csv" / "inside"));
}

INSTANTIATE_TEST_SUITE_P(Paths, PackageWriteFailureTest,
                         ::testing::Values(FailureCase{"missing_folder", "no/such/shop1.csv"},
                                           FailureCase{"path_is_a_folder", "taken.csv"},
                                           FailureCase{"empty_path", ""}),
                         testing_support::CaseName());

TEST(PackageFileTest, RowsFromManyThreadsStayWhole) {
  TempFolder folder("tessaly-package");
  PackageBody body(folder.path() / "shop1.csv");
  constexpr int kThreads = 5;
  constexpr int kRows = 300;
  {
    // The jthreads join when this block ends, so every append is finished before rowCount and
    // writePackage run.
    std::vector<std::jthread> workers;
    for (int t = 0; t < kThreads; ++t) {
      workers.emplace_back([&body, t] {
        for (int i = 0; i < kRows; ++i) {
          const std::string id = std::to_string(t) + "-" + std::to_string(i);
          EXPECT_TRUE(body.append("|*|" + id + std::string(200, 'x') + "|*|," + id + "\r\n"));
        }
      });
    }
  }
  EXPECT_EQ(body.rowCount(), kThreads * kRows);
  // Row i of thread t as the package holds it, without its line end.
  const auto writtenRow = [](int t, int i) {
    const std::string id = std::to_string(t) + "-" + std::to_string(i);
    return "\"" + id + std::string(200, 'x') + "\"," + id;
  };
  // Each row is counted with its "\r\n". For example, thread 0 row 0 is a quote, "0-0", 200 x, a
  // quote, a comma and "0-0": 209 bytes, or 211 with the line end.
  std::size_t rowBytes = 0;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kRows; ++i) rowBytes += writtenRow(t, i).size() + 2;
  }
  const auto path = folder.path() / "many.csv";
  ASSERT_TRUE(writePackage(body, PackageFormat::assistant5, path));

  const std::string text = readFile(path);
  const std::string header = packageLayout(PackageFormat::assistant5).header;
  ASSERT_TRUE(text.starts_with(header));
  // A total size equal to header plus all rows means no bytes were lost or added by rows that
  // interleaved.
  EXPECT_EQ(text.size(), header.size() + rowBytes);
  // Thread order is not fixed, so the rows are collected in a set. A duplicated row would shrink
  // the set and fail the size check below.
  std::set<std::string> rows;
  std::size_t start = header.size();
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    rows.insert(text.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kThreads * kRows));
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kRows; ++i) EXPECT_TRUE(rows.contains(writtenRow(t, i))) << t << "-" << i;
  }
}

}  // namespace
}  // namespace tessaly
