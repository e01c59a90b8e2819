#pragma once

#include <QWidget>
#include <filesystem>
#include <string>

#include "copy/run_journal.h"

namespace tessaly {

enum class UnfinishedRunChoice { resume, restart, cancel };

// Asks about the unfinished run `prior` of a package before a new run
// starts on it: "继续" / "重新开始" / "取消" with how many of its items
// finished. After a mismatch the run cannot be continued: the reason is
// shown and only "重新开始" / "取消" are offered.
UnfinishedRunChoice askAboutUnfinishedRun(QWidget* parent, const JournalContents& prior,
                                          const RunMismatch& mismatch);

// Asks before a run replaces the package at `package`; true for "覆盖".
bool askToReplacePackage(QWidget* parent, const std::filesystem::path& package);

}  // namespace tessaly
