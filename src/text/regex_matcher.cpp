/*
 * Runs ECMAScript-style regular expressions over GBK text with PCRE2 in UTF-8 mode. create
 * converts the GBK pattern to UTF-8, rewrites its escapes and compiles it into a shared Engine.
 * runOver matches a RegexSubject's UTF-8 form, maps every offset back to GBK through its code-page
 * marks, and collects the offsets in the per-matcher Scratch. execute copies those offsets into a
 * shared MatchList that matchValue and subMatch slice from the GBK text; replace uses the Scratch
 * offsets directly. Without a successful create, runs find nothing.
 */
#include "text/regex_matcher.h"

// This must come before the include to select PCRE2's 8-bit code-unit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "text/code_page.h"

namespace tessaly {
namespace regex_detail {

// The compiled pattern, never changed after create; matchers that are copies of one another share
// it through a shared pointer.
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

// Matches of one run: GBK byte offsets into the subject, (groups + 1)
// start/end pairs per match; kUnset for a group that took no part.
struct MatchList {
  static constexpr std::uint32_t kUnset = 0xFFFFFFFF;
  RegexSubject subject;
  std::uint32_t groups = 0;
  std::vector<std::uint32_t> offsets;

  // Each match takes 2 * (groups + 1) offsets: with 2 groups, 12 offsets make 2 matches.
  std::size_t count() const { return offsets.size() / (2 * (groups + 1)); }
};

// Per-matcher working space, reused from run to run.
struct Scratch {
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* jitStack = nullptr;
  pcre2_match_data* data = nullptr;
  // The pair count the match data was made for; the match data is remade only when a pattern needs
  // a different count.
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
using regex_detail::MatchList;
using regex_detail::Scratch;

// Maps UTF-8 offsets of one subject to GBK offsets. Successive offsets of a
// run lie close together, so each search gallops out from the previous one
// instead of bisecting the whole list of marks.
class OffsetMap {
 public:
  explicit OffsetMap(const std::vector<CodePageMark>& marks) : m_marks(marks) {}

  // Example: in "a中b" the GBK form is one byte shorter after 中, so its mark is {utf8 4, gbk 3},
  // and UTF-8 offset 5 maps to 3 + (5 - 4) = 4. Offsets before the first mark are the same in both
  // forms.
  std::uint32_t gbk(std::uint32_t utf8) {
    // m_cursor keeps the mark count of the previous lookup; the search goes forward when this
    // offset lies at or past the last mark that count includes.
    m_cursor = utf8 >= before(m_cursor) ? forward(utf8) : backward(utf8);
    if (m_cursor == 0) return utf8;
    const CodePageMark& mark = m_marks[m_cursor - 1];
    return mark.gbk + (utf8 - mark.utf8);
  }

 private:
  // UTF-8 offset of the mark before position n (0 when there is none).
  std::uint32_t before(std::size_t n) const { return n == 0 ? 0 : m_marks[n - 1].utf8; }

  // Count of marks at or before `utf8`, knowing it is at least m_cursor.
  std::size_t forward(std::uint32_t utf8) const {
    std::size_t low = m_cursor;
    std::size_t high = m_cursor;
    // Doubles the step while the marks still lie at or before `utf8`; on exit the answer lies
    // between low and the smaller of high and the mark count.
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

  // Returns the first mark in [low, high) that lies past `utf8`, or high when there is none,
  // counted from the start of the list.
  std::size_t bisect(std::size_t low, std::size_t high, std::uint32_t utf8) const {
    const auto at = std::upper_bound(
        m_marks.begin() + static_cast<std::ptrdiff_t>(low),
        m_marks.begin() + static_cast<std::ptrdiff_t>(high), utf8,
        [](std::uint32_t value, const CodePageMark& mark) { return value < mark.utf8; });
    return static_cast<std::size_t>(at - m_marks.begin());
  }

  const std::vector<CodePageMark>& m_marks;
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

// Walks the pattern once and tracks whether it is inside a character class. An escape consumes the
// character after it, so "\[" and "\]" never open or close a class.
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
      // Inside a class the set's members are inserted bare, so they join that class; outside a
      // class they are wrapped in brackets.
      out += inClass ? std::string(kSpaceSet) : "[" + std::string(kSpaceSet) + "]";
    } else if (e == 'S') {
      // A negated set cannot nest inside a class, so there \S inserts the explicit complement list
      // instead.
      out += inClass ? std::string(kNonSpaceSet) : "[^" + std::string(kSpaceSet) + "]";
    } else if (e == 'v') {
      out += "\\x0b";
    } else if (e == 'c') {
      const bool control = i + 1 < source.size() && isAsciiLetter(source[i + 1]);
      out += control ? "\\c" : "\\\\c";
    } else if (e == 'B' && inClass) {
      out += 'B';
    } else if (isAsciiLetter(e) && kKeptEscapes.find(e) == std::string_view::npos) {
      // Example: \A becomes A, and \K becomes K.
      out += e;
    } else {
      // Escapes that are not letters, such as \. and backreference digits, pass through unchanged.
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

// Scratch is left out: a copy creates its own on its first run, while the Engine and MatchList are
// shared.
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

// All previous state is cleared first, so a failed create leaves no engine and later runs find
// nothing.
bool RegexMatcher::create(std::string_view pattern, bool ignoreCase, bool multiline, bool global) {
  m_matches.reset();
  m_engine.reset();
  m_count = 0;
  m_limitHit = false;
  m_errorText.clear();

  // Converting to UTF-8 before translating keeps GBK trail bytes such as 5C ('\') and 5B ('[')
  // from being read as pattern syntax.
  const std::string translated = translatePattern(gbkToUtf8(pattern), multiline);
  // ALLOW_EMPTY_CLASS lets "[]" match nothing, and MATCH_UNSET_BACKREF lets a backreference to an
  // unset group match empty, as in ECMAScript.
  std::uint32_t options =
      PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF;
  if (ignoreCase) options |= PCRE2_CASELESS;
  // Without multiline, DOLLAR_ENDONLY keeps "$" from matching before a final newline; with it,
  // ALT_CIRCUMFLEX lets "^" match after a newline at the very end.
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

// The Scratch and its JIT stack, 32 KB growing to at most 1 MB, are made on the first run and
// reused afterwards.
void RegexMatcher::runOver(const RegexSubject& subject) {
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
  if (!m_engine) return;
  // A subject too large to run is reported as a limit hit with no matches.
  if (subject.tooLarge()) {
    m_limitHit = true;
    return;
  }
  const Engine& engine = *m_engine;

  const std::uint32_t pairs = engine.groups + 1;
  if (s.data == nullptr || s.dataPairs != pairs) {
    pcre2_match_data_free(s.data);
    s.data = pcre2_match_data_create(pairs, nullptr);
    s.dataPairs = pairs;
  }
  pcre2_set_match_limit(s.context, m_matchLimit);

  const auto* utf8 = reinterpret_cast<PCRE2_SPTR>(subject.utf8().data());
  const std::size_t length = subject.utf8().size();
  const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(s.data);
  OffsetMap offsets(subject.marks());

  std::size_t from = 0;
  // `from` may equal `length`, so an empty match at the very end is still found.
  while (from <= length) {
    // The UTF-8 validity check is skipped, so every start offset must fall on a character
    // boundary; the stepping below keeps to that.
    const int rc =
        pcre2_match(engine.code, utf8, length, from, PCRE2_NO_UTF_CHECK, s.data, s.context);
    if (rc < 0) {
      // PCRE2_ERROR_NOMATCH simply ends the loop. Matches recorded before a limit error are kept,
      // so execute and replace still see them.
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
    // Example (global): "x*" over "ab" matches empty at 0, 1 and 2. Each empty match before the
    // end steps one whole character, and the empty match at the end stops the loop.
    if (end > start) {
      from = end;
    } else if (end < length) {
      from = end + utf8CharLength(subject.utf8().data(), length, end);
    } else {
      break;
    }
  }
}

int RegexMatcher::execute(std::string_view text) { return execute(RegexSubject(text)); }

int RegexMatcher::execute(const RegexSubject& subject) {
  runOver(subject);
  m_count = 0;
  if (!m_engine) {
    m_matches.reset();
    return 0;
  }
  auto list = std::make_shared<MatchList>();
  list->groups = m_engine->groups;
  // The subject is kept only when something matched, because slicing needs its GBK text.
  if (!m_scratch->offsets.empty()) {
    list->subject = subject;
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
  // Match numbers start at 1; group 0 is the whole match.
  if (!m_matches || i < 1 || j < 0 || static_cast<std::size_t>(i) > m_matches->count() ||
      static_cast<std::uint32_t>(j) > m_matches->groups) {
    return {};
  }
  // Example: with 1 group each match takes 4 offsets, so match 2, group 1 starts at index 1 * 4 +
  // 2 = 6.
  const std::size_t at = (static_cast<std::size_t>(i) - 1) * 2 * (m_matches->groups + 1) +
                         2 * static_cast<std::size_t>(j);
  const std::uint32_t start = m_matches->offsets[at];
  const std::uint32_t end = m_matches->offsets[at + 1];
  if (start == MatchList::kUnset || end == MatchList::kUnset || end < start) return {};
  return std::string(m_matches->subject.gbk().substr(start, end - start));
}

int RegexMatcher::subMatchCount() const {
  return m_count > 0 && m_matches ? static_cast<int>(m_matches->groups) : 0;
}

// Works from the Scratch offsets of its own run and leaves matchCount and the matches kept by
// execute untouched; without an engine the text comes back unchanged.
std::string RegexMatcher::replace(std::string_view text, std::string_view replacement) {
  runOver(RegexSubject(text));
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
      // ECMAScript replacement tokens: $$, $&, $`, $' and group numbers. Any other '$', including
      // one at the end, is copied as it is.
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
        // Two digits win when they name a group: with 12 groups "$12" is group 12, while with 5
        // groups it is group 1 followed by "2".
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
    // The next copy resumes after this match, so the matched text appears only where the
    // replacement inserts it.
    copied = end;
  }
  out.append(text.substr(copied));
  return out;
}

bool RegexMatcher::limitHit() const { return m_limitHit; }

void RegexMatcher::setMatchLimit(std::uint32_t limit) { m_matchLimit = limit; }

std::string RegexMatcher::errorText() const { return m_errorText; }

}  // namespace tessaly
