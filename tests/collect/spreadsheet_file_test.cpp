/*
 * Checks spreadsheetBytes and writeSpreadsheetFile by reading the written workbook back.
 * workbookStreamOf opens the OLE2 container through libgsf and extracts the Workbook stream.
 * readWorkbook walks that stream's records, joins the shared strings across their continuation
 * records and replaces each cell's string index with its UTF-8 text. expectWellFormed then checks
 * four things: the record layout, the sheet offset, that every cell uses number format 49, and
 * that the string index points at the right strings. Two more tests hand the file to xlrd and to
 * LibreOffice when they are installed, and skip otherwise.
 */
#include "collect/spreadsheet_file.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "collect_fakes.h"

namespace tessaly {
namespace {

using testing_support::gbk;

// Little-endian read: bytes 0x34 0x12 at `at` give 0x1234. The caller must keep at + 1 inside
// data.
std::uint16_t u16At(const std::string& data, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                    (static_cast<unsigned char>(data[at + 1]) << 8));
}

// Low half first, so bytes 78 56 34 12 give 0x12345678.
std::uint32_t u32At(const std::string& data, std::size_t at) {
  return u16At(data, at) | (static_cast<std::uint32_t>(u16At(data, at + 2)) << 16);
}

// Turns the workbook's UTF-16 strings into UTF-8 so they compare with gbkToUtf8 output. A high
// surrogate followed by another unit is combined: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = 0x1F600.
std::string utf8Of(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    // The byte count follows the code point's range: 1 byte below 0x80, 2 below 0x800, 3 below
    // 0x10000, and 4 otherwise.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The "Workbook" stream of an OLE2 compound file, read back through libgsf.
std::string workbookStreamOf(const std::string& file) {
  gsf_init();
  // FALSE leaves the buffer owned by `file`, which outlives `input` because input is released
  // before returning.
  GsfInput* input = gsf_input_memory_new(reinterpret_cast<const guint8*>(file.data()),
                                         static_cast<gsf_off_t>(file.size()), FALSE);
  GError* error = nullptr;
  GsfInfile* container = gsf_infile_msole_new(input, &error);
  std::string stream;
  // If the container or stream cannot be opened, the result is empty. readWorkbook then finds no
  // records, and expectWellFormed fails on the record count.
  if (container != nullptr) {
    GsfInput* workbook = gsf_infile_child_by_name(container, "Workbook");
    if (workbook != nullptr) {
      const auto size = static_cast<std::size_t>(gsf_input_size(workbook));
      stream.resize(size);
      if (size > 0) gsf_input_read(workbook, size, reinterpret_cast<guint8*>(stream.data()));
      g_object_unref(workbook);
    }
    g_object_unref(container);
  }
  if (error != nullptr) g_error_free(error);
  g_object_unref(input);
  return stream;
}

// What a reader of the workbook sees: text cells, their formats, and the
// places the string index points at.
struct Workbook {
  std::vector<std::u16string> strings;
  std::vector<std::size_t> stringOffsets;            // stream position of each string's header
  std::map<std::pair<int, int>, std::string> cells;  // (row, column) -> UTF-8
  std::vector<int> cellFormats;                      // XF index of every cell
  std::vector<std::uint16_t> xfNumberFormats;        // number format of each XF
  std::vector<std::pair<std::size_t, std::size_t>> extSst;  // (stream offset, offset in record)
  std::size_t extSstPerBucket = 0;
  std::size_t sheetOffset = 0;
  std::vector<std::size_t> bofOffsets;
  bool sawEof = false;
};

// Each record is a 2-byte type, a 2-byte length and that many data bytes. The loop stops once
// fewer than 4 bytes remain, and substr clamps a length that runs past the end.
Workbook readWorkbook(const std::string& stream) {
  Workbook book;
  struct Segment {
    std::size_t streamOffset;
    std::string data;
  };
  std::vector<Segment> sst;
  std::uint16_t previous = 0;
  for (std::size_t at = 0; at + 4 <= stream.size();) {
    const std::uint16_t type = u16At(stream, at);
    const std::uint16_t length = u16At(stream, at + 2);
    const std::string data = stream.substr(at + 4, length);
    if (type == 0x0809) book.bofOffsets.push_back(at);
    if (type == 0x00E0) book.xfNumberFormats.push_back(u16At(data, 2));
    if (type == 0x0085) book.sheetOffset = u32At(data, 0);
    // A 0x003C record joins the string table only directly after a 0x00FC record or another joined
    // 0x003C. Segments keep their data's stream position so that string offsets come out as stream
    // positions.
    if (type == 0x00FC || (type == 0x003C && (previous == 0x00FC || previous == 0x003C))) {
      sst.push_back({at + 4, data});
    }
    // Data starts with the bucket size, followed by 8-byte entries: a 4-byte stream offset, a
    // 2-byte offset in the record, and 2 bytes left unread.
    if (type == 0x00FF) {
      book.extSstPerBucket = u16At(data, 0);
      for (std::size_t k = 2; k + 8 <= data.size(); k += 8)
        book.extSst.push_back({u32At(data, k), u16At(data, k + 4)});
    }
    if (type == 0x00FD) {
      // The data holds row, column, format index and, at byte 6, the string index. The index is
      // stored as decimal text until it is resolved below.
      book.cells[{u16At(data, 0), u16At(data, 2)}] = std::to_string(u32At(data, 6));
      book.cellFormats.push_back(u16At(data, 4));
    }
    if (type == 0x000A) book.sawEof = true;
    previous = type;
    at += 4 + length;
  }
  // Walk the shared strings across their CONTINUE records.
  std::size_t segment = 0;
  // Skips the two 4-byte counts at the start of the first segment; the second of them, read below,
  // is the number of strings.
  std::size_t pos = 8;
  // Moves to the next segment once pos reaches the end of the current one. Inside a string the new
  // segment starts with a repeated flags byte, which is skipped; before a string header it is not.
  auto ensure = [&](bool continuedString) {
    if (pos >= sst[segment].data.size() && segment + 1 < sst.size()) {
      ++segment;
      pos = continuedString ? 1 : 0;  // a continued string repeats its flags byte
    }
  };
  // With no string segments, nothing is read and any cell lookup below fails.
  const std::uint32_t unique = sst.empty() ? 0 : u32At(sst[0].data, 4);
  for (std::uint32_t n = 0; n < unique; ++n) {
    ensure(false);
    // The header position is kept so the string index offsets can be checked against it.
    book.stringOffsets.push_back(sst[segment].streamOffset + pos);
    const std::uint16_t count = u16At(sst[segment].data, pos);
    // Bit 0 of the flags byte selects 2-byte characters; otherwise each byte is one character.
    const bool wide = (sst[segment].data[pos + 2] & 1) != 0;
    pos += 3;
    std::u16string text;
    while (text.size() < count) {
      ensure(true);
      if (wide) {
        text.push_back(static_cast<char16_t>(u16At(sst[segment].data, pos)));
        pos += 2;
      } else {
        text.push_back(static_cast<unsigned char>(sst[segment].data[pos]));
        pos += 1;
      }
    }
    book.strings.push_back(text);
  }
  // at() throws when a cell's index is beyond the strings read, failing the test.
  for (auto& [place, value] : book.cells) value = utf8Of(book.strings.at(std::stoul(value)));
  return book;
}

// Row 0 is the fixed header. Data row i lands on row i + 1 with name, price and address only, so
// the id is never expected in a cell.
std::map<std::pair<int, int>, std::string> expectedCells(const std::vector<ItemListRow>& rows) {
  std::map<std::pair<int, int>, std::string> cells = {
      {{0, 0}, "宝贝名称"}, {{0, 1}, "宝贝价格"}, {{0, 2}, "宝贝地址"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    cells[{r, 0}] = gbkToUtf8(rows[i].name);
    cells[{r, 1}] = gbkToUtf8(rows[i].price);
    cells[{r, 2}] = gbkToUtf8(rows[i].address);
  }
  return cells;
}

// Expects exactly two records typed 0x0809, with the sheet pointer aimed at the second one, and a
// closing 0x000A record.
void expectWellFormed(const Workbook& book, std::size_t cellCount) {
  ASSERT_EQ(book.bofOffsets.size(), 2u);
  EXPECT_EQ(book.sheetOffset, book.bofOffsets[1]);
  EXPECT_TRUE(book.sawEof);
  ASSERT_EQ(book.cellFormats.size(), cellCount);
  for (int xf : book.cellFormats) {
    ASSERT_LT(static_cast<std::size_t>(xf), book.xfNumberFormats.size());
    EXPECT_EQ(book.xfNumberFormats[static_cast<std::size_t>(xf)], 49)
        << "cells are text cells (\"@\")";
  }
  // The string index points at every bucket's first string.
  ASSERT_GT(book.extSstPerBucket, 0u);
  // With 8 strings per bucket, bucket 0 must point at string 0 and bucket 1 at string 8.
  for (std::size_t b = 0; b < book.extSst.size(); ++b) {
    EXPECT_EQ(book.extSst[b].first, book.stringOffsets.at(b * book.extSstPerBucket))
        << "bucket " << b;
  }
  // Bucket count is a ceiling division: 10 strings with 8 per bucket give (10 + 7) / 8 = 2.
  EXPECT_EQ(book.extSst.size(),
            (book.strings.size() + book.extSstPerBucket - 1) / book.extSstPerBucket);
}

// Three rows plus the header give 12 cells. "007.10" must stay text, the repeated name and the
// empty price still become string cells.
TEST(SpreadsheetFileTest, HeaderAndRowsAsTextCellsWithoutTheId) {
  const std::vector<ItemListRow> rows = {
      {gbk("儿童雨靴"), "007.10", "http://item.test/item.htm?id=1", "1"},
      {"Plain", "", "http://item.test/item.htm?id=2", "2"},
      {gbk("儿童雨靴"), "59", "http://item.test/item.htm?id=3", "3"}};
  const Workbook book = readWorkbook(workbookStreamOf(spreadsheetBytes(rows)));
  EXPECT_EQ(book.cells, expectedCells(rows));
  expectWellFormed(book, 12);
}

TEST(SpreadsheetFileTest, EmptyListGivesTheHeaderRowOnly) {
  const Workbook book = readWorkbook(workbookStreamOf(spreadsheetBytes({})));
  EXPECT_EQ(book.cells, expectedCells({}));
  expectWellFormed(book, 3);
}

// 2000 names of 30 two-byte characters each make the string table long enough to need continuation
// segments, so the segment walk in readWorkbook is exercised.
TEST(SpreadsheetFileTest, LongListSpansContinueRecords) {
  std::vector<ItemListRow> rows;
  for (int i = 0; i < 2000; ++i) {
    std::string name;
    for (int k = 0; k < 30; ++k) name += gbk("雨");
    name += std::to_string(i);
    rows.push_back({name, std::to_string(i) + ".00",
                    "http://item.test/item.htm?id=" + std::to_string(i), std::to_string(i)});
  }
  const Workbook book = readWorkbook(workbookStreamOf(spreadsheetBytes(rows)));
  EXPECT_EQ(book.cells, expectedCells(rows));
  expectWellFormed(book, 3 + 3 * rows.size());
}

// Reads the whole file as bytes; a missing file gives an empty string.
std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// xlrd is an independent reader of the format; it reports each cell's type
// (1 = text) and the number format of its cell format.
constexpr const char* kXlrdDump = R"(import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
out = open(sys.argv[2], 'w', encoding='utf-8')
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
        out.write('%d,%d,%d,%s,%s\n' % (r, c, cell.ctype, fmt, cell.value))
)";

// What the xlrd dump should print for `rows`: every cell text, type 1, format "@".
std::string expectedDump(const std::vector<ItemListRow>& rows) {
  // std::map orders cells by row and then column, the same order in which the script's nested
  // loops print them.
  std::string dump;
  for (const auto& [place, text] : expectedCells(rows)) {
    dump +=
        std::to_string(place.first) + "," + std::to_string(place.second) + ",1,@," + text + "\n";
  }
  return dump;
}

TEST(SpreadsheetFileTest, IndependentReaderSeesTheSameTextCells) {
  // The test only runs where python3 can import xlrd.
  if (std::system("/usr/bin/python3 -c 'import xlrd' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3-xlrd is not installed, so no independent reader checked the workbook";
  }
  // The directory is cleared first so files left by an earlier run are not compared.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tessaly-xls-xlrd";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "dump.py") << kXlrdDump;
  std::vector<ItemListRow> longList;
  // Prices like "01" and "0" keep their leading zero only if xlrd reads them as text.
  for (int i = 0; i < 1500; ++i) {
    longList.push_back({gbk("加厚保温杯雨靴羊毛围巾真皮钱包") + std::to_string(i),
                        "0" + std::to_string(i),
                        "http://item.test/item.htm?id=" + std::to_string(i), std::to_string(i)});
  }
  const std::vector<std::vector<ItemListRow>> lists = {
      {{gbk("儿童雨靴"), "007.10", "http://item.test/item.htm?id=1", "1"},
       {"Plain", "", "http://item.test/item.htm?id=2", "2"}},
      {},
      longList};
  for (const std::vector<ItemListRow>& rows : lists) {
    // An empty string back from writeSpreadsheetFile is taken as success.
    ASSERT_EQ(writeSpreadsheetFile(dir / "temp.xls", rows), "");
    // Each path is wrapped in single quotes for the shell.
    const std::string command = "/usr/bin/python3 '" + (dir / "dump.py").string() + "' '" +
                                (dir / "temp.xls").string() + "' '" + (dir / "cells.txt").string() +
                                "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readText(dir / "cells.txt"), expectedDump(rows)) << rows.size() << " rows";
  }
  std::filesystem::remove_all(dir);
}

TEST(SpreadsheetFileTest, LibreOfficeReadsTheSameCells) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
    GTEST_SKIP()
        << "LibreOffice (soffice) is not installed, so the workbook was not opened in Calc";
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tessaly-xls-calc";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::vector<ItemListRow> rows = {
      {gbk("儿童雨靴"), "007.10", "http://item.test/item.htm?id=1", "1"},
      {"Plain", "12", "http://item.test/item.htm?id=2", "2"}};
  ASSERT_EQ(writeSpreadsheetFile(dir / "temp.xls", rows), "");
  // HOME points into the temporary directory so soffice runs with a profile created there. The CSV
  // it writes is compared byte for byte.
  const std::string command =
      "cd '" + dir.string() + "' && HOME='" + dir.string() +
      "' soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' "
      "temp.xls >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // "007.10" surviving unchanged shows Calc read the price as text and not as a number.
  EXPECT_EQ(readText(dir / "temp.csv"),
            "宝贝名称,宝贝价格,宝贝地址\n儿童雨靴,007.10,http://item.test/item.htm?id=1\n"
            "Plain,12,http://item.test/item.htm?id=2\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tessaly
