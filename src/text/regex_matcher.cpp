#include "text/regex_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "text/code_page.h"

namespace tessaly {
namespace regex_detail {

struct Engine {
  std::string pattern;  // as given, GBK
  pcre2_code* code = nullptr;
  std::uint32_t groups = 0;
  bool global = true;

  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine() { pcre2_code_free(code); }
};

// Matches of one run: GBK byte offsets into `text`, (groups + 1) start/end
// pairs per match; kUnset for a group that took no part.
struct MatchList {
  static constexpr std::uint32_t kUnset = 0xFFFFFFFF;
  std::string text;
  std::uint32_t groups = 0;
  std::vector<std::uint32_t> offsets;

  std::size_t count() const { return offsets.size() / (2 * (groups + 1)); }
};

// A point where UTF-8 and GBK offsets stop running in step: just after a
// character whose two forms differ in length.
struct Mark {
  std::uint32_t utf8;
  std::uint32_t gbk;
};

// Per-matcher working space, reused from run to run.
struct Scratch {
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* jitStack = nullptr;
  pcre2_match_data* data = nullptr;
  std::uint32_t dataPairs = 0;
  std::string subject;
  std::vector<Mark> marks;
  std::vector<std::uint32_t> offsets;

  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
    pcre2_jit_stack_free(jitStack);
  }
};

}  // namespace regex_detail

namespace {

using regex_detail::Engine;
using regex_detail::Mark;
using regex_detail::MatchList;
using regex_detail::Scratch;

// ---------------------------------------------------------------------------
// GBK -> UTF-8 for the subject, table driven: pages are converted on every
// run and iconv's per-character cost would dominate the matching. The table
// is filled once from gbkToUtf8, so both give the same characters.

struct Utf8Form {
  std::uint8_t length = 0;
  std::array<char, 3> bytes{};
};

class GbkTable {
 public:
  GbkTable() {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      m_single[byte - 0x80] = formOf(gbkToUtf8(std::string(1, static_cast<char>(byte))));
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead) fillLead(lead);
  }

  // The UTF-8 form of the GBK character at `p` and how many bytes it takes.
  const Utf8Form& at(const unsigned char* p, const unsigned char* end, std::size_t& gbkLength) const {
    if (p[0] >= 0x81 && p[0] <= 0xFE && end - p >= 2 && isTrail(p[1])) {
      gbkLength = 2;
      return m_double[pairIndex(p[0], p[1])];
    }
    gbkLength = 1;
    return m_single[p[0] - 0x80];
  }

 private:
  static bool isTrail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
  static std::size_t pairIndex(int lead, int trail) {
    return static_cast<std::size_t>(lead - 0x81) * 0xBF + static_cast<std::size_t>(trail - 0x40);
  }

  static std::size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
  }

  static Utf8Form formOf(std::string_view utf8) {
    Utf8Form form;
    if (utf8.empty() || utf8.size() > form.bytes.size()) utf8 = "?";
    form.length = static_cast<std::uint8_t>(utf8.size());
    std::copy(utf8.begin(), utf8.end(), form.bytes.begin());
    return form;
  }

  // One conversion per lead byte; every well-formed pair gives exactly one
  // character (unmapped pairs give "?"), checked before the batch is trusted.
  void fillLead(int lead) {
    std::string batch;
    std::vector<int> trails;
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (!isTrail(static_cast<unsigned char>(trail))) continue;
      batch.push_back(static_cast<char>(lead));
      batch.push_back(static_cast<char>(trail));
      trails.push_back(trail);
    }
    const std::string utf8 = gbkToUtf8(batch);
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < utf8.size();) {
      const std::size_t n = std::min(utf8Length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
      chars.emplace_back(utf8.data() + i, n);
      i += n;
    }
    for (std::size_t k = 0; k < trails.size(); ++k) {
      if (chars.size() == trails.size()) {
        m_double[pairIndex(lead, trails[k])] = formOf(chars[k]);
      } else {
        const std::string pair{static_cast<char>(lead), static_cast<char>(trails[k])};
        m_double[pairIndex(lead, trails[k])] = formOf(gbkToUtf8(pair));
      }
    }
  }

  std::array<Utf8Form, 0x80> m_single{};
  std::array<Utf8Form, 0x7E * 0xBF> m_double{};
};

const GbkTable& gbkTable() {
  static const GbkTable table;
  return table;
}

// Converts `gbk` into `utf8`, noting in `marks` every place where the two
// offsets stop running in step.
void toUtf8(std::string_view gbk, std::string& utf8, std::vector<Mark>& marks) {
  const GbkTable& table = gbkTable();
  utf8.resize(gbk.size() * 3 / 2 + 8);
  marks.clear();
  auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
  const auto* begin = p;
  const auto* end = p + gbk.size();
  std::size_t out = 0;
  while (p < end) {
    // Most of a page is ASCII: copy it eight bytes at a time.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ULL) break;
      if (out + 8 > utf8.size()) utf8.resize(utf8.size() * 2);
      std::memcpy(utf8.data() + out, p, 8);
      p += 8;
      out += 8;
    }
    if (p == end) break;
    if (out + 3 > utf8.size()) utf8.resize(utf8.size() * 2 + 8);
    if (*p < 0x80) {
      utf8[out++] = static_cast<char>(*p++);
      continue;
    }
    std::size_t length = 0;
    const Utf8Form& form = table.at(p, end, length);
    std::memcpy(utf8.data() + out, form.bytes.data(), form.length);
    p += length;
    out += form.length;
    if (form.length != length) {
      marks.push_back({static_cast<std::uint32_t>(out), static_cast<std::uint32_t>(p - begin)});
    }
  }
  utf8.resize(out);
}

std::uint32_t gbkOffset(const std::vector<Mark>& marks, std::uint32_t utf8) {
  auto after = std::upper_bound(marks.begin(), marks.end(), utf8,
                                [](std::uint32_t value, const Mark& mark) { return value < mark.utf8; });
  if (after == marks.begin()) return utf8;
  const Mark& mark = *(after - 1);
  return mark.gbk + (utf8 - mark.utf8);
}

// ---------------------------------------------------------------------------
// Pattern dialect: ECMAScript escapes rewritten into what PCRE2 reads the
// same way. \s is widened to ECMAScript's white space; \v is the vertical
// tab; an escaped letter with no meaning in ECMAScript stands for the letter
// (PCRE2 would give \A, \h, \Q, \K ... meanings of its own).

constexpr std::string_view kSpaceSet =
    "\\t\\n\\x0b\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff";
// Every code point outside kSpaceSet; the last range ends at U+10FFFF,
// written as a literal character because \u takes only four digits.
constexpr std::string_view kNonSpaceSet =
    "\\x00-\\x08\\x0e-\\x1f\\x21-\\x9f\\u00a1-\\u167f\\u1681-\\u1fff\\u200b-\\u2027"
    "\\u202a-\\u202e\\u2030-\\u205e\\u2060-\\u2fff\\u3001-\\ufefe\\uff00-\xF4\x8F\xBF\xBF";

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string translatePattern(std::string_view source) {
  constexpr std::string_view kKeptEscapes = "bBdDwWtnfrxu";
  std::string out;
  out.reserve(source.size() + 16);
  bool inClass = false;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (c == '[') {
      if (inClass) {
        out += "\\[";  // PCRE2 would read "[:" as a POSIX class
        continue;
      }
      inClass = true;
      out += c;
      if (i + 1 < source.size() && source[i + 1] == '^') out += source[++i];
      continue;
    }
    if (c == ']') inClass = false;
    if (c != '\\' || i + 1 == source.size()) {
      out += c;
      continue;
    }
    const char e = source[++i];
    if (e == 's') {
      out += inClass ? std::string(kSpaceSet) : "[" + std::string(kSpaceSet) + "]";
    } else if (e == 'S') {
      out += inClass ? std::string(kNonSpaceSet) : "[^" + std::string(kSpaceSet) + "]";
    } else if (e == 'v') {
      out += "\\x0b";
    } else if (e == 'c') {
      const bool control = i + 1 < source.size() && isAsciiLetter(source[i + 1]);
      out += control ? "\\c" : "\\\\c";
    } else if (e == 'B' && inClass) {
      out += 'B';
    } else if (isAsciiLetter(e) && kKeptEscapes.find(e) == std::string_view::npos) {
      out += e;
    } else {
      out += '\\';
      out += e;
    }
  }
  return out;
}

bool isLimitError(int rc) {
  return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
         rc == PCRE2_ERROR_JIT_STACKLIMIT;
}

std::size_t utf8CharLength(const std::string& text, std::size_t at) {
  std::size_t n = 1;
  while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------

RegexMatcher::RegexMatcher() = default;
RegexMatcher::~RegexMatcher() = default;

RegexMatcher::RegexMatcher(const RegexMatcher& other)
    : m_engine(other.m_engine),
      m_matches(other.m_matches),
      m_count(other.m_count),
      m_limitHit(other.m_limitHit),
      m_matchLimit(other.m_matchLimit),
      m_errorText(other.m_errorText) {}

RegexMatcher& RegexMatcher::operator=(const RegexMatcher& other) {
  if (this != &other) {
    m_engine = other.m_engine;
    m_matches = other.m_matches;
    m_count = other.m_count;
    m_limitHit = other.m_limitHit;
    m_matchLimit = other.m_matchLimit;
    m_errorText = other.m_errorText;
  }
  return *this;
}

RegexMatcher::RegexMatcher(RegexMatcher&& other) noexcept = default;
RegexMatcher& RegexMatcher::operator=(RegexMatcher&& other) noexcept = default;

bool RegexMatcher::create(std::string_view pattern, bool ignoreCase, bool multiline, bool global) {
  m_matches.reset();
  m_engine.reset();
  m_count = 0;
  m_limitHit = false;
  m_errorText.clear();

  const std::string translated = translatePattern(gbkToUtf8(pattern));
  std::uint32_t options = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF;
  if (ignoreCase) options |= PCRE2_CASELESS;
  options |= multiline ? PCRE2_MULTILINE | PCRE2_ALT_CIRCUMFLEX : PCRE2_DOLLAR_ENDONLY;

  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(), options,
                                   &error, &errorOffset, context);
  pcre2_compile_context_free(context);
  if (code == nullptr) {
    std::array<PCRE2_UCHAR, 256> message{};
    pcre2_get_error_message(error, message.data(), message.size());
    m_errorText = reinterpret_cast<const char*>(message.data());
    return false;
  }
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter when JIT is missing

  auto engine = std::make_shared<Engine>();
  engine->pattern = std::string(pattern);
  engine->code = code;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &engine->groups);
  engine->global = global;
  m_engine = std::move(engine);
  return true;
}

std::string RegexMatcher::getPattern() const { return m_engine ? m_engine->pattern : std::string(); }

void RegexMatcher::runOver(std::string_view text) {
  m_limitHit = false;
  if (!m_scratch) {
    m_scratch = std::make_unique<Scratch>();
    m_scratch->context = pcre2_match_context_create(nullptr);
    m_scratch->jitStack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
    if (m_scratch->jitStack != nullptr) {
      pcre2_jit_stack_assign(m_scratch->context, nullptr, m_scratch->jitStack);
    }
  }
  Scratch& s = *m_scratch;
  s.offsets.clear();
  if (!m_engine || text.size() >= MatchList::kUnset) return;
  const Engine& engine = *m_engine;

  const std::uint32_t pairs = engine.groups + 1;
  if (s.data == nullptr || s.dataPairs != pairs) {
    pcre2_match_data_free(s.data);
    s.data = pcre2_match_data_create(pairs, nullptr);
    s.dataPairs = pairs;
  }
  pcre2_set_match_limit(s.context, m_matchLimit);

  toUtf8(text, s.subject, s.marks);
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(s.subject.data());
  const std::size_t length = s.subject.size();
  const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(s.data);

  std::size_t from = 0;
  while (from <= length) {
    const int rc = pcre2_match(engine.code, subject, length, from, PCRE2_NO_UTF_CHECK, s.data, s.context);
    if (rc < 0) {
      m_limitHit = isLimitError(rc);
      break;
    }
    for (std::uint32_t k = 0; k < 2 * pairs; ++k) {
      s.offsets.push_back(vector[k] == PCRE2_UNSET ? MatchList::kUnset
                                                   : gbkOffset(s.marks, static_cast<std::uint32_t>(vector[k])));
    }
    if (!engine.global) break;
    const std::size_t start = vector[0];
    const std::size_t end = std::max(vector[1], start);
    if (end > start) {
      from = end;
    } else if (end < length) {
      from = end + utf8CharLength(s.subject, end);
    } else {
      break;
    }
  }
}

int RegexMatcher::execute(std::string_view text) {
  runOver(text);
  m_count = 0;
  if (!m_engine) {
    m_matches.reset();
    return 0;
  }
  const std::vector<std::uint32_t>& found = m_scratch->offsets;
  auto list = std::make_shared<MatchList>();
  list->groups = m_engine->groups;
  if (!found.empty()) {
    // Keep only the stretch of text the matches and groups cover.
    std::uint32_t low = MatchList::kUnset;
    std::uint32_t high = 0;
    for (std::uint32_t offset : found) {
      if (offset == MatchList::kUnset) continue;
      low = std::min(low, offset);
      high = std::max(high, offset);
    }
    list->text.assign(text.substr(low, high - low));
    list->offsets.reserve(found.size());
    for (std::uint32_t offset : found) {
      list->offsets.push_back(offset == MatchList::kUnset ? offset : offset - low);
    }
  }
  m_count = static_cast<int>(list->count());
  m_matches = std::move(list);
  return m_count;
}

int RegexMatcher::matchCount() const { return m_count; }

std::string RegexMatcher::matchValue(int i) const { return slice(i, 0); }

std::string RegexMatcher::subMatch(int i, int j) const { return j < 1 ? std::string() : slice(i, j); }

// Group j of match i (0 = the whole match), or "" when out of range.
std::string RegexMatcher::slice(int i, int j) const {
  if (!m_matches || i < 1 || j < 0 || static_cast<std::size_t>(i) > m_matches->count() ||
      static_cast<std::uint32_t>(j) > m_matches->groups) {
    return {};
  }
  const std::size_t at = (static_cast<std::size_t>(i) - 1) * 2 * (m_matches->groups + 1) + 2 * static_cast<std::size_t>(j);
  const std::uint32_t start = m_matches->offsets[at];
  const std::uint32_t end = m_matches->offsets[at + 1];
  if (start == MatchList::kUnset || end == MatchList::kUnset || end < start) return {};
  return m_matches->text.substr(start, end - start);
}

int RegexMatcher::subMatchCount() const {
  return m_count > 0 && m_matches ? static_cast<int>(m_matches->groups) : 0;
}

std::string RegexMatcher::replace(std::string_view text, std::string_view replacement) {
  runOver(text);
  if (!m_engine) return std::string(text);
  const std::vector<std::uint32_t>& found = m_scratch->offsets;
  const std::uint32_t pairs = m_engine->groups + 1;
  const std::uint32_t groups = m_engine->groups;

  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t m = 0; m < found.size(); m += 2 * pairs) {
    const std::uint32_t start = found[m];
    const std::uint32_t end = found[m + 1];
    out.append(text.substr(copied, start - copied));
    auto group = [&](std::uint32_t g) {
      const std::uint32_t a = found[m + 2 * g];
      const std::uint32_t b = found[m + 2 * g + 1];
      if (a != MatchList::kUnset && b != MatchList::kUnset && b >= a) out.append(text.substr(a, b - a));
    };
    // '$' and digits are below every GBK trail byte, so a byte-wise scan
    // never splits a character of the replacement.
    for (std::size_t k = 0; k < replacement.size(); ++k) {
      const char c = replacement[k];
      const char next = k + 1 < replacement.size() ? replacement[k + 1] : '\0';
      if (c != '$' || next == '\0') {
        out += c;
      } else if (next == '$') {
        out += '$';
        ++k;
      } else if (next == '&') {
        group(0);
        ++k;
      } else if (next == '`') {
        out.append(text.substr(0, start));
        ++k;
      } else if (next == '\'') {
        out.append(text.substr(end));
        ++k;
      } else if (next >= '0' && next <= '9') {
        const std::uint32_t one = static_cast<std::uint32_t>(next - '0');
        const char third = k + 2 < replacement.size() ? replacement[k + 2] : '\0';
        const std::uint32_t two = third >= '0' && third <= '9' ? one * 10 + static_cast<std::uint32_t>(third - '0') : 0;
        if (two >= 1 && two <= groups) {
          group(two);
          k += 2;
        } else if (one >= 1 && one <= groups) {
          group(one);
          ++k;
        } else {
          out += c;
        }
      } else {
        out += c;
      }
    }
    copied = end;
  }
  out.append(text.substr(copied));
  return out;
}

bool RegexMatcher::limitHit() const { return m_limitHit; }

void RegexMatcher::setMatchLimit(std::uint32_t limit) { m_matchLimit = limit; }

std::string RegexMatcher::errorText() const { return m_errorText; }

}  // namespace tessaly
