/*
 * Keeps an initialisation file as its list of lines and answers each read or write by scanning
 * those lines afresh. sectionRange finds the body of the first matching section, keyIndex finds
 * the first matching key in it, and keyOf splits a line at its first "=". A write changes or
 * inserts one line and leaves every other line as it was, and save writes the joined text.
 * writeProfileString does a whole load, write and save for a single key.
 */
#include "settings/ini_file.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>

#include "shared/pending_file.h"
#include "text/ascii_text.h"

namespace tessaly {
namespace {

bool isLeadByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Bytes 0x81 to 0xFE begin a two-byte GBK character.
  return byte >= 0x81 && byte <= 0xFE;
}

// Names match without regard to ASCII case; the two bytes of a GBK character
// are compared as they are, since a trail byte may look like a letter.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // A lead byte in the last place has no trail byte, so it is compared as a single character.
    if (isLeadByte(a[i]) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (lowerAscii(a[i]) != lowerAscii(b[i])) {
      return false;
    }
  }
  return true;
}

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlankChar(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlankChar(text.back())) text.remove_suffix(1);
  return text;
}

// The name of a section line ("[name]"), or nothing for any other line.
std::optional<std::string_view> sectionOf(std::string_view line) {
  line = trimBlanks(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  size_t end = 1;
  while (end < line.size() && line[end] != ']')
    end += (isLeadByte(line[end]) && end + 1 < line.size()) ? 2 : 1;
  return trimBlanks(line.substr(1, std::min(end, line.size()) - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

KeyLine keyOf(std::string_view line) {
  const size_t equals = line.find('=');
  // A line without "=" is all key and has an empty value.
  if (equals == std::string_view::npos) return {trimBlanks(line), {}};
  std::string_view value = trimBlanks(line.substr(equals + 1));
  // A value loses its quotes only when it has at least two characters and starts and ends with the
  // same quote: "'a b'" gives "a b", while a lone quote stays.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return {trimBlanks(line.substr(0, equals)), value};
}

}  // namespace

IniFile IniFile::load(const std::filesystem::path& file) {
  // A folder in the file's place reads as an empty file, like a missing one.
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return fromText(text);
}

IniFile IniFile::fromText(std::string_view text) {
  IniFile ini;
  size_t start = 0;
  // One CR before each LF is dropped. A final LF adds no empty last line, and an empty text gives
  // no lines at all.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ini.m_lines.emplace_back(line);
    start = end + 1;
  }
  return ini;
}

namespace {

// Index range [first, last) of the body of the first section of this name,
// or nothing.
std::optional<std::pair<size_t, size_t>> sectionRange(const std::vector<std::string>& lines,
                                                      std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto name = sectionOf(lines[i]);
    if (!name || !sameName(*name, section)) continue;
    size_t last = i + 1;
    while (last < lines.size() && !sectionOf(lines[last])) ++last;
    return std::make_pair(i + 1, last);
  }
  return std::nullopt;
}

std::optional<size_t> keyIndex(const std::vector<std::string>& lines, std::string_view section,
                               std::string_view key) {
  const auto range = sectionRange(lines, section);
  if (!range) return std::nullopt;
  for (size_t i = range->first; i < range->second; ++i) {
    // Blank lines are skipped so that an empty key never matches them.
    if (trimBlanks(lines[i]).empty()) continue;
    if (sameName(keyOf(lines[i]).key, trimBlanks(key))) return i;
  }
  return std::nullopt;
}

}  // namespace

std::string IniFile::read(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const {
  if (const auto index = keyIndex(m_lines, section, key))
    return std::string(keyOf(m_lines[*index]).value);
  while (!defaultValue.empty() && defaultValue.back() == ' ') defaultValue.remove_suffix(1);
  return std::string(defaultValue);
}

bool IniFile::contains(std::string_view section, std::string_view key) const {
  return keyIndex(m_lines, section, key).has_value();
}

void IniFile::write(std::string_view section, std::string_view key, std::string_view value) {
  // The key is stored trimmed, and the value is stored exactly as given.
  std::string line = std::string(trimBlanks(key)) + "=" + std::string(value);
  if (const auto index = keyIndex(m_lines, section, key)) {
    m_lines[*index] = std::move(line);
    return;
  }
  if (const auto range = sectionRange(m_lines, section)) {
    size_t at = range->second;
    while (at > range->first && trimBlanks(m_lines[at - 1]).empty()) --at;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    return;
  }
  m_lines.push_back("[" + std::string(trimBlanks(section)) + "]");
  m_lines.push_back(std::move(line));
}

std::string IniFile::text() const {
  std::string out;
  // Every line gets "\r\n", so a file that ended without a line break gains one.
  for (const std::string& line : m_lines) out += line + "\r\n";
  return out;
}

bool IniFile::save(const std::filesystem::path& file) const {
  return writeWholeFile(file, text()).ok();
}

bool writeProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value) {
  // A file that is there but cannot be read is not replaced by a new one.
  std::error_code error;
  // A missing file loads as empty and is created by save.
  if (std::filesystem::exists(file, error) && !std::ifstream(file, std::ios::binary)) return false;
  IniFile ini = IniFile::load(file);
  ini.write(section, key, value);
  return ini.save(file);
}

}  // namespace tessaly
