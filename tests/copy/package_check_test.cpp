/*
 * Checks the package check from the bytes up. PackageRecordReader must split rows the same way
 * however the bytes are fed, flagging bad quoting, bare line breaks, truncation, overlong rows,
 * non-GBK bytes and NULs. PackageOnDisk writes a format 5 package through packageLayout and
 * replaceMarkers into a temporary folder beside its picture folder, so each case can plant
 * pictures and description files and read back checkPackage's problem texts. Further tests fix the
 * row order in which problems of many rows are told, refuse a package that is a FIFO, and show
 * PackageRowCheck catching split and shifted rows.
 */
#include "copy/package_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "copy/item_record.h"
#include "copy/package_check_reader.h"
#include "copy/package_file.h"
#include "copy/package_layout.h"
#include "copy/package_paths.h"
#include "copy/package_row.h"
#include "copy/save_path.h"
#include "copy_test_support.h"
#include "support/case_name.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tessaly {
namespace {

using copy_testing::kJpg;
using copy_testing::TempFolder;
using copy_testing::titledRecord;

// ---- rows as a strict reader splits them -----------------------------------

struct RecordView {
  // The number of fields the reader counted, which can exceed the three it keeps.
  std::size_t fields;
  // The line the row starts on; a quoted line break inside a row pushes the next row's start past
  // it.
  int line;
  bool badQuoting, bareLineBreak, truncated, tooLong, nonGbk, nul;

  // Defaulted so that views compare member by member in EXPECT_EQ.
  friend bool operator==(const RecordView&, const RecordView&) = default;
};

// Gives failure messages a readable form of the view.
void PrintTo(const RecordView& r, std::ostream* out) {
  *out << "{fields " << r.fields << " line " << r.line << " quoting " << r.badQuoting << " bare "
       << r.bareLineBreak << " truncated " << r.truncated << " long " << r.tooLong << " gbk "
       << r.nonGbk << " nul " << r.nul << "}";
}

// The rows of `bytes` fed in pieces of `piece` bytes (all at once for 0).
std::vector<RecordView> readRows(std::string_view bytes, std::size_t piece,
                                 std::size_t longest = 1024) {
  // The reader keeps three fields and treats rows longer than `longest` bytes as too long. The
  // callback reduces the optional positions of non-GBK and NUL bytes to flags.
  std::vector<RecordView> rows;
  PackageRecordReader reader(3, longest, [&rows](const PackageRecord& r) {
    rows.push_back({r.fieldCount, r.line, r.badQuoting, r.bareLineBreak, r.truncated, r.tooLong,
                    r.nonGbkAt.has_value(), r.nulAt.has_value()});
  });
  // A piece of zero means a single feed of everything; with zero as the step, the loop would never
  // advance.
  if (piece == 0) piece = bytes.size();
  for (std::size_t at = 0; at < bytes.size(); at += piece) reader.feed(bytes.substr(at, piece));
  // finish hands over a last row that has no line end, which the reader then marks as truncated.
  reader.finish();
  return rows;
}

struct ReaderCase {
  std::string label;
  std::string bytes;
  std::vector<RecordView> rows;
};

class PackageRecordReaderTest : public ::testing::TestWithParam<ReaderCase> {};

// Feeding whole, one, two and seven bytes at a time splits quotes, CR LF pairs and double-byte
// characters across feeds, so the reader must carry its state from one feed to the next.
TEST_P(PackageRecordReaderTest, SplitsRowsAlikeInAnyPieces) {
  const ReaderCase& c = GetParam();
  for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
    EXPECT_EQ(readRows(c.bytes, piece), c.rows) << "pieces of " << piece;
  }
}

constexpr RecordView kSound{3, 1, false, false, false, false, false, false};

// Sets one flag through a pointer to member, so a case reads as the sound row plus one fault.
RecordView with(RecordView view, bool RecordView::*flag) {
  view.*flag = true;
  return view;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PackageRecordReaderTest,
    ::testing::Values(
        ReaderCase{"plain_and_quoted", "a,\"b\",c\r\n", {kSound}},
        ReaderCase{"doubled_quote_comma_and_line_break_inside_quotes",
                   "\"a\"\"\",\"x,y\r\nz\",c\r\nd,e,f\r\n",
                   {kSound, RecordView{3, 3, false, false, false, false, false, false}}},
        ReaderCase{
            "quote_inside_plain_field", "a\"b,c,d\r\n", {with(kSound, &RecordView::badQuoting)}},
        ReaderCase{
            "text_after_closing_quote", "\"a\"b,c,d\r\n", {with(kSound, &RecordView::badQuoting)}},
        ReaderCase{"line_feed_alone_ends_the_row",
                   "a,b\nc,d,e\r\n",
                   {RecordView{2, 1, false, true, false, false, false, false},
                    RecordView{3, 2, false, false, false, false, false, false}}},
        ReaderCase{"carriage_return_alone_ends_the_row",
                   "a,b\rc,d,e\r\n",
                   {RecordView{2, 1, false, true, false, false, false, false},
                    RecordView{3, 2, false, false, false, false, false, false}}},
        ReaderCase{"ends_inside_quotes", "a,b,\"c\r\n", {with(kSound, &RecordView::truncated)}},
        ReaderCase{"ends_without_line_end", "a,b,c", {with(kSound, &RecordView::truncated)}},
        ReaderCase{"gbk_pair_whose_trail_is_a_letter", "\xB0\x40,b,c\r\n", {kSound}},
        ReaderCase{
            "lead_byte_before_a_comma", "a\xB0,b,c\r\n", {with(kSound, &RecordView::nonGbk)}},
        ReaderCase{"byte_0x80", "\x80,b,c\r\n", {with(kSound, &RecordView::nonGbk)}},
        ReaderCase{"nul_byte", std::string("a\0,b,c\r\n", 8), {with(kSound, &RecordView::nul)}},
        ReaderCase{"more_fields_than_kept_are_counted",
                   "a,b,c,d,e\r\n",
                   {RecordView{5, 1, false, false, false, false, false, false}}}),
    testing_support::CaseName());

// The kept fields of every row of `bytes` fed in pieces of `piece` bytes.
std::vector<std::vector<std::string>> keptFields(std::string_view bytes, std::size_t piece) {
  // Copies only as many kept fields as the row had, because kept may hold more slots than a short
  // row fills.
  std::vector<std::vector<std::string>> rows;
  PackageRecordReader reader(3, 1024, [&rows](const PackageRecord& r) {
    rows.emplace_back(r.kept.begin(), r.kept.begin() + static_cast<std::ptrdiff_t>(
                                                           std::min(r.kept.size(), r.fieldCount)));
  });
  for (std::size_t at = 0; at < bytes.size(); at += piece) reader.feed(bytes.substr(at, piece));
  reader.finish();
  return rows;
}

// Plain ASCII is passed over a word at a time: a byte that matters, at any
// place of a long field, quoted or not, reads as when the bytes come one by
// one (which never fills a word).
TEST(PackageRecordReaderWordTest, ByteThatMattersIsSeenAtEveryPlaceOfALongField) {
  for (const char special : {'"', ',', '\r', '\n', '\0', '\xB0', '\x80', '\xFF'}) {
    for (const bool quoted : {false, true}) {
      for (std::size_t at = 0; at < 24; ++at) {
        std::string field(24, 'x');
        field[at] = special;
        // A second row follows, so a byte that ends the first row early, or leaves it open, also
        // shows in how the next row is read.
        const std::string bytes = (quoted ? "\"" + field + "\"" : field) + ",b,c\r\nd,e,f\r\n";
        const std::string where = "byte " + std::to_string(static_cast<unsigned char>(special)) +
                                  (quoted ? " quoted" : " plain") + " at " + std::to_string(at);
        EXPECT_EQ(readRows(bytes, 0), readRows(bytes, 1)) << where;
        // Comparing the kept text as well catches a word-at-a-time pass that sets the right flags
        // but copies the wrong bytes.
        EXPECT_EQ(keptFields(bytes, bytes.size()), keptFields(bytes, 1)) << where;
      }
    }
  }
}

TEST(PackageRecordReaderLongRowTest, LongRowIsCutAndTheNextRowReadWithItsLine) {
  // Past the limit only the row's end is looked for: the quoted line break
  // and the comma before a quoted field must still be seen.
  const std::string longRow =
      std::string(100, 'x') + ",\"" + std::string(100, 'y') + "\r\n\",\"\",z\r\n";
  const std::vector<RecordView> rows = readRows(longRow + "a,b,c\r\n", 3, 50);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].tooLong);
  // The quote that opens the field after the first comma must not be taken for a quote inside a
  // plain field.
  EXPECT_FALSE(rows[0].badQuoting);
  EXPECT_EQ(rows[1], (RecordView{3, 3, false, false, false, false, false, false}));
}

// ---- packages on disk ---------------------------------------------------------

// A format 5 package with one row whose picture column and description the
// case sets, its picture folder beside it.
class PackageOnDisk {
 public:
  // Creates the picture folder up front so cases can write into it at once.
  explicit PackageOnDisk(const std::string& name) : m_temp(name) {
    std::filesystem::create_directories(folder());
  }
  std::filesystem::path file() const { return m_temp.path() / "shop1.csv"; }
  // packageFolder derives the picture folder from the package file's path.
  std::filesystem::path folder() const { return packageFolder(file()); }
  const std::filesystem::path& temp() const { return m_temp.path(); }

  void write(const std::string& picture, const std::string& desc = "") const {
    writeRows({{picture, desc}});
  }

  // One row for each picture column and description.
  void writeRows(const std::vector<std::pair<std::string, std::string>>& rows) const {
    // The header and each row come from the format 5 layout, and every row is the same titled
    // record with only its picture column and description changed.
    std::ofstream out(file(), std::ios::binary);
    out << packageLayout(PackageFormat::assistant5).header;
    for (const auto& [picture, desc] : rows) {
      ItemRecord record = titledRecord("t", "1");
      record.picture = picture;
      record.desc = desc;
      out << replaceMarkers(packageLayout(PackageFormat::assistant5).row(record, "").text);
    }
  }

  // Returns the problem texts in the order checkPackage reports them.
  std::vector<std::string> problems() const {
    std::vector<std::string> found;
    checkPackage(file(), [&found](const PackageProblem& problem) {
      found.push_back(packageProblemText(problem));
    });
    return found;
  }

 private:
  TempFolder m_temp;
};

// Creates or overwrites the file with exactly these bytes.
void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

struct DiskCase {
  std::string label;
  // Prepares the pictures and gives the picture column and the description.
  std::function<std::pair<std::string, std::string>(const PackageOnDisk&)> make;
  std::string problem;  // the start of the one problem expected; "" for none
};

class PackageOnDiskTest : public ::testing::TestWithParam<DiskCase> {};

// Each case expects no problem or exactly one, matched only by the start of its text.
TEST_P(PackageOnDiskTest, NamesOnlyRegularFilesInsideThePictureFolder) {
  const DiskCase& c = GetParam();
  PackageOnDisk package("package-check");
  const auto [picture, desc] = c.make(package);
  package.write(picture, desc);
  const std::vector<std::string> problems = package.problems();
  if (c.problem.empty()) {
    EXPECT_TRUE(problems.empty()) << problems.front();
  } else {
    // The message shows a problem's text, since the count alone would not say which problem
    // appeared.
    ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems.back());
    EXPECT_TRUE(problems[0].starts_with(c.problem)) << problems[0];
  }
}

// Writes the picture as name.tbi in the picture folder and returns a picture column naming it,
// with no description.
std::pair<std::string, std::string> pictureNamed(const PackageOnDisk& p, const std::string& name,
                                                 const std::string& bytes) {
  writeBytes(p.folder() / (name + ".tbi"), bytes);
  return {name + ":1:0:|;", ""};
}

// Writes kJpg at the given path and returns no picture column, only a description image whose
// address points at that file, with quotes doubled as in a cleaned description.
std::pair<std::string, std::string> described(const std::filesystem::path& file) {
  writeBytes(file, kJpg);
  return {"", "<img src=\"\"" + localFileAddress(file) + "\"\">"};
}

// The first case is sound; each of the others breaks one thing about the picture or the
// description.
std::vector<DiskCase> diskCases() {
  std::vector<DiskCase> cases = {
      DiskCase{"sound", [](const PackageOnDisk& p) { return pictureNamed(p, "a1", kJpg); }, ""},
      DiskCase{"web_page_as_picture",
               [](const PackageOnDisk& p) {
                 return pictureNamed(p, "a1", "<!DOCTYPE html><html></html>");
               },
               "picture file is not a known picture type"},
      DiskCase{"empty_picture", [](const PackageOnDisk& p) { return pictureNamed(p, "a1", ""); },
               "picture file is empty"},
      DiskCase{"missing_picture",
               [](const PackageOnDisk&) {
                 return std::pair<std::string, std::string>{"a1:1:0:|;", ""};
               },
               "picture missing"},
      DiskCase{"absolute_picture_name",
               [](const PackageOnDisk& p) {
                 // The file outside exists, so the only fault left is where the name leads.
                 writeBytes(p.temp() / "outside.tbi", kJpg);
                 // Rooted but without a drive, whose colon would end the
                 // name in the picture column.
                 const std::filesystem::path outside = p.temp() / "outside";
                 return std::pair<std::string, std::string>{
                     gbkFromPath(outside.root_directory() / outside.relative_path()) + ":1:0:|;",
                     ""};
               },
               "picture name leads out of the picture folder"},
      DiskCase{"dot_dot_picture_name",
               [](const PackageOnDisk& p) {
                 // The same outside file, reached this time through "..".
                 writeBytes(p.temp() / "outside.tbi", kJpg);
                 return std::pair<std::string, std::string>{"../outside:1:0:|;", ""};
               },
               "picture name leads out of the picture folder"},
      DiskCase{"description_picture_inside",
               [](const PackageOnDisk& p) {
                 // A picture in a subfolder of the picture folder is accepted.
                 std::filesystem::create_directories(p.folder() / "t");
                 return described(p.folder() / "t" / "d.jpg");
               },
               ""},
      DiskCase{"description_names_a_file_outside",
               [](const PackageOnDisk& p) { return described(p.temp() / "d.jpg"); },
               "the description names a local file outside the picture folder"},
      DiskCase{"description_address_with_dot_dot_that_stays_inside",
               [](const PackageOnDisk& p) {
                 // The address goes out of t and back in, so it resolves inside and is accepted;
                 // the next case climbs out of the picture folder itself.
                 std::filesystem::create_directories(p.folder() / "t");
                 writeBytes(p.folder() / "t" / "d.jpg", kJpg);
                 return std::pair<std::string, std::string>{
                     "", "<img src=\"\"" + localFileAddress(p.folder()) + "/t/../t/d.jpg\"\">"};
               },
               ""},
      DiskCase{"description_address_with_dot_dot_that_leads_out",
               [](const PackageOnDisk& p) {
                 writeBytes(p.temp() / "d.jpg", kJpg);
                 return std::pair<std::string, std::string>{
                     "", "<img src=\"\"" + localFileAddress(p.folder()) + "/../d.jpg\"\">"};
               },
               "the description names a local file outside the picture folder"},
      DiskCase{"description_names_a_folder_inside",
               [](const PackageOnDisk& p) {
                 // A folder gets the same text as a missing file.
                 std::filesystem::create_directories(p.folder() / "t");
                 return std::pair<std::string, std::string>{
                     "", "<img src=\"\"" + localFileAddress(p.folder() / "t") + "\"\">"};
               },
               "the description names a local file that does not exist"},
      DiskCase{"description_names_a_missing_file",
               [](const PackageOnDisk& p) {
                 return std::pair<std::string, std::string>{
                     "", "<img src=\"\"" + localFileAddress(p.folder() / "none.jpg") + "\"\">"};
               },
               "the description names a local file that does not exist"}};
#ifndef _WIN32
  // Opening a FIFO for reading with no writer would block, so the check must report it instead of
  // opening it.
  cases.push_back(DiskCase{"picture_is_a_fifo",
                           [](const PackageOnDisk& p) {
                             ::mkfifo((p.folder() / "a1.tbi").c_str(), 0600);
                             return std::pair<std::string, std::string>{"a1:1:0:|;", ""};
                           },
                           "picture is not a regular file"});
  cases.push_back(DiskCase{"picture_links_to_dev_zero",
                           [](const PackageOnDisk& p) {
                             // The link's target exists but is not a regular file, so the picture
                             // is reported.
                             std::filesystem::create_symlink("/dev/zero", p.folder() / "a1.tbi");
                             return std::pair<std::string, std::string>{"a1:1:0:|;", ""};
                           },
                           "picture is not a regular file"});
  cases.push_back(
      DiskCase{"description_names_a_link_inside",
               [](const PackageOnDisk& p) {
                 // The link points at a regular file inside the folder, yet the description still
                 // reports it as not existing.
                 writeBytes(p.folder() / "d.jpg", kJpg);
                 std::filesystem::create_symlink(p.folder() / "d.jpg", p.folder() / "link.jpg");
                 return std::pair<std::string, std::string>{
                     "", "<img src=\"\"" + localFileAddress(p.folder() / "link.jpg") + "\"\">"};
               },
               "the description names a local file that does not exist"});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, PackageOnDiskTest, ::testing::ValuesIn(diskCases()),
                         testing_support::CaseName());

// What is wrong with the files of row `row` of the many-rows package, in
// the order a check tells it.
std::vector<std::string> plantedIn(int row) {
  // Among 700 rows no two of 83, 89 and 97 share a row, so each row has at most one picture
  // problem. 194 is twice 97, so rows 194, 388 and 582 carry both a picture problem and a
  // description problem, told in that order.
  std::vector<std::string> problems;
  if (row % 97 == 0) problems.emplace_back("picture file is not a known picture type");
  if (row % 89 == 0) problems.emplace_back("picture file is empty");
  if (row % 83 == 0) problems.emplace_back("picture missing");
  if (row % 101 == 0 || row % 194 == 0)
    problems.emplace_back("the description names a local file that does not exist");
  return problems;
}

TEST(PackageCheckTest, ProblemsOfManyRowsAreToldInRowOrder) {
  // More rows than have their files looked at together, which two threads
  // share: each problem is told with its row, the rows in order.
  constexpr int kRows = 700;
  PackageOnDisk package("package-order");
  std::vector<std::pair<std::string, std::string>> rows;
  std::vector<std::pair<int, std::string>> expected;
  for (int row = 1; row <= kRows; ++row) {
    const std::string name = "p" + std::to_string(row);
    const std::vector<std::string> planted = plantedIn(row);
    const auto has = [&](std::string_view problem) {
      return std::find(planted.begin(), planted.end(), problem) != planted.end();
    };
    // A missing picture writes no file, an empty one writes no bytes, an unknown type writes HTML
    // text, and every other row gets kJpg.
    if (!has("picture missing")) {
      const std::string bytes = has("picture file is empty")                      ? ""
                                : has("picture file is not a known picture type") ? "<html>"
                                                                                  : kJpg;
      writeBytes(package.folder() / (name + ".tbi"), bytes);
    }
    const std::filesystem::path local = package.folder() / (name + ".jpg");
    // The description's local file is written unless the row plants it as missing.
    if (!has("the description names a local file that does not exist")) writeBytes(local, kJpg);
    rows.emplace_back(name + ":1:0:|;", "<img src=\"\"" + localFileAddress(local) + "\"\">");
    // Expected problems go in row order and, within a row, in plantedIn's order.
    for (const std::string& problem : planted) expected.emplace_back(row, problem);
  }
  // A row with both kinds, its picture told before its description.
  ASSERT_EQ(plantedIn(194).size(), 2u);
  package.writeRows(rows);

  std::vector<std::pair<int, std::string>> told;
  // Each text is cut at its first colon to match plantedIn's wording; the row number comes from
  // the problem itself.
  const PackageCheck check = checkPackage(package.file(), [&told](const PackageProblem& problem) {
    const std::string text = packageProblemText(problem);
    told.emplace_back(problem.row, text.substr(0, text.find(':')));
  });
  EXPECT_EQ(check.rows, kRows);
  // Every row names one picture, missing ones included, so pictures counts all 700.
  EXPECT_EQ(check.pictures, kRows);
  EXPECT_EQ(check.problems, expected.size());
  EXPECT_EQ(told, expected);
}

#ifndef _WIN32
// The check must not wait on opening a FIFO; it reports one notRegularFile problem and leaves
// format false.
TEST(PackageCheckTest, PackageThatIsAFifoIsAProblemNotAWait) {
  TempFolder temp("package-fifo");
  const std::filesystem::path fifo = temp.path() / "shop1.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<PackageProblem> problems;
  const PackageCheck check =
      checkPackage(fifo, [&problems](const PackageProblem& p) { problems.push_back(p); });
  EXPECT_FALSE(check.format);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].kind, PackageProblemKind::notRegularFile);
}
#endif

TEST(PackageCheckRowTest, RowThatSplitsOrShiftsBreaksThePackage) {
  // The folder given is the system temp folder; the number passed to check is the row a problem
  // reports.
  const PackageRowCheck rowCheck(PackageFormat::assistant5, std::filesystem::temp_directory_path());
  ItemRecord record = titledRecord("t", "1");
  const std::string sound =
      replaceMarkers(packageLayout(PackageFormat::assistant5).row(record, "").text);
  // A row produced by the layout passes without problems.
  EXPECT_TRUE(rowCheck.check(sound, 3).empty());

  // Two whole rows of the right width where one was meant.
  const std::vector<PackageProblem> split = rowCheck.check(sound + sound, 3);
  // Each half reads back as a whole row of the right width, yet only one row was expected, so the
  // check reports splitRow at the given row 3, a kind that breaks the package.
  ASSERT_EQ(split.size(), 1u);
  EXPECT_EQ(split[0].kind, PackageProblemKind::splitRow);
  EXPECT_EQ(split[0].row, 3);
  EXPECT_TRUE(breaksPackage(split[0].kind));

  // A comma in a plain column, as a writer that let it through would leave it.
  record.cid = "31415";
  std::string comma = replaceMarkers(packageLayout(PackageFormat::assistant5).row(record, "").text);
  // Turning "31415" into "1,2" puts a bare comma in a plain column, so the row gains a column: 45
  // against the header's 44.
  comma.replace(comma.find("31415"), 5, "1,2");
  const std::vector<PackageProblem> shifted = rowCheck.check(comma, 1);
  ASSERT_EQ(shifted.size(), 1u);
  EXPECT_EQ(packageProblemText(shifted[0]), "wrong column count: 45 columns, the header has 44");
}

}  // namespace
}  // namespace tessaly
