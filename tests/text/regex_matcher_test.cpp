/*
 * Checks RegexMatcher over GBK text. create compiles a pattern with ignore-case, multiline and
 * global flags. execute runs it over a text or a shared RegexSubject and returns the match count.
 * matchValue and subMatch read results numbered from 1, and replace expands $ tokens. Table rows
 * are written in UTF-8, sent to the matcher in GBK through gbk(), and results are turned back with
 * gbkToUtf8. The other tests cover failed compiles, recompiling, copies and threads, the
 * backtracking limit, and mapping match offsets back to GBK bytes, including broken GBK.
 */
#include "text/regex_matcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/case_name.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

// Patterns and texts in the tables are UTF-8 for reading; the matcher gets
// their GBK form, as the rest of the core would give it.
std::string gbk(const std::string& utf8) { return utf8ToGbk(utf8); }

// Collects matches 1 through matchCount in order and converts each to UTF-8, so rows can list
// readable strings.
std::vector<std::string> valuesOf(const RegexMatcher& matcher) {
  std::vector<std::string> values;
  for (int i = 1; i <= matcher.matchCount(); ++i)
    values.push_back(gbkToUtf8(matcher.matchValue(i)));
  return values;
}

// All three flags default to on; a row turns one off by position, e.g. a trailing "true, false"
// disables multiline.
struct DialectCase {
  const char* label;
  std::string pattern;
  std::string text;
  std::vector<std::string> expected;
  bool ignoreCase = true;
  bool multiline = true;
  bool global = true;
};

// gtest calls this to print a parameter in failure output, so the label is shown instead of raw
// bytes.
void PrintTo(const DialectCase& c, std::ostream* os) { *os << c.label; }

class RegexDialectTest : public testing::TestWithParam<DialectCase> {};

// Each row checks the returned count, the match values, and that the limit was not hit, so a
// search cut short cannot pass.
TEST_P(RegexDialectTest, FindsTheExpectedMatches) {
  const DialectCase& c = GetParam();
  RegexMatcher matcher;
  ASSERT_TRUE(matcher.create(gbk(c.pattern), c.ignoreCase, c.multiline, c.global))
      << matcher.errorText();
  EXPECT_EQ(matcher.execute(gbk(c.text)), static_cast<int>(c.expected.size()));
  EXPECT_EQ(valuesOf(matcher), c.expected);
  EXPECT_FALSE(matcher.limitHit());
}

// In "leftmost alternative wins", "a|ab" over "ab" gives "a": alternatives are tried in order and
// the first success is taken, not the longest. With ignore-case on, "<IMG" also matches the
// lower-case tag.
INSTANTIATE_TEST_SUITE_P(
    Repetition, RegexDialectTest,
    testing::Values(
        DialectCase{"lazy stops at the first end",
                    "<b>(.*?)</b>",
                    "<b>x</b> <b>y</b>",
                    {"<b>x</b>", "<b>y</b>"}},
        DialectCase{"greedy runs to the last end",
                    "<b>(.*)</b>",
                    "<b>x</b> <b>y</b>",
                    {"<b>x</b> <b>y</b>"}},
        DialectCase{
            "lazy picture address",
            "<IMG .*?\"http://(.*?)\".*?>",
            "<img alt=\"a\" src=\"http://p.cn/1.jpg\" b=\"c\"><p><IMG src=\"http://p.cn/2.jpg\">",
            {"<img alt=\"a\" src=\"http://p.cn/1.jpg\" b=\"c\">",
             "<IMG src=\"http://p.cn/2.jpg\">"}},
        DialectCase{"leftmost alternative wins", "a|ab", "ab", {"a"}},
        DialectCase{
            "braces that are no quantifier stand for themselves", "a{,2}", "a{,2}", {"a{,2}"}}),
    testing_support::CaseName());

// The dot matches \r but not \n. In multiline mode "^" over "a\n" gives two empty matches, at
// offset 0 and after the final line feed at offset 2. "$" and "^" also treat a lone \r as a line
// break.
INSTANTIATE_TEST_SUITE_P(
    LineBreaks, RegexDialectTest,
    testing::Values(
        DialectCase{"dot matches a carriage return", "a.b", "a\rb", {"a\rb"}},
        DialectCase{"dot stops at a line feed", "a.b", "a\nb", {}},
        DialectCase{"lazy dot crosses CR but not LF",
                    "<p>(.*?)</p>",
                    "<p>1\r2</p><p>3\n4</p>",
                    {"<p>1\r2</p>"}},
        DialectCase{"line feed in the pattern",
                    "permalink\">\n(.*?)\n\\s*</a>",
                    "permalink\">\n标题\n   </a>",
                    {"permalink\">\n标题\n   </a>"}},
        DialectCase{"multiline caret after a line feed", "^b", "a\nb", {"b"}},
        DialectCase{"multiline caret after a final line feed", "^", "a\n", {"", ""}},
        DialectCase{"without multiline caret only at the start", "^b", "a\nb", {}, true, false},
        DialectCase{"without multiline dollar only at the very end", "a$", "a\n", {}, true, false},
        DialectCase{"multiline dollar before a line feed", "a$", "a\n", {"a"}},
        DialectCase{"multiline dollar before a carriage return", "a$", "a\r\nb", {"a"}},
        DialectCase{"multiline caret after a carriage return", "^b", "a\rb", {"b"}},
        DialectCase{"caret and dollar inside a class are characters", "[$^]+", "a^$b", {"^$"}}),
    testing_support::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Characters, RegexDialectTest,
    testing::Values(
        DialectCase{"ideograph class over a gbk text",
                    "([\\u4e00-\\u9fa5])",
                    "宝贝A1价",
                    {"宝", "贝", "价"}},
        DialectCase{"chinese literal in the pattern",
                    "<strong>(.*?) 元</strong>",
                    "<strong>12.50 元</strong><strong>3 元</strong>",
                    {"<strong>12.50 元</strong>", "<strong>3 元</strong>"}},
        DialectCase{"u escape", "\\u5b9d\\u0041", "宝A", {"宝A"}},
        DialectCase{"x escape", "\\x41", "A", {"A"}},
        DialectCase{"single byte euro sign", "\\u20ac", "€", {"€"}},
        DialectCase{"trail bytes that look like pipe and backslash", "東淺", "x東淺|", {"東淺"}},
        DialectCase{"two spaces stay two", "a  b", "a b a  b", {"a  b"}},
        DialectCase{"escaped letter without meaning is the letter", "\\q\\A", "qA", {"qA"}, false},
        DialectCase{"v is the vertical tab only", "a\\vb", "a\nb a\vb", {"a\vb"}},
        DialectCase{"unset back reference matches empty", "(x)?\\1y", "y", {"y"}},
        DialectCase{"square bracket inside a class", "[[:]+", "[:a", {"[:"}}),
    testing_support::CaseName());

// Case folding reaches Greek and Cyrillic letters, not only ASCII. With ignore-case off, only the
// exact case matches.
INSTANTIATE_TEST_SUITE_P(
    IgnoreCase, RegexDialectTest,
    testing::Values(DialectCase{"ascii tag in other case", "<IMG", "<img <Img", {"<img", "<Img"}},
                    DialectCase{"greek letter", "σ", "Σσ", {"Σ", "σ"}},
                    DialectCase{"cyrillic letter", "Б", "бБ", {"б", "Б"}},
                    DialectCase{"case kept when asked", "<IMG", "<img <IMG", {"<IMG"}, false},
                    DialectCase{"greek case kept when asked", "σ", "Σσ", {"σ"}, false}),
    testing_support::CaseName());

// Of the Unicode white space beyond ASCII, GBK holds only the full-width
// space U+3000 (no U+00A0), so that is the one a page can bring.
INSTANTIATE_TEST_SUITE_P(
    Classes, RegexDialectTest,
    testing::Values(
        DialectCase{"s covers the full width space", "a\\sb", "a\u3000b", {"a\u3000b"}},
        DialectCase{"s covers tab cr lf", "\\s+", "a \t\r\nb", {" \t\r\n"}},
        DialectCase{"S stops at the full width space", "\\S+", "宝 贝\u3000x", {"宝", "贝", "x"}},
        DialectCase{"s inside a class", "[\\s,]+", "a, \u3000b", {", \u3000"}},
        DialectCase{"S inside a class", "[\\S]+", "ab\u3000宝贝", {"ab", "宝贝"}},
        DialectCase{"negated S inside a class is white space", "[^\\S]+", "a \u3000b", {" \u3000"}},
        DialectCase{"w is ascii only", "\\w+", "ab宝c_9", {"ab", "c_9"}},
        DialectCase{"d is ascii only", "\\d+", "12３4", {"12", "4"}},
        DialectCase{"b sees chinese as a non word character", "a\\b", "a宝 ab", {"a"}},
        DialectCase{"empty class matches nothing", "a[]", "a", {}},
        DialectCase{"negated empty class matches anything", "a[^]", "a\n", {"a\n"}}),
    testing_support::CaseName());

// After an empty match the search moves on by one whole character, so "x*" over "宝贝" gives three
// empty matches (before each character and at the end), none inside a two-byte pair. "a*" over
// "baaac" gives matches at offsets 0, 1 ("aaa"), 4 and 5. Matches never overlap, so "aa" over five
// a's yields two.
INSTANTIATE_TEST_SUITE_P(
    GlobalRuns, RegexDialectTest,
    testing::Values(
        DialectCase{"empty matches advance one chinese character", "x*", "宝贝", {"", "", ""}},
        DialectCase{"empty and non empty matches interleave", "贝*", "宝贝宝", {"", "贝", "", ""}},
        DialectCase{"matches do not overlap", "aa", "aaaaa", {"aa", "aa"}},
        DialectCase{"ascii empty matches", "a*", "baaac", {"", "aaa", "", ""}},
        DialectCase{"first match only without global", "\\d", "1 2 3", {"1"}, true, true, false}),
    testing_support::CaseName());

// match and group are 1-based indices; group 0 is not the whole match and reads as empty.
struct GroupCase {
  const char* label;
  std::string pattern;
  std::string text;
  int match;
  int group;
  std::string expected;
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.label; }

class RegexGroupTest : public testing::TestWithParam<GroupCase> {};

TEST_P(RegexGroupTest, ReadsTheGroup) {
  const GroupCase& c = GetParam();
  RegexMatcher matcher;
  ASSERT_TRUE(matcher.create(gbk(c.pattern)));
  // The count from execute is ignored; the out-of-range rows need the empty result whatever the
  // count is.
  matcher.execute(gbk(c.text));
  // The group comes back as the GBK bytes of the text.
  EXPECT_EQ(matcher.subMatch(c.match, c.group), gbk(c.expected));
}

const std::string kItems = "<a href=\"?id=11\">宝贝一</a><a href=\"?id=22\">宝贝二</a>";
// Group 1 takes the id value and group 2 the link text of each anchor in kItems.
const std::string kItemPattern = "<a href=\".*?id=(.*?)\">(.*?)</a>";

// Any match or group index outside the results, including 0 and negatives, gives an empty string.
// Groups keep their numbers when an earlier one took no part, so in "(a)|(b)" over "b" group 2 is
// "b". Numbering follows opening parentheses, so group 3 of "((a)(b))" is "(b)". Captures made
// inside a lookahead are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegexGroupTest,
    testing::Values(GroupCase{"first group of the second match", kItemPattern, kItems, 2, 1, "22"},
                    GroupCase{"chinese group", kItemPattern, kItems, 1, 2, "宝贝一"},
                    GroupCase{"group beyond the pattern", kItemPattern, kItems, 1, 3, ""},
                    GroupCase{"match beyond the count", kItemPattern, kItems, 3, 1, ""},
                    GroupCase{"match zero", kItemPattern, kItems, 0, 1, ""},
                    GroupCase{"group zero", kItemPattern, kItems, 1, 0, ""},
                    GroupCase{"negative numbers", kItemPattern, kItems, -1, -1, ""},
                    GroupCase{"group that took no part", "(a)|(b)", "b", 1, 1, ""},
                    GroupCase{"group after a group that took no part", "(a)|(b)", "b", 1, 2, "b"},
                    GroupCase{"group inside a lookahead", "x(?=(\\d+))", "x42", 1, 1, "42"},
                    GroupCase{"nested groups count by opening parenthesis", "((a)(b))", "ab", 1, 3,
                              "b"}),
    testing_support::CaseName());

struct ReplaceCase {
  const char* label;
  std::string pattern;
  std::string text;
  std::string replacement;
  std::string expected;
  bool global = true;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.label; }

class RegexReplaceTest : public testing::TestWithParam<ReplaceCase> {};

TEST_P(RegexReplaceTest, Replaces) {
  const ReplaceCase& c = GetParam();
  RegexMatcher matcher;
  ASSERT_TRUE(matcher.create(gbk(c.pattern), true, true, c.global));
  // The replacement goes in as GBK like the text, and the result is converted back for comparison.
  EXPECT_EQ(gbkToUtf8(matcher.replace(gbk(c.text), gbk(c.replacement))), c.expected);
}

// $n is a group, $& the whole match, $$ a dollar sign, and $` and $' the text before and after the
// match. "$2" with one group stays literal. "$10" with one group reads as $1 followed by "0", so
// "a" becomes "a0".
INSTANTIATE_TEST_SUITE_P(
    Cases, RegexReplaceTest,
    testing::Values(
        ReplaceCase{"every match", "\\d", "a1b2", "#", "a#b#"},
        ReplaceCase{"first match without global", "\\d", "a1b2", "#", "a#b2", false},
        ReplaceCase{"groups swapped", "(\\w+)=(\\w+)", "k=v", "$2=$1", "v=k"},
        ReplaceCase{"whole match and dollar", "\\d+", "x12", "[$&$$]", "x[12$]"},
        ReplaceCase{"text before and after", "-", "ab-cd", "<$`|$'>", "ab<ab|cd>cd"},
        ReplaceCase{"group number beyond the pattern stays", "(a)", "a", "$2$1", "$2a"},
        ReplaceCase{"two digit group falls back to one", "(a)", "a", "$10", "a0"},
        ReplaceCase{"empty matches between chinese characters", "x*", "宝贝", "|", "|宝|贝|"},
        ReplaceCase{"chinese replaced and kept whole", "贝", "宝贝東", "$&们", "宝贝们東"},
        ReplaceCase{"no match keeps the text", "z", "宝贝", "y", "宝贝"}),
    testing_support::CaseName());

TEST(RegexMatcherTest, PatternThatDoesNotCompileLeavesAnEmptyMatcher) {
  RegexMatcher matcher;
  ASSERT_TRUE(matcher.create("(a)"));
  ASSERT_EQ(matcher.execute("a"), 1);

  // A failed compile drops the earlier pattern and its matches. Afterwards every query is empty,
  // execute returns 0, and replace returns the text unchanged.
  EXPECT_FALSE(matcher.create("(unclosed"));
  EXPECT_FALSE(matcher.errorText().empty());
  EXPECT_EQ(matcher.getPattern(), "");
  EXPECT_EQ(matcher.matchCount(), 0);
  EXPECT_EQ(matcher.execute("unclosed"), 0);
  EXPECT_EQ(matcher.matchValue(1), "");
  EXPECT_EQ(matcher.subMatch(1, 1), "");
  EXPECT_EQ(matcher.subMatchCount(), 0);
  EXPECT_EQ(matcher.replace("abc", "x"), "abc");
}

TEST(RegexMatcherTest, EmptyTextHasOnlyTheEmptyMatch) {
  RegexMatcher matcher;
  ASSERT_TRUE(matcher.create("(x*)"));
  // An empty string_view and "" each give one empty match. Group 1 still exists, so "$1" expands
  // to nothing and yields "[]".
  EXPECT_EQ(matcher.execute(std::string_view()), 1);
  EXPECT_EQ(matcher.matchValue(1), "");
  EXPECT_EQ(matcher.subMatchCount(), 1);
  EXPECT_EQ(matcher.replace(std::string_view(), "[$1]"), "[]");
  EXPECT_EQ(matcher.execute(""), 1);
}

TEST(RegexMatcherTest, CreateAgainDropsTheOldMatches) {
  RegexMatcher matcher;
  ASSERT_TRUE(matcher.create("(\\d)(\\d)"));
  ASSERT_EQ(matcher.execute("12 34"), 2);
  EXPECT_EQ(matcher.subMatchCount(), 2);

  // create clears the match list and subMatchCount before any new execute.
  ASSERT_TRUE(matcher.create("x"));
  EXPECT_EQ(matcher.getPattern(), "x");
  EXPECT_EQ(matcher.matchCount(), 0);
  EXPECT_EQ(matcher.matchValue(1), "");
  EXPECT_EQ(matcher.subMatchCount(), 0);
  EXPECT_EQ(matcher.execute("y"), 0);
  EXPECT_EQ(matcher.subMatchCount(), 0);
}

TEST(RegexMatcherTest, CopyKeepsTheMatchesOfItsTimeAndRunsOnItsOwn) {
  RegexMatcher original;
  ASSERT_TRUE(original.create("(\\d+)"));
  original.execute("7 8");
  // The copy keeps its own pattern and match list. Running either matcher afterwards leaves the
  // other's results as they were.
  RegexMatcher copy = original;

  original.execute("1 2 3");
  EXPECT_EQ(copy.matchCount(), 2);
  EXPECT_EQ(copy.subMatch(2, 1), "8");
  EXPECT_EQ(copy.execute("9"), 1);
  EXPECT_EQ(copy.subMatch(1, 1), "9");
  EXPECT_EQ(original.matchCount(), 3);
  EXPECT_EQ(original.subMatch(3, 1), "3");
  EXPECT_EQ(copy.getPattern(), "(\\d+)");
}

TEST(RegexMatcherTest, CatastrophicPatternStopsAtTheLimit) {
  RegexMatcher matcher;
  // On 40 a's followed by b, "(a+)+$" backtracks exponentially at the second position. The "x" at
  // position 0 is found first, so execute returns that one match with limitHit set, well within
  // the time bound.
  ASSERT_TRUE(matcher.create("x|(a+)+$"));
  const std::string text = "x" + std::string(40, 'a') + "b";

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(matcher.execute(text), 1);  // the match before the limit is kept
  const auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_TRUE(matcher.limitHit());
  EXPECT_EQ(matcher.matchValue(1), "x");
  EXPECT_LT(elapsed, std::chrono::seconds(5));

  // A run that stays under the limit clears the flag again.
  EXPECT_EQ(matcher.execute("xx"), 2);
  EXPECT_FALSE(matcher.limitHit());
}

TEST(RegexMatcherTest, LowerLimitStopsEarlier) {
  RegexMatcher matcher;
  ASSERT_TRUE(matcher.create("(a|aa)+$"));
  // With 22 a's and a b, "(a|aa)+$" finishes under the default limit but exceeds a limit of 1000
  // set by setMatchLimit.
  const std::string text = std::string(22, 'a') + "b";
  matcher.execute(text);
  EXPECT_FALSE(matcher.limitHit());

  matcher.setMatchLimit(1000);
  matcher.execute(text);
  EXPECT_TRUE(matcher.limitHit());
}

// Texts of the same length, or one buffer changed in place, must never be
// mixed up, and a match list must keep its text while later runs take in
// others.
TEST(RegexMatcherTest, SuccessiveTextsAreNeverMixedUp) {
  RegexMatcher first;
  RegexMatcher second;
  ASSERT_TRUE(first.create(gbk("(宝.)")));
  ASSERT_TRUE(second.create(gbk("(宝.)")));

  // page is rewritten in place with a text of the same length; second must see the new bytes, not
  // the ones first matched.
  std::string page = gbk("宝贝");
  ASSERT_EQ(first.execute(page), 1);
  page = gbk("宝石");  // same buffer, same length
  ASSERT_EQ(second.execute(page), 1);
  EXPECT_EQ(gbkToUtf8(second.subMatch(1, 1)), "宝石");

  // After three more texts second reports only the last one, while first still returns its own
  // match, so each keeps the text its matches came from.
  for (const char* other : {"宝剑", "宝塔", "宝库"}) second.execute(gbk(other));
  EXPECT_EQ(gbkToUtf8(second.subMatch(1, 1)), "宝库");
  EXPECT_EQ(gbkToUtf8(first.subMatch(1, 1)), "宝贝");
}

// Several patterns over one subject find what each finds over the text, and
// their groups come back as GBK slices of it, also after the subject is gone.
TEST(RegexMatcherTest, SeveralPatternsShareOneSubject) {
  // The \r\n and the stray 0x80 byte sit between the matches, so converting to UTF-8 and mapping
  // offsets back has to cross them.
  const std::string page = gbk("<b>宝贝</b>\r\n<i>12.5元</i>\x80<b>石</b>");
  RegexMatcher names;
  RegexMatcher prices;
  ASSERT_TRUE(names.create(gbk("<b>(.*?)</b>")));
  ASSERT_TRUE(prices.create(gbk("<i>([\\d.]+)元</i>")));
  {
    // The subject holds the GBK bytes and their UTF-8 form. Both matchers run over it, and the
    // scope closes before any group is read, so the groups must outlive the subject.
    const RegexSubject subject(page);
    EXPECT_EQ(subject.gbk(), page);
    EXPECT_EQ(subject.utf8(), gbkToUtf8(page));
    ASSERT_EQ(names.execute(subject), 2);
    ASSERT_EQ(prices.execute(subject), 1);
  }
  EXPECT_EQ(gbkToUtf8(names.subMatch(1, 1)), "宝贝");
  EXPECT_EQ(gbkToUtf8(names.subMatch(2, 1)), "石");
  EXPECT_EQ(prices.subMatch(1, 1), "12.5");

  RegexMatcher alone;
  ASSERT_TRUE(alone.create(gbk("<b>(.*?)</b>")));
  ASSERT_EQ(alone.execute(page), 2);
  // Running over the raw page gives the same group bytes as running through the subject.
  EXPECT_EQ(alone.subMatch(2, 1), names.subMatch(2, 1));

  // An empty subject gives no matches and clears the old ones.
  EXPECT_EQ(names.execute(RegexSubject()), 0);
  EXPECT_EQ(names.subMatch(1, 1), "");
}

// Copies of one matcher on four threads, two threads on each text, every
// other round over one subject that the two share.
TEST(RegexMatcherTest, CopiesRunOnSeveralThreads) {
  RegexMatcher original;
  ASSERT_TRUE(original.create(gbk("<b>(.*?)</b>")));
  std::vector<std::string> texts;
  std::vector<RegexSubject> subjects;
  for (int t = 0; t < 2; ++t) {
    std::string text;
    // Text t numbers its items t*100+i, so match i of text k must read k*100+i-1 followed by 宝.
    for (int i = 0; i < 50; ++i) text += "<b>" + std::to_string(t * 100 + i) + "宝</b>";
    texts.push_back(gbk(text));
    subjects.emplace_back(texts.back());
  }
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    // Each thread owns a copy of original taken by value; mutable lets execute change it. texts
    // and subjects are only read, and each thread writes only its own wrong[t].
    threads.emplace_back([&, t, copy = original]() mutable {
      const std::size_t k = t % 2;
      for (int round = 0; round < 20; ++round) {
        // Odd rounds run over the shared subject, even rounds over the raw text.
        const int count = round % 2 ? copy.execute(subjects[k]) : copy.execute(texts[k]);
        if (count != 50) ++wrong[t];
        for (int i = 1; i <= 50; ++i) {
          if (gbkToUtf8(copy.subMatch(i, 1)) !=
              std::to_string(k * 100 + static_cast<std::size_t>(i) - 1) + "宝")
            ++wrong[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(wrong.size(), 0));
}

// Groups read ahead of their match and the next match starts behind them: the
// mapping back to GBK offsets has to step both ways over Chinese text.
TEST(RegexMatcherTest, GroupsAheadOfTheirMatchMapBack) {
  std::string text;
  // Every seventh item puts an ASCII "a" before the 宝, so ASCII and two-byte characters interleave
  // across the 300 items.
  for (int i = 0; i < 300; ++i) text += i % 7 == 0 ? "a宝" : "宝";
  text += "贝x";
  RegexMatcher matcher;
  // The lookahead captures 贝 and x at the end of the text, far ahead of each match. The next match
  // then starts at the following 宝, behind those groups.
  ASSERT_TRUE(matcher.create(gbk("(宝)(?=.*(贝)(x))")));
  const int count = matcher.execute(gbk(text));
  ASSERT_EQ(count, 300);
  for (int i = 1; i <= count; ++i) {
    ASSERT_EQ(gbkToUtf8(matcher.subMatch(i, 1)), "宝") << i;
    ASSERT_EQ(gbkToUtf8(matcher.subMatch(i, 2)), "贝") << i;
    ASSERT_EQ(matcher.subMatch(i, 3), "x") << i;
  }
}

// Every double-byte GBK character must reach the pattern engine as the same
// character that the code-page conversion gives: a pattern holding all the
// characters of one lead byte has to match the text of those characters.
TEST(RegexMatcherTest, EveryDoubleByteCharacterMatchesItself) {
  // Lead bytes 0x81 to 0xFE each pair with trail bytes 0x40 to 0xFE except 0x7F, giving 190
  // characters per lead byte.
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    std::string text;
    std::string pattern;
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      text += pair;
      // A pair that converts to "?" is escaped, so the engine matches a literal question mark
      // instead of reading a quantifier.
      pattern += gbkToUtf8(pair) == "?" ? "\\?" : pair;
    }
    RegexMatcher matcher;
    // Ignore-case is off, so case folding cannot let one character match a different one.
    ASSERT_TRUE(matcher.create(pattern, false)) << lead;
    ASSERT_EQ(matcher.execute(text), 1) << "lead byte " << lead;
    EXPECT_EQ(matcher.matchValue(1), text);
  }
}

// Broken GBK (stray lead bytes, 0x80, 0xFF, a cut pair) is matched character
// by character as the conversion reads it, and comes back byte for byte.
TEST(RegexMatcherTest, BrokenGbkComesBackUnchanged) {
  const std::string text = "a\x81 \xB1\xA6\x80\xFF\xB1\x7F\xB1";
  RegexMatcher matcher;
  // "[\s\S]" matches any single character, so concatenating every match must rebuild the input
  // byte for byte, and converting each match must agree with converting the whole.
  ASSERT_TRUE(matcher.create("[\\s\\S]"));
  const int count = matcher.execute(text);
  std::string joined;
  std::string converted;
  for (int i = 1; i <= count; ++i) {
    joined += matcher.matchValue(i);
    converted += gbkToUtf8(matcher.matchValue(i));
  }
  EXPECT_EQ(joined, text);
  EXPECT_EQ(converted, gbkToUtf8(text));
  EXPECT_EQ(gbkToUtf8(matcher.matchValue(4)), "宝");
}

}  // namespace
}  // namespace tessaly
