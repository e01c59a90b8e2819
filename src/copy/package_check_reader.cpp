#include "copy/package_check_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/code_page.h"

namespace tessaly {

namespace {

constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// Whether any byte of `word` is `byte`.
constexpr bool holdsByte(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kEveryByte * byte);
  return ((x - kEveryByte) & ~x & (kEveryByte << 7)) != 0;
}

// The index from `j` on of the first eight-byte word that holds a byte a
// field's run must look at one by one: a byte above 0x7F (GBK), a NUL, a
// quote or a line feed, and outside quotes a comma or a carriage return.
std::size_t skipPlainAscii(std::string_view bytes, std::size_t j, std::size_t end, bool quoted) {
  for (std::uint64_t word; j + sizeof word <= end; j += sizeof word) {
    std::memcpy(&word, bytes.data() + j, sizeof word);
    if ((word & (kEveryByte << 7)) || holdsByte(word, 0) || holdsByte(word, '"') ||
        holdsByte(word, '\n') || (!quoted && (holdsByte(word, ',') || holdsByte(word, '\r')))) {
      break;
    }
  }
  return j;
}

}  // namespace

std::string_view PackageRecord::field(std::size_t i) const {
  return i < fieldCount && i < kept.size() ? std::string_view(kept[i]) : std::string_view();
}

PackageRecordReader::PackageRecordReader(std::size_t keptFields, std::size_t longestRecord,
                                         Done done)
    : m_keptFields(keptFields), m_longestRecord(longestRecord), m_done(std::move(done)) {}

void PackageRecordReader::startAt(int line, std::uint64_t offset) {
  m_line = line;
  m_offset = offset;
}

void PackageRecordReader::feed(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (m_inRecord) {
      const std::size_t next = m_record.tooLong ? skipInLongRow(bytes, i) : takeRun(bytes, i);
      m_offset += next - i;
      i = next;
      if (i == bytes.size()) break;
    }
    step(bytes[i]);
    ++i;
    ++m_offset;
  }
}

void PackageRecordReader::finish() {
  if (!m_inRecord) return;
  m_record.truncated = true;
  end();
}

std::size_t PackageRecordReader::skipInLongRow(std::string_view bytes, std::size_t i) {
  const char* from = bytes.data() + i;
  const std::size_t left = bytes.size() - i;
  const auto found = [&](const void* at) {
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - bytes.data())
              : bytes.size();
  };
  if (m_state == State::quoted) {
    const std::size_t quote = found(std::memchr(from, '"', left));
    for (const char* at = from;
         (at = static_cast<const char*>(std::memchr(at, '\n', bytes.data() + quote - at))); ++at) {
      ++m_record.lines;
    }
    return quote;
  }
  if (m_state == State::quoteInQuoted || m_state == State::carriageReturn) return i;
  // Outside quotes: a comma may open a quoted field.
  std::size_t next = bytes.size();
  for (const char stop : {'"', ',', '\r', '\n'})
    next = std::min(next, found(std::memchr(from, stop, left)));
  return next;
}

std::size_t PackageRecordReader::takeRun(std::string_view bytes, std::size_t i) {
  const bool quoted = m_state == State::quoted;
  if ((!quoted && m_state != State::plain) || m_leadAt) return i;
  PackageRecord& r = m_record;
  // The run ends before the row's limit, so step() sees the byte that passes it.
  const std::uint64_t room = m_longestRecord - (m_offset - r.offset);
  const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), i + room));
  const auto offsetOf = [&](std::size_t j) { return m_offset + (j - i); };
  std::size_t j = i;
  // Bytes before this index are looked at one by one; after it, words of
  // plain ASCII are skipped first.
  std::size_t oneByOneUntil = i;
  while (j < end) {
    if (j >= oneByOneUntil) {
      j = skipPlainAscii(bytes, j, end, quoted);
      if (j == end) break;
      oneByOneUntil = j + sizeof(std::uint64_t);
    }
    const auto byte = static_cast<unsigned char>(bytes[j]);
    if (byte < 0x80) {
      if (byte == '"' || (!quoted && (byte == ',' || byte == '\r' || byte == '\n'))) break;
      if (byte == '\n') ++r.lines;
      if (byte == 0 && !r.nulAt) r.nulAt = offsetOf(j);
      ++j;
    } else if (byte == 0x80 || byte == 0xFF) {
      if (!r.nonGbkAt) r.nonGbkAt = offsetOf(j);
      ++j;
    } else if (j + 1 == end) {
      break;  // a lead byte whose trail is not here yet: step() waits for it
    } else if (isGbkTrail(static_cast<unsigned char>(bytes[j + 1]))) {
      j += 2;
    } else {
      // The byte after the lead is read on its own.
      if (!r.nonGbkAt) r.nonGbkAt = offsetOf(j);
      ++j;
    }
  }
  if (r.fieldCount <= m_keptFields) r.kept[r.fieldCount - 1].append(bytes.substr(i, j - i));
  return j;
}

void PackageRecordReader::begin() {
  m_inRecord = true;
  m_state = State::fieldStart;
  PackageRecord& r = m_record;
  r.fieldCount = 1;
  if (r.kept.empty() && m_keptFields > 0) r.kept.emplace_back();
  for (std::string& field : r.kept) field.clear();
  r.line = m_line;
  r.lines = 1;
  r.offset = m_offset;
  r.badQuoting = r.bareLineBreak = r.truncated = r.tooLong = false;
  r.nonGbkAt.reset();
  r.nulAt.reset();
  m_leadAt.reset();
}

void PackageRecordReader::store(char c) {
  if (m_record.tooLong || m_record.fieldCount > m_keptFields) return;
  m_record.kept[m_record.fieldCount - 1] += c;
}

void PackageRecordReader::nextField() {
  m_state = State::fieldStart;
  ++m_record.fieldCount;
  if (m_record.fieldCount <= m_keptFields && m_record.kept.size() < m_record.fieldCount) {
    m_record.kept.emplace_back();
  }
}

void PackageRecordReader::end() {
  if (m_leadAt && !m_record.nonGbkAt) m_record.nonGbkAt = m_leadAt;
  m_inRecord = false;
  m_done(m_record);
  m_line += m_record.lines;
}

void PackageRecordReader::step(char c) {
  if (!m_inRecord) begin();
  PackageRecord& r = m_record;
  if (m_state == State::carriageReturn) {
    if (c == '\n') return end();
    r.bareLineBreak = true;
    end();
    return step(c);
  }
  if (!r.tooLong && m_offset - r.offset >= m_longestRecord) r.tooLong = true;

  const auto byte = static_cast<unsigned char>(c);
  if (!r.tooLong) {
    if (m_leadAt) {
      const std::uint64_t lead = *m_leadAt;
      m_leadAt.reset();
      if (isGbkTrail(byte)) {
        // A trail byte never shapes the row; it belongs to the lead's field.
        if (m_state == State::quoted || m_state == State::plain) store(c);
        return;
      }
      if (!r.nonGbkAt) r.nonGbkAt = lead;
    }
    if (byte == 0x80 || byte == 0xFF) {
      if (!r.nonGbkAt) r.nonGbkAt = m_offset;
    } else if (byte > 0x80) {
      m_leadAt = m_offset;
    }
    if (byte == 0 && !r.nulAt) r.nulAt = m_offset;
  }

  if (m_state == State::quoted) {
    if (c == '"') {
      m_state = State::quoteInQuoted;
    } else {
      if (c == '\n') ++r.lines;
      store(c);
    }
    return;
  }
  if (m_state == State::quoteInQuoted) {
    if (c == '"') {
      store(c);
      m_state = State::quoted;
      return;
    }
    m_state = State::closed;
  }
  // Outside quotes.
  if (c == ',') return nextField();
  if (c == '\r') {
    m_state = State::carriageReturn;
    return;
  }
  if (c == '\n') {
    r.bareLineBreak = true;
    return end();
  }
  if (m_state == State::fieldStart && c == '"') {
    m_state = State::quoted;
  } else if (c == '"' || m_state == State::closed) {
    r.badQuoting = true;
  } else {
    m_state = State::plain;
    store(c);
  }
}

}  // namespace tessaly
