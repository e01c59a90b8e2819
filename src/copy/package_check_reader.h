#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// One row of a package as a strict CSV reader sees it: its fields without
// their quotes, and what is wrong with its form. Only the first fields the
// reader keeps are stored; the rest are only counted.
struct PackageRecord {
  std::vector<std::string> kept;  // reused from row to row; see field()
  std::size_t fieldCount = 0;
  int line = 0;   // the file line the row starts on
  int lines = 1;  // lines it spans (line breaks inside quotes)
  std::uint64_t offset = 0;
  bool badQuoting = false;     // a quote inside an unquoted field, or text after a closing quote
  bool bareLineBreak = false;  // ended by a CR or LF alone, which a strict reader refuses
  bool truncated = false;      // the bytes end inside it or without its line end
  bool tooLong = false;        // over the reader's limit; its fields are cut there
  std::optional<std::uint64_t> nonGbkAt;  // byte offset of the first byte that is no GBK
  std::optional<std::uint64_t> nulAt;     // byte offset of the first NUL byte

  // Field `i` (0-based) when it is one of the kept fields, else "".
  std::string_view field(std::size_t i) const;
};

// Splits bytes into package rows the way the listing tool reads them: GBK
// text, fields separated by ",", a field between quotes with its quotes
// doubled, each row ending in "\r\n" outside quotes. The bytes may come in
// pieces of any size; memory stays within the longest row it keeps plus
// the kept fields, whatever the input. A row longer than the limit is given
// with `tooLong` once it ends, and is only scanned for its end meanwhile.
//
// GBK trail bytes never take the values of '"', ',', '\r' or '\n', so the
// bytes can be read one at a time.
class PackageRecordReader {
 public:
  using Done = std::function<void(const PackageRecord&)>;

  PackageRecordReader(std::size_t keptFields, std::size_t longestRecord, Done done);

  // Where the next byte fed stands in the file: its line and byte offset.
  void startAt(int line, std::uint64_t offset);
  void feed(std::string_view bytes);
  // The bytes have ended: a row begun and not ended is given, cut short.
  void finish();

 private:
  enum class State { fieldStart, plain, quoted, quoteInQuoted, closed, carriageReturn };

  void step(char c);
  void begin();
  void store(char c);
  void nextField();
  void end();
  // The index of the next byte from `i` that can change a long row's state,
  // counting the line breaks passed.
  std::size_t skipInLongRow(std::string_view bytes, std::size_t i);
  // Inside a field: takes the bytes from `i` that neither shape the row nor
  // wait for a GBK trail, checking and storing them at once; the index of
  // the first byte left for step().
  std::size_t takeRun(std::string_view bytes, std::size_t i);

  const std::size_t m_keptFields;
  const std::size_t m_longestRecord;
  const Done m_done;
  PackageRecord m_record;
  State m_state = State::fieldStart;
  bool m_inRecord = false;
  int m_line = 1;
  std::uint64_t m_offset = 0;
  std::optional<std::uint64_t> m_leadAt;  // a GBK lead byte waiting for its trail
};

}  // namespace tessaly
