/*
 * End-to-end tests of the check command. Each parameterised case first runs copy against the
 * sandbox server, writing a good package "good.csv" with its picture folder "good". It then spoils
 * one thing in the package or its pictures and expects check to give a set exit code and to print
 * a set message on standard output. The helpers find a picture at a given depth, find where the
 * data rows begin, and choose items whose pictures the sandbox serves whole, so that the first
 * copy succeeds. Further tests cover format 4, a sparse 1 GB package and a FIFO given as the
 * package.
 */
#include <gtest/gtest.h>

#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "cli/exit_codes.h"
#include "copy/package_layout.h"
#include "e2e/cli_fixture.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// The first file found under `folder` that is `depth` levels down.
fs::path firstFileAt(const fs::path& folder, int depth) {
  // Walks the whole tree. Depth 0 is a file directly in folder and depth 1 is one folder down.
  // Returns an empty path when there is no such file.
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->is_regular_file() && it.depth() == depth) return it->path();
  }
  return {};
}

// Where the rows begin: after the three header lines of format 5.
std::size_t firstRowAt(const std::string& package) {
  std::size_t at = 0;
  for (int line = 0; line < 3; ++line) at = package.find("\r\n", at) + 2;
  return at;
}

// Whether every main and property picture of the item is served whole (the
// sandbox serves some empty or not at all, which the check reports).
bool soundPictures(const Catalogue& catalogue, const CatalogueItem& item) {
  // Gathers the item's main picture URLs and each property picture URL. It returns false as soon
  // as one of them ends with the path of a catalogue picture marked empty or missing. Description
  // pictures are not examined.
  std::vector<std::string> urls = item.itemImages;
  for (const CataloguePropImage& image : item.propImages) urls.push_back(image.url);
  for (const std::string& url : urls) {
    for (const CataloguePicture& picture : catalogue.pictures) {
      const bool broken = picture.kind == CataloguePicture::Kind::empty ||
                          picture.kind == CataloguePicture::Kind::missing;
      if (broken && url.ends_with(picture.path)) return false;
    }
  }
  return true;
}

// spoil gets the package file and its picture folder. exitCode and says are the expected exit code
// of check and a substring of its standard output.
struct CheckCase {
  std::string label;
  // Spoils the good package (file, picture folder); nothing for the good one.
  std::function<void(const fs::path&, const fs::path&)> spoil;
  int exitCode;
  std::string says;
};

class CliCheckTest : public CliFixture, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CliCheckTest, ReportsEachProblemWithItsLine) {
  const CheckCase& c = GetParam();
  std::vector<std::string> args = {"copy"};
  // Keeps the first two sound items of shop 2. args starts with "copy", so a size of 3 means two
  // ids, which matches "2 rows" in the good case.
  for (const CatalogueItem* item : s_server->catalogue().itemsOfShop(2)) {
    if (args.size() < 3 && soundPictures(s_server->catalogue(), *item))
      args.push_back(item->numIid);
  }
  ASSERT_EQ(args.size(), 3u);
  const fs::path package = m_folder / "good.csv";
  // --desc-pictures also saves description pictures, one folder down, which
  // missing_description_picture removes.
  args.insert(args.end(), {"-o", package.string(), "--desc-pictures", "--home", s_home.string()});
  ASSERT_EQ(cli(args), kExitSucceeded) << m_err.str();
  // The picture folder is the package name without ".csv".
  c.spoil(package, m_folder / "good");

  EXPECT_EQ(cli({"check", package.string()}), c.exitCode) << m_out.str() << m_err.str();
  EXPECT_NE(m_out.str().find(c.says), std::string::npos) << m_out.str();
}

std::vector<CheckCase> checkCases() {
  std::vector<CheckCase> cases = {
      CheckCase{"good", [](const fs::path&, const fs::path&) {}, kExitSucceeded,
                "format 5, 2 rows"},
      CheckCase{
          "missing_picture",
          [](const fs::path&, const fs::path& pictures) { fs::remove(firstFileAt(pictures, 0)); },
          kExitSomeFailed, "picture missing: "},
      CheckCase{"empty_picture",
                [](const fs::path&, const fs::path& pictures) {
                  // Truncates the picture to zero bytes so the file still exists.
                  fs::resize_file(firstFileAt(pictures, 0), 0);
                },
                kExitSomeFailed, "picture file is empty"},
      CheckCase{"text_in_place_of_a_picture",
                [](const fs::path&, const fs::path& pictures) {
                  writeFile(firstFileAt(pictures, 0), "<html>not found</html>");
                },
                kExitSomeFailed, "not a known picture type"},
      CheckCase{
          "missing_description_picture",
          [](const fs::path&, const fs::path& pictures) { fs::remove(firstFileAt(pictures, 1)); },
          kExitSomeFailed, "local file that does not exist"},
      CheckCase{"truncated_row",
                [](const fs::path& package, const fs::path&) {
                  const std::string text = readFile(package);
                  const std::size_t row = firstRowAt(text);
                  // Cut inside the first row's title, a quoted field.
                  writeFile(package, text.substr(0, row + 4));
                },
                kExitSomeFailed, "line 4: the row is cut short"},
      CheckCase{"wrong_column_count",
                [](const fs::path& package, const fs::path&) {
                  std::string text = readFile(package);
                  const std::size_t rowEnd = text.find("\r\n", firstRowAt(text));
                  // rfind from the end of the first row finds that row's last comma. Removing it
                  // merges the last two fields, so the row has 43 columns against the header's 44.
                  text.erase(text.rfind(',', rowEnd), 1);  // two last fields become one
                  writeFile(package, text);
                },
                kExitSomeFailed, "line 4: wrong column count: 43 columns, the header has 44"},
      CheckCase{"quote_inside_plain_field",
                [](const fs::path& package, const fs::path&) {
                  std::string text = readFile(package);
                  const std::size_t rowEnd = text.find("\r\n", firstRowAt(text));
                  // Appends x"y to the first row's last field, just before its CRLF, putting a
                  // quote inside a field that the case treats as unquoted.
                  text.insert(rowEnd, "x\"y");
                  writeFile(package, text);
                },
                kExitSomeFailed, "broken quoting"},
      CheckCase{"byte_that_is_no_gbk",
                [](const fs::path& package, const fs::path&) {
                  std::string text = readFile(package);
                  // Puts the byte one place into the first row, inside its first field.
                  text.insert(firstRowAt(text) + 1, "\x80");
                  writeFile(package, text);
                },
                kExitSomeFailed, "not GBK"},
      CheckCase{"absolute_picture_name",
                [](const fs::path& package, const fs::path& pictures) {
                  // A picture beside the package, outside its folder.
                  const fs::path picture = firstFileAt(pictures, 0);
                  const fs::path outside = package.parent_path() / "outside";
                  // The copy sits beside the package as "outside.tbi"; += appends the extension
                  // without adding a separator.
                  fs::copy_file(picture, fs::path(outside) += ".tbi");
                  std::string text = readFile(package);
                  // The stem is searched for in the package text, and its first occurrence is
                  // replaced.
                  const std::string name = picture.stem().string();
                  // Rooted but without a drive, whose colon would end the
                  // name in the picture column.
                  const fs::path rooted = outside.root_directory() / outside.relative_path();
                  text.replace(text.find(name), name.size(), rooted.string());
                  writeFile(package, text);
                },
                kExitSomeFailed, "picture name leads out of the picture folder"},
      CheckCase{"foreign_header",
                [](const fs::path& package, const fs::path&) {
                  // Replaces the whole package with a header that matches neither layout.
                  writeFile(package, "name,price\r\nx,1\r\n");
                },
                kExitSomeFailed, "neither the format 4 nor the format 5"}};
#ifndef _WIN32
  // These cases use mkfifo and a symlink to /dev/zero. Both leave a picture path that exists but
  // is no regular file: reading a FIFO with no writer blocks, and /dev/zero never ends.
  const std::vector<CheckCase> posixOnly = {
      CheckCase{"picture_that_is_a_fifo",
                [](const fs::path&, const fs::path& pictures) {
                  const fs::path picture = firstFileAt(pictures, 0);
                  fs::remove(picture);
                  ::mkfifo(picture.c_str(), 0600);
                },
                kExitSomeFailed, "picture is not a regular file"},
      CheckCase{"picture_that_leads_to_dev_zero",
                [](const fs::path&, const fs::path& pictures) {
                  const fs::path picture = firstFileAt(pictures, 0);
                  fs::remove(picture);
                  fs::create_symlink("/dev/zero", picture);
                },
                kExitSomeFailed, "picture is not a regular file"}};
  // Appended after the common cases, so they run only off Windows.
  cases.insert(cases.end(), posixOnly.begin(), posixOnly.end());
#endif
  return cases;
}

// ValuesIn calls checkCases once, when the suite is instantiated.
INSTANTIATE_TEST_SUITE_P(Packages, CliCheckTest, ::testing::ValuesIn(checkCases()),
                         testing_support::CaseName());

// Format 4 keeps its pictures and description in other columns.
TEST_F(CliFixture, CheckReadsFormatFourColumns) {
  const CatalogueItem* sound = nullptr;
  for (const CatalogueItem* item : s_server->catalogue().itemsOfShop(3)) {
    // Takes the first item of shop 3 whose pictures are all sound.
    if (!sound && soundPictures(s_server->catalogue(), *item)) sound = item;
  }
  ASSERT_TRUE(sound);
  const fs::path package = m_folder / "four.csv";
  ASSERT_EQ(cli({"copy", sound->numIid, "-o", package.string(), "--format", "4", "--desc-pictures",
                 "--home", s_home.string()}),
            kExitSucceeded);
  EXPECT_EQ(cli({"check", package.string()}), kExitSucceeded) << m_out.str();
  EXPECT_NE(m_out.str().find("format 4, 1 row, "), std::string::npos) << m_out.str();

  fs::remove(firstFileAt(m_folder / "four", 0));
  fs::remove(firstFileAt(m_folder / "four", 1));
  EXPECT_EQ(cli({"check", package.string()}), kExitSomeFailed);
  EXPECT_NE(m_out.str().find("line 2: picture missing"), std::string::npos) << m_out.str();
  EXPECT_NE(m_out.str().find("line 2: the description names a local file"), std::string::npos);
}

#ifndef _WIN32
// A package of 1 GB, nearly all of it one hole: read in pieces, held to
// one row's limit, and reported, in bounded time (its peak memory is
// measured by hand, see the report of the bounded check).
TEST_F(CliFixture, CheckOfAOneGigabyteSparsePackageReportsItsRow) {
  const fs::path package = m_folder / "sparse.csv";
  writeFile(package, packageLayout(PackageFormat::assistant5).header + "\"a\",");
  // Extends the file with zero bytes to 1073741824 bytes, which file systems that keep holes store
  // as one hole.
  fs::resize_file(package, std::uintmax_t{1} << 30);
  EXPECT_EQ(cli({"check", package.string()}), kExitSomeFailed);
  // The single row is reported twice, as too long and as cut short, and is still counted as 1 row.
  EXPECT_NE(m_out.str().find("line 4: the row is too long"), std::string::npos) << m_out.str();
  EXPECT_NE(m_out.str().find("line 4: the row is cut short"), std::string::npos);
  EXPECT_NE(m_out.str().find("format 5, 1 row,"), std::string::npos);
}

TEST_F(CliFixture, CheckOfAFifoSaysItIsNoFileWithoutWaiting) {
  const fs::path fifo = m_folder / "pipe.csv";
  // Opening this for reading would block until a writer appears. The check must find the file type
  // first.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(cli({"check", fifo.string()}), kExitSomeFailed);
  EXPECT_NE(m_out.str().find("not a regular file"), std::string::npos) << m_out.str();
}
#endif

}  // namespace
}  // namespace tessaly
