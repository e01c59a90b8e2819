#include "text/regex_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "text/code_page.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A point where UTF-8 and GBK offsets stop running in step: just after a
// character whose two forms differ in length.
struct Mark {
  std::uint32_t utf8;
  std::uint32_t gbk;
};

// One text in both forms. Match lists share it read-only; the per-thread
// cache below rebuilds one in place only when nothing else holds it.
struct Subject {
  std::string gbk;
  std::unique_ptr<char[]> utf8;
  std::size_t utf8Capacity = 0;
  std::size_t utf8Size = 0;
  std::vector<Mark> marks;
};

// Matches of one run: GBK byte offsets into the subject, (groups + 1)
// start/end pairs per match; kUnset for a group that took no part.
struct MatchList {
  static constexpr std::uint32_t kUnset = 0xFFFFFFFF;
  std::shared_ptr<const Subject> subject;
  std::uint32_t groups = 0;
  std::vector<std::uint32_t> offsets;

  std::size_t count() const { return offsets.size() / (2 * (groups + 1)); }
};

// Per-matcher working space, reused from run to run.
struct Scratch {
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* jitStack = nullptr;
  pcre2_match_data* data = nullptr;
  std::uint32_t dataPairs = 0;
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
using regex_detail::Subject;

// ---------------------------------------------------------------------------
// GBK -> UTF-8 for the subject, table driven: pages are converted on every
// run and iconv's per-character cost would dominate the matching. The table
// is filled once from gbkToUtf8, so both give the same characters.

// A character's UTF-8 form packed for one four-byte store: up to three bytes
// in memory order, the length in the top byte.
using PackedUtf8 = std::uint32_t;
static_assert(std::endian::native == std::endian::little,
              "the packed form keeps its bytes first in memory");

PackedUtf8 pack(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > 3) utf8 = "?";
  std::array<char, 4> bytes{};
  std::copy(utf8.begin(), utf8.end(), bytes.begin());
  PackedUtf8 packed = 0;
  std::memcpy(&packed, bytes.data(), 3);
  return packed | static_cast<PackedUtf8>(utf8.size()) << 24;
}

unsigned lengthOf(PackedUtf8 packed) { return packed >> 24; }

class GbkTable {
 public:
  GbkTable() {
    for (int byte = 0; byte <= 0xFF; ++byte)
      m_trail[byte] = byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      m_single[byte - 0x80] = pack(gbkToUtf8(std::string(1, static_cast<char>(byte))));
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead) fillLead(lead);
  }

  // The UTF-8 form of the non-ASCII GBK character at `p`; `gbkLength` gets
  // how many bytes it takes. A lead byte without a valid trail byte is one
  // character on its own, as the code-page conversion reads it.
  PackedUtf8 at(const unsigned char* p, const unsigned char* end, unsigned& gbkLength) const {
    const unsigned lead = p[0];
    if (lead - 0x81u <= 0xFEu - 0x81u && end - p >= 2 && m_trail[p[1]]) {
      gbkLength = 2;
      return m_double[pairIndex(lead, p[1])];
    }
    gbkLength = 1;
    return m_single[lead - 0x80];
  }

 private:
  static std::size_t pairIndex(unsigned lead, unsigned trail) {
    return static_cast<std::size_t>(lead - 0x81) * 0xBF + (trail - 0x40);
  }

  static std::size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
  }

  // One conversion per lead byte; every well-formed pair gives exactly one
  // character (unmapped pairs give "?"), checked before the batch is trusted.
  void fillLead(int lead) {
    std::string batch;
    std::vector<unsigned> trails;
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (!m_trail[trail]) continue;
      batch.push_back(static_cast<char>(lead));
      batch.push_back(static_cast<char>(trail));
      trails.push_back(trail);
    }
    const std::string utf8 = gbkToUtf8(batch);
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < utf8.size();) {
      const std::size_t n =
          std::min(utf8Length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
      chars.emplace_back(utf8.data() + i, n);
      i += n;
    }
    for (std::size_t k = 0; k < trails.size(); ++k) {
      const std::size_t index = pairIndex(static_cast<unsigned>(lead), trails[k]);
      if (chars.size() == trails.size()) {
        m_double[index] = pack(chars[k]);
      } else {
        const std::string pair{static_cast<char>(lead), static_cast<char>(trails[k])};
        m_double[index] = pack(gbkToUtf8(pair));
      }
    }
  }

  std::array<bool, 0x100> m_trail{};
  std::array<PackedUtf8, 0x80> m_single{};
  std::array<PackedUtf8, 0x7E * 0xBF> m_double{};
};

const GbkTable& gbkTable() {
  static const GbkTable table;
  return table;
}

// Index of the first byte of `p[0..16)` at or above 0x80, or 16.
unsigned firstHighByte(const unsigned char* p) {
#if defined(__SSE2__)
  const auto mask = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
  return mask == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(mask));
#else
  unsigned i = 0;
  while (i < 16 && p[i] < 0x80) ++i;
  return i;
#endif
}

// Converts `gbk` into the subject's UTF-8 form, noting every place where the
// two offsets stop running in step. Every GBK byte gives at most three
// UTF-8 bytes, so the buffer is sized once and never checked per byte; runs
// of ASCII, most of a page, are copied sixteen bytes at a time.
void convertInto(std::string_view gbk, Subject& subject) {
  const GbkTable& table = gbkTable();
  const std::size_t capacity = gbk.size() * 3 + 32;
  if (subject.utf8Capacity < capacity) {
    subject.utf8.reset(new char[capacity]);
    subject.utf8Capacity = capacity;
  }
  subject.gbk.assign(gbk);
  subject.marks.clear();
  char* const utf8 = subject.utf8.get();
  const auto* p = reinterpret_cast<const unsigned char*>(subject.gbk.data());
  const auto* const begin = p;
  const auto* const end = p + gbk.size();
  std::size_t out = 0;
  while (p < end) {
    if (end - p >= 16) {
      const unsigned ascii = firstHighByte(p);
      std::memcpy(utf8 + out, p, 16);  // bytes past `ascii` are overwritten below
      p += ascii;
      out += ascii;
      if (ascii == 16) continue;
    } else if (*p < 0x80) {
      utf8[out++] = static_cast<char>(*p++);
      continue;
    }
    do {
      unsigned gbkLength = 0;
      const PackedUtf8 form = table.at(p, end, gbkLength);
      std::memcpy(utf8 + out, &form, sizeof form);  // the length byte is overwritten next
      p += gbkLength;
      out += lengthOf(form);
      if (lengthOf(form) != gbkLength) {
        subject.marks.push_back(
            {static_cast<std::uint32_t>(out), static_cast<std::uint32_t>(p - begin)});
      }
    } while (p < end && *p >= 0x80);
  }
  subject.utf8Size = out;
}

// The subject for `text`. Each thread keeps the last texts it converted: the
// page reader runs several matchers one after another over the same page, and
// that page is converted once. Up to two subjects are kept so that a new page
// can be converted while match lists still hold the previous one; a subject
// no match list holds any more is reused in place.
std::shared_ptr<const Subject> subjectFor(std::string_view text) {
  thread_local std::array<std::shared_ptr<Subject>, 2> recent;
  thread_local std::size_t newest = 0;
  for (const std::size_t slot : {newest, 1 - newest}) {
    const auto& subject = recent[slot];
    if (subject && subject->gbk.size() == text.size() &&
        (text.empty() || std::memcmp(subject->gbk.data(), text.data(), text.size()) == 0)) {
      return subject;
    }
  }
  std::size_t slot = 1 - newest;
  if (recent[slot].use_count() > 1 && recent[newest].use_count() <= 1) slot = newest;
  if (!recent[slot] || recent[slot].use_count() > 1) {
    recent[slot] = std::make_shared<Subject>();
  } else {
    // The last other holder may have let go on another thread (a copy of a
    // matcher): see its reads finished before the subject is rewritten.
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  convertInto(text, *recent[slot]);
  newest = slot;
  return recent[slot];
}

// Maps UTF-8 offsets of one subject to GBK offsets. Successive offsets of a
// run lie close together, so each search gallops out from the previous one
// instead of bisecting the whole list of marks.
class OffsetMap {
 public:
  explicit OffsetMap(const std::vector<Mark>& marks) : m_marks(marks) {}

  std::uint32_t gbk(std::uint32_t utf8) {
    m_cursor = utf8 >= before(m_cursor) ? forward(utf8) : backward(utf8);
    if (m_cursor == 0) return utf8;
    const Mark& mark = m_marks[m_cursor - 1];
    return mark.gbk + (utf8 - mark.utf8);
  }

 private:
  // UTF-8 offset of the mark before position n (0 when there is none).
  std::uint32_t before(std::size_t n) const { return n == 0 ? 0 : m_marks[n - 1].utf8; }

  // Count of marks at or before `utf8`, knowing it is at least m_cursor.
  std::size_t forward(std::uint32_t utf8) const {
    std::size_t low = m_cursor;
    std::size_t high = m_cursor;
    for (std::size_t step = 1; high < m_marks.size() && m_marks[high].utf8 <= utf8; step *= 2) {
      low = high + 1;
      high = low + step;
    }
    return bisect(low, std::min(high, m_marks.size()), utf8);
  }

  // The same, knowing it is below m_cursor.
  std::size_t backward(std::uint32_t utf8) const {
    std::size_t high = m_cursor - 1;
    std::size_t low = high;
    for (std::size_t step = 1; low > 0 && m_marks[low - 1].utf8 > utf8; step *= 2) {
      high = low - 1;
      low = high > step ? high - step : 0;
    }
    return bisect(low, high, utf8);
  }

  std::size_t bisect(std::size_t low, std::size_t high, std::uint32_t utf8) const {
    const auto at =
        std::upper_bound(m_marks.begin() + static_cast<std::ptrdiff_t>(low),
                         m_marks.begin() + static_cast<std::ptrdiff_t>(high), utf8,
                         [](std::uint32_t value, const Mark& mark) { return value < mark.utf8; });
    return static_cast<std::size_t>(at - m_marks.begin());
  }

  const std::vector<Mark>& m_marks;
  std::size_t m_cursor = 0;
};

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

// With multiline, "^" and "$" also match at CR, U+2028 and U+2029, the other
// line terminators of ECMAScript; PCRE2's newline stays LF alone so that "."
// keeps matching CR.
constexpr std::string_view kLineStart = "(?:^|(?<=[\\r\\u2028\\u2029]))";
constexpr std::string_view kLineEnd = "(?:$|(?=[\\r\\u2028\\u2029]))";

std::string translatePattern(std::string_view source, bool multiline) {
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
    if (multiline && !inClass && (c == '^' || c == '$')) {
      out += c == '^' ? kLineStart : kLineEnd;
      continue;
    }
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
  return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
         rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT;
}

std::size_t utf8CharLength(const char* text, std::size_t size, std::size_t at) {
  std::size_t n = 1;
  while (at + n < size && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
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

  const std::string translated = translatePattern(gbkToUtf8(pattern), multiline);
  std::uint32_t options =
      PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF;
  if (ignoreCase) options |= PCRE2_CASELESS;
  options |= multiline ? PCRE2_MULTILINE | PCRE2_ALT_CIRCUMFLEX : PCRE2_DOLLAR_ENDONLY;

  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()),
                                   translated.size(), options, &error, &errorOffset, context);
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

std::string RegexMatcher::getPattern() const {
  return m_engine ? m_engine->pattern : std::string();
}

std::shared_ptr<const Subject> RegexMatcher::runOver(std::string_view text) {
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
  if (!m_engine) return nullptr;
  if (text.size() >= MatchList::kUnset / 3) {  // offsets are kept in 32 bits
    m_limitHit = true;
    return nullptr;
  }
  const Engine& engine = *m_engine;

  const std::uint32_t pairs = engine.groups + 1;
  if (s.data == nullptr || s.dataPairs != pairs) {
    pcre2_match_data_free(s.data);
    s.data = pcre2_match_data_create(pairs, nullptr);
    s.dataPairs = pairs;
  }
  pcre2_set_match_limit(s.context, m_matchLimit);

  std::shared_ptr<const Subject> subject = subjectFor(text);
  const auto* utf8 = reinterpret_cast<PCRE2_SPTR>(subject->utf8.get());
  const std::size_t length = subject->utf8Size;
  const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(s.data);
  OffsetMap offsets(subject->marks);

  std::size_t from = 0;
  while (from <= length) {
    const int rc =
        pcre2_match(engine.code, utf8, length, from, PCRE2_NO_UTF_CHECK, s.data, s.context);
    if (rc < 0) {
      m_limitHit = isLimitError(rc);
      break;
    }
    for (std::uint32_t k = 0; k < 2 * pairs; ++k) {
      s.offsets.push_back(vector[k] == PCRE2_UNSET
                              ? MatchList::kUnset
                              : offsets.gbk(static_cast<std::uint32_t>(vector[k])));
    }
    if (!engine.global) break;
    const std::size_t start = vector[0];
    const std::size_t end = std::max(vector[1], start);
    if (end > start) {
      from = end;
    } else if (end < length) {
      from = end + utf8CharLength(subject->utf8.get(), length, end);
    } else {
      break;
    }
  }
  return subject;
}

int RegexMatcher::execute(std::string_view text) {
  std::shared_ptr<const Subject> subject = runOver(text);
  m_count = 0;
  if (!m_engine) {
    m_matches.reset();
    return 0;
  }
  auto list = std::make_shared<MatchList>();
  list->groups = m_engine->groups;
  if (!m_scratch->offsets.empty()) {
    list->subject = std::move(subject);
    list->offsets = m_scratch->offsets;
  }
  m_count = static_cast<int>(list->count());
  m_matches = std::move(list);
  return m_count;
}

int RegexMatcher::matchCount() const { return m_count; }

std::string RegexMatcher::matchValue(int i) const { return slice(i, 0); }

std::string RegexMatcher::subMatch(int i, int j) const {
  return j < 1 ? std::string() : slice(i, j);
}

// Group j of match i (0 = the whole match), or "" when out of range.
std::string RegexMatcher::slice(int i, int j) const {
  if (!m_matches || i < 1 || j < 0 || static_cast<std::size_t>(i) > m_matches->count() ||
      static_cast<std::uint32_t>(j) > m_matches->groups) {
    return {};
  }
  const std::size_t at = (static_cast<std::size_t>(i) - 1) * 2 * (m_matches->groups + 1) +
                         2 * static_cast<std::size_t>(j);
  const std::uint32_t start = m_matches->offsets[at];
  const std::uint32_t end = m_matches->offsets[at + 1];
  if (start == MatchList::kUnset || end == MatchList::kUnset || end < start) return {};
  return m_matches->subject->gbk.substr(start, end - start);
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
      if (a != MatchList::kUnset && b != MatchList::kUnset && b >= a)
        out.append(text.substr(a, b - a));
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
        const std::uint32_t two =
            third >= '0' && third <= '9' ? one * 10 + static_cast<std::uint32_t>(third - '0') : 0;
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
