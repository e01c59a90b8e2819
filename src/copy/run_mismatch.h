#pragma once

#include <cstddef>
#include <string>

#include "shared/package_format.h"

namespace tessaly {

struct RunDefinition;

// Why an unfinished run cannot go on as the run asked for now.
enum class RunMismatchKind {
  none,
  otherFormat,   // it writes the other package format
  otherOrder,    // the same items in another order
  otherList,     // another item list
  otherOptions,  // an option that shapes rows was set otherwise
};

// The mismatch and what each front end needs to word it.
struct RunMismatch {
  RunMismatchKind kind = RunMismatchKind::none;
  PackageFormat recordedFormat = PackageFormat::assistant5;
  PackageFormat wantedFormat = PackageFormat::assistant5;
  std::size_t recordedItems = 0;  // otherList: the items of the unfinished run
  std::size_t missingItems = 0;   // otherList: how many of them the new list lacks
  // otherOptions: the first option line that differs ("name=value", GBK),
  // empty when that side has no more lines.
  std::string recordedOption{};
  std::string wantedOption{};

  explicit operator bool() const { return kind != RunMismatchKind::none; }
};

// Why a run recorded as `recorded` cannot go on as `wanted`; none when it can.
RunMismatch definitionMismatch(const RunDefinition& recorded, const RunDefinition& wanted);

// The reason in the user's words: "它复制的是另一个宝贝列表（…）" in GBK for
// the window and the operation log, "it copies another item list (…)" in
// UTF-8 for the command line.
std::string chineseMismatchText(const RunMismatch& mismatch);
std::string englishMismatchText(const RunMismatch& mismatch);

}  // namespace tessaly
