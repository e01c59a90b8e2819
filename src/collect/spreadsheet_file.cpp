#include "collect/spreadsheet_file.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>

#include "collect/compound_file.h"
#include "shared/path_text.h"
#include "shared/pending_file.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

// Record types of the workbook stream.
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kWindow1 = 0x003D;
constexpr std::uint16_t kFont = 0x0031;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kStyle = 0x0293;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kExtSst = 0x00FF;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kWindow2 = 0x023E;
constexpr std::uint16_t kLabelSst = 0x00FD;

constexpr std::size_t kMaxRecordData = 8224;
constexpr std::size_t kRegularStreamMinimum = 4096;
constexpr std::size_t kMaxCellChars = 32767;
// Fifteen style formats and the default cell format come first; the text
// cell format ("@", built-in number format 49) follows them.
constexpr std::uint16_t kTextCellXf = 16;
constexpr std::uint16_t kTextNumberFormat = 49;

class Bytes {
 public:
  void u8(unsigned value) { m_data.push_back(static_cast<char>(value & 0xFF)); }
  void u16(unsigned value) {
    u8(value);
    u8(value >> 8);
  }
  void u32(std::uint32_t value) {
    u16(value & 0xFFFF);
    u16(value >> 16);
  }
  void text(std::string_view ascii) { m_data.append(ascii); }
  void patch32(std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      m_data[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  void patch16(std::size_t at, unsigned value) {
    m_data[at] = static_cast<char>(value & 0xFF);
    m_data[at + 1] = static_cast<char>((value >> 8) & 0xFF);
  }
  std::size_t size() const { return m_data.size(); }
  const std::string& data() const { return m_data; }

 private:
  std::string m_data;
};

// Appends records to a stream, keeping each record's length right.
class RecordWriter {
 public:
  explicit RecordWriter(Bytes& out) : m_out(out) {}
  void begin(std::uint16_t type) {
    m_out.u16(type);
    m_lengthAt = m_out.size();
    m_out.u16(0);
  }
  void end() { m_out.patch16(m_lengthAt, static_cast<unsigned>(m_out.size() - m_lengthAt - 2)); }
  // Bytes of data in the record begun last.
  std::size_t dataSize() const { return m_out.size() - m_lengthAt - 2; }
  // Stream position of the record begun last (its header).
  std::size_t recordStart() const { return m_lengthAt - 2; }
  Bytes& out() { return m_out; }

 private:
  Bytes& m_out;
  std::size_t m_lengthAt = 0;
};

std::u16string utf16Of(const std::string& gbk) {
  const std::string utf8 = gbkToUtf8(gbk);
  std::u16string result;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    length = std::min(length, utf8.size() - i);
    char32_t code = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
    for (std::size_t k = 1; k < length; ++k)
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    i += length;
    if (code >= 0x10000) {
      code -= 0x10000;
      result.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      result.push_back(static_cast<char16_t>(code));
    }
  }
  if (result.size() > kMaxCellChars) result.resize(kMaxCellChars);
  return result;
}

void writeBof(RecordWriter& records, unsigned substreamType) {
  records.begin(kBof);
  Bytes& out = records.out();
  out.u16(0x0600);  // BIFF8
  out.u16(substreamType);
  out.u16(0x0DBB);  // build
  out.u16(0x07CC);  // year
  out.u32(0);
  out.u32(6);  // lowest version that can read the file: BIFF8
  records.end();
}

void writeEmptyRecord(RecordWriter& records, std::uint16_t type) {
  records.begin(type);
  records.end();
}

void writeFormats(RecordWriter& records) {
  Bytes& out = records.out();
  // Five fonts: index 4 is never used by the format, so the table must hold it.
  for (int i = 0; i < 5; ++i) {
    records.begin(kFont);
    out.u16(200);     // 10 points
    out.u16(0);       // no italic, strike-out
    out.u16(0x7FFF);  // automatic colour
    out.u16(400);     // normal weight
    out.u16(0);       // no super- or subscript
    out.u8(0);        // no underline
    out.u8(0);        // family
    out.u8(0);        // character set
    out.u8(0);
    out.u8(5);  // name length
    out.u8(0);  // one byte per character
    out.text("Arial");
    records.end();
  }
  auto writeXf = [&](bool style, std::uint16_t numberFormat) {
    records.begin(kXf);
    out.u16(0);  // font
    out.u16(numberFormat);
    out.u16(style ? 0xFFF5 : 0x0001);  // locked; style formats have no parent
    out.u8(0x20);                      // bottom aligned
    out.u8(0);
    out.u8(0);
    // Attributes a style defines, or a cell format sets apart from its style.
    out.u8(style ? 0xF4 : (numberFormat != 0 ? 0x04 : 0x00));
    out.u32(0);  // no borders
    out.u32(0);
    out.u16(0x20C0);  // automatic pattern colours
    records.end();
  };
  for (int i = 0; i < 15; ++i) writeXf(true, 0);
  writeXf(false, 0);
  writeXf(false, kTextNumberFormat);
  records.begin(kStyle);
  out.u16(0x8000);  // built-in style of format 0
  out.u8(0);        // "Normal"
  out.u8(0xFF);
  records.end();
}

// Writes the shared strings with their CONTINUE records and the index of
// every eighth (or more) string that readers use to seek into them.
void writeStrings(RecordWriter& records, const std::vector<std::u16string>& strings,
                  std::uint32_t references) {
  Bytes& out = records.out();
  const std::size_t perBucket = std::max<std::size_t>(8, (strings.size() + 127) / 128);
  struct BucketStart {
    std::size_t streamOffset;
    std::size_t recordOffset;
  };
  std::vector<BucketStart> buckets;

  records.begin(kSst);
  out.u32(references);
  out.u32(static_cast<std::uint32_t>(strings.size()));
  for (std::size_t n = 0; n < strings.size(); ++n) {
    const std::u16string& s = strings[n];
    // The string header and its first character stay in one record.
    if (records.dataSize() + 5 > kMaxRecordData) {
      records.end();
      records.begin(kContinue);
    }
    if (n % perBucket == 0) buckets.push_back({out.size(), out.size() - records.recordStart()});
    out.u16(static_cast<unsigned>(s.size()));
    out.u8(1);  // two bytes per character
    std::size_t written = 0;
    while (written < s.size()) {
      std::size_t room = (kMaxRecordData - records.dataSize()) / 2;
      if (room == 0) {
        records.end();
        records.begin(kContinue);
        out.u8(1);  // a continued string repeats its character width
        room = (kMaxRecordData - 1) / 2;
      }
      const std::size_t count = std::min(room, s.size() - written);
      for (std::size_t k = 0; k < count; ++k) out.u16(s[written + k]);
      written += count;
    }
  }
  records.end();

  records.begin(kExtSst);
  out.u16(static_cast<unsigned>(perBucket));
  for (const BucketStart& bucket : buckets) {
    out.u32(static_cast<std::uint32_t>(bucket.streamOffset));
    out.u16(static_cast<unsigned>(bucket.recordOffset));
    out.u16(0);
  }
  records.end();
}

struct Cell {
  std::uint16_t row;
  std::uint16_t column;
  std::uint32_t string;
};

std::string workbookStream(const std::vector<ItemListRow>& rows) {
  static const std::string header[3] = {utf8ToGbk("宝贝名称"), utf8ToGbk("宝贝价格"),
                                        utf8ToGbk("宝贝地址")};
  const std::size_t rowCount = std::min(rows.size(), kSpreadsheetMaxRows - 1);

  std::vector<std::u16string> strings;
  std::map<std::u16string, std::uint32_t> stringIndex;
  std::vector<Cell> cells;
  auto addCell = [&](std::size_t row, std::uint16_t column, const std::string& gbk) {
    std::u16string text = utf16Of(gbk);
    auto [it, added] = stringIndex.emplace(text, static_cast<std::uint32_t>(strings.size()));
    if (added) strings.push_back(std::move(text));
    cells.push_back({static_cast<std::uint16_t>(row), column, it->second});
  };
  for (std::uint16_t column = 0; column < 3; ++column) addCell(0, column, header[column]);
  for (std::size_t i = 0; i < rowCount; ++i) {
    addCell(i + 1, 0, rows[i].name);
    addCell(i + 1, 1, rows[i].price);
    addCell(i + 1, 2, rows[i].address);
  }

  Bytes out;
  RecordWriter records(out);
  writeBof(records, 0x0005);
  records.begin(kCodePage);
  out.u16(1200);  // UTF-16
  records.end();
  records.begin(kWindow1);
  for (unsigned value : {0x0168u, 0x001Eu, 0x3A5Cu, 0x23BEu, 0x0038u, 0u, 0u, 1u, 0x0258u})
    out.u16(value);
  records.end();
  writeFormats(records);
  records.begin(kBoundSheet);
  const std::size_t sheetOffsetAt = out.size();
  out.u32(0);  // patched below
  out.u8(0);   // visible
  out.u8(0);   // worksheet
  out.u8(6);
  out.u8(0);
  out.text("Sheet1");
  records.end();
  writeStrings(records, strings, static_cast<std::uint32_t>(cells.size()));
  writeEmptyRecord(records, kEof);

  out.patch32(sheetOffsetAt, static_cast<std::uint32_t>(out.size()));
  writeBof(records, 0x0010);
  records.begin(kDimensions);
  out.u32(0);
  out.u32(static_cast<std::uint32_t>(rowCount + 1));
  out.u16(0);
  out.u16(3);
  out.u16(0);
  records.end();
  records.begin(kWindow2);
  for (unsigned value : {0x06B6u, 0u, 0u, 0x0040u, 0u, 0u, 0u, 0u, 0u}) out.u16(value);
  records.end();
  for (const Cell& cell : cells) {
    records.begin(kLabelSst);
    out.u16(cell.row);
    out.u16(cell.column);
    out.u16(kTextCellXf);
    out.u32(cell.string);
    records.end();
  }
  writeEmptyRecord(records, kEof);
  // Streams under 4096 bytes would go into the container's mini stream;
  // padding after the last EOF keeps the workbook a regular stream, which
  // every reader of the format handles.
  std::string stream = out.data();
  if (stream.size() < kRegularStreamMinimum) stream.resize(kRegularStreamMinimum, '\0');
  return stream;
}

}  // namespace

std::string spreadsheetBytes(const std::vector<ItemListRow>& rows) {
  return compoundFile("Workbook", workbookStream(rows));
}

std::string writeSpreadsheetFile(const std::filesystem::path& path,
                                 const std::vector<ItemListRow>& rows) {
  static const std::string failed = utf8ToGbk("表格文件写入失败：");
  const Result<void> written = writeWholeFile(path, spreadsheetBytes(rows));
  if (written) return {};
  return failed + gbkFromPath(path) + " (" + written.failure().detail + ")";
}

}  // namespace tessaly
