#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/regex_subject.h"

namespace tessaly {

namespace regex_detail {
struct Engine;
struct MatchList;
struct Scratch;
}  // namespace regex_detail

// One compiled pattern and the matches of its last run, in the ECMAScript
// dialect that the page and description patterns are written in, on PCRE2.
//
// Texts in and out are GBK; matching runs on their UTF-8 form, so classes
// such as [\u4e00-\u9fa5] and literal Chinese characters match whole
// characters. "." matches everything but LF (CR included); \w, \d and \b are
// ASCII; \s also covers Unicode white space (U+00A0, U+3000, ...).
// Match and group numbers are 1-based; a number out of range gives "" or 0.
//
// Copies share the compiled pattern and the match list of the last run; each
// copy keeps its own scratch space, so copies may run on different threads.
class RegexMatcher {
 public:
  // Work allowed for one search step before matching gives up (see limitHit).
  static constexpr std::uint32_t kDefaultMatchLimit = 10'000'000;

  RegexMatcher();
  ~RegexMatcher();
  RegexMatcher(const RegexMatcher& other);
  RegexMatcher& operator=(const RegexMatcher& other);
  RegexMatcher(RegexMatcher&& other) noexcept;
  RegexMatcher& operator=(RegexMatcher&& other) noexcept;

  // Compiles `pattern` (GBK). Drops the previous pattern and matches first.
  // False when the pattern does not compile; errorText() then says why and
  // every other operation answers "", 0 or leaves the text unchanged.
  bool create(std::string_view pattern, bool ignoreCase = true, bool multiline = true,
              bool global = true);
  // The pattern as given to create, or "" when there is none.
  std::string getPattern() const;
  // `text` with the matches replaced (all of them when global, else the
  // first). The replacement understands $1..$99, $&, $`, $' and $$.
  std::string replace(std::string_view text, std::string_view replacement);
  // Runs the pattern over `text` and keeps the matches: every non-overlapping
  // match left to right when global, else the first. Returns matchCount().
  // Converts the text first; to run several patterns over one text, build a
  // RegexSubject once and use the overload below.
  int execute(std::string_view text);
  int execute(const RegexSubject& subject);
  int matchCount() const;
  // Whole text of match i, or "".
  std::string matchValue(int i) const;
  // Text of group j of match i; "" for a group that took no part, and for
  // numbers out of range.
  std::string subMatch(int i, int j) const;
  // Number of groups of the pattern when the last run found a match, else 0.
  int subMatchCount() const;

  // True when the last execute or replace stopped at the match limit: the
  // matches found before that point are kept, the rest of the text was not
  // searched. Also true for a text of 1.4 GB or more, which is not searched.
  bool limitHit() const;
  void setMatchLimit(std::uint32_t limit);
  // Why the last create failed (PCRE2's message and offset), else "".
  std::string errorText() const;

 private:
  // Runs the pattern over `subject`; the matches go to the scratch space as
  // GBK offsets into its text.
  void runOver(const RegexSubject& subject);
  std::string slice(int i, int j) const;

  std::shared_ptr<const regex_detail::Engine> m_engine;
  std::shared_ptr<const regex_detail::MatchList> m_matches;
  std::unique_ptr<regex_detail::Scratch> m_scratch;
  int m_count = 0;
  bool m_limitHit = false;
  std::uint32_t m_matchLimit = kDefaultMatchLimit;
  std::string m_errorText;
};

}  // namespace tessaly
