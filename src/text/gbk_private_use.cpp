/*
 * Maps the GBK pairs that code page 936 gives Private Use Area code points to those code points,
 * and back. Pairs in the three user-defined areas are numbered row by row. The remaining pairs are
 * numbered by walking kRuns in GBK order. The reverse direction reads a table built once from
 * those same two sources, so both directions agree on every pair.
 */
#include "text/gbk_private_use.h"

#include <array>

namespace tessaly {
namespace {

constexpr std::uint32_t kFirst = 0xE000;
constexpr std::uint32_t kLast = 0xE864;

// One user-defined area: leads `firstLead`..`lastLead`, each with the
// trails `firstTrail`..`lastTrail` except 7F, numbered from `firstCode`.
struct Area {
  unsigned firstLead, lastLead, firstTrail, lastTrail;
  std::uint32_t firstCode;
};

// The areas follow on without gaps. The first has 6 leads of 94 trails, 564 code points, and ends
// at U+E233. The second adds 7 × 94 = 658, up to U+E4C5. The third has 7 leads of 96 trails
// (40..A0 without 7F), 672 more, up to U+E765, so the runs begin at U+E766.
constexpr Area kAreas[] = {
    {0xAA, 0xAF, 0xA1, 0xFE, 0xE000},
    {0xF8, 0xFE, 0xA1, 0xFE, 0xE234},
    {0xA1, 0xA7, 0x40, 0xA0, 0xE4C6},
};

// The further pairs as runs in GBK order (trail 7F skipped), numbered on
// from U+E766.
struct Run {
  std::uint16_t first;
  unsigned count;
};

constexpr Run kRuns[] = {
    {0xA2AB, 6},  {0xA2E3, 2},  {0xA2EF, 2}, {0xA2FD, 2},  {0xA4F4, 11}, {0xA5F7, 8},
    {0xA6B9, 8},  {0xA6D9, 7},  {0xA6EC, 2}, {0xA6F3, 1},  {0xA6F6, 9},  {0xA7C2, 15},
    {0xA7F2, 13}, {0xA896, 11}, {0xA8BC, 1}, {0xA8BF, 1},  {0xA8C1, 4},  {0xA8EA, 21},
    {0xA958, 1},  {0xA95B, 1},  {0xA95D, 3}, {0xA989, 13}, {0xA997, 13}, {0xA9F0, 15},
    {0xD7FA, 5},  {0xFE50, 80},
};
constexpr std::uint32_t kRunsFirstCode = 0xE766;

constexpr unsigned runPairCount() {
  unsigned count = 0;
  for (const Run& run : kRuns) count += run.count;
  return count;
}
static_assert(kRunsFirstCode + runPairCount() - 1 == kLast, "the runs end at U+E864");

// Position of a trail among the trails 40..FE without 7F.
unsigned trailIndex(unsigned trail) { return trail - 0x40 - (trail > 0x7F ? 1 : 0); }

// Steps to the next pair in GBK order, skipping trail 7F and wrapping past trail FE to trail 40 of
// the next lead: A27E becomes A280, and A2FE becomes A2FF and then A340.
std::uint16_t nextPair(std::uint16_t pair) {
  ++pair;
  if ((pair & 0xFF) == 0x7F) ++pair;
  if ((pair & 0xFF) == 0xFF) pair = static_cast<std::uint16_t>((pair & 0xFF00) + 0x100 + 0x40);
  return pair;
}

// Every pair by code point, made once.
std::array<std::uint16_t, kLast - kFirst + 1> makePairs() {
  std::array<std::uint16_t, kLast - kFirst + 1> pairs{};
  for (const Area& area : kAreas) {
    for (unsigned lead = area.firstLead; lead <= area.lastLead; ++lead) {
      for (unsigned trail = area.firstTrail; trail <= area.lastTrail; ++trail) {
        if (trail == 0x7F) continue;
        // gbkPrivateUseCodePoint tries the areas before the runs, so every pair these loops visit
        // gets its area number here.
        pairs[gbkPrivateUseCodePoint(lead, trail) - kFirst] =
            static_cast<std::uint16_t>(lead << 8 | trail);
      }
    }
  }
  std::uint32_t code = kRunsFirstCode;
  for (const Run& run : kRuns) {
    std::uint16_t pair = run.first;
    for (unsigned i = 0; i < run.count; ++i, pair = nextPair(pair)) pairs[code++ - kFirst] = pair;
  }
  return pairs;
}

const std::array<std::uint16_t, kLast - kFirst + 1>& pairsByCode() {
  static const auto pairs = makePairs();
  return pairs;
}

}  // namespace

std::uint32_t gbkPrivateUseCodePoint(unsigned lead, unsigned trail) {
  if (trail == 0x7F || trail < 0x40 || trail > 0xFE) return 0;
  for (const Area& area : kAreas) {
    if (lead < area.firstLead || lead > area.lastLead || trail < area.firstTrail ||
        trail > area.lastTrail) {
      continue;
    }
    // Example: in the third area perRow is 95 - 0 + 1 = 96, and A1 80 gives U+E4C6 + 63 = U+E505,
    // because trailIndex(80) leaves out 7F.
    const unsigned perRow = trailIndex(area.lastTrail) - trailIndex(area.firstTrail) + 1;
    return area.firstCode + (lead - area.firstLead) * perRow + trailIndex(trail) -
           trailIndex(area.firstTrail);
  }
  const auto wanted = static_cast<std::uint16_t>(lead << 8 | trail);
  std::uint32_t code = kRunsFirstCode;
  for (const Run& run : kRuns) {
    // A run that starts above the wanted pair cannot hold it, but its count still moves the code
    // point on.
    if (wanted >= run.first) {
      std::uint16_t pair = run.first;
      for (unsigned i = 0; i < run.count; ++i, pair = nextPair(pair)) {
        if (pair == wanted) return code + i;
      }
    }
    code += run.count;
  }
  return 0;
}

std::uint16_t gbkPairOfPrivateUse(std::uint32_t c) {
  return c >= kFirst && c <= kLast ? pairsByCode()[c - kFirst] : 0;
}

}  // namespace tessaly
