#pragma once

#include <list>
#include <string>
#include <vector>

#include "copy/run_scope.h"
#include "shared/failure_kind.h"

namespace tessaly {

// A picture of an item that did not end up as a file: its address (empty
// when the file could not even be placed), the file it was meant for and
// why: the kind, and the reason in the library's or the system's words.
// GBK.
struct PictureFailure {
  std::string address;
  std::string path;
  std::string reason;
  FailureKind kind = FailureKind::other;
  long status = 0;  // the HTTP status of an error answer

  friend bool operator==(const PictureFailure&, const PictureFailure&) = default;
};

// The log lines and failures of one item's pictures in the order the
// pictures have in the item, however their transfers end: each picture
// owns a slot, and a slot's lines go out as soon as every slot before it
// is closed. So a picture's first line appears when its turn comes, and
// the lines of pictures that ended early wait for those before them.
class PictureLog {
 public:
  struct Slot {
    std::vector<std::string> lines;
    std::size_t written = 0;
    std::vector<PictureFailure> failures;
    bool closed = false;
  };
  using SlotRef = std::list<Slot>::iterator;

  explicit PictureLog(RunScope& scope) : m_scope(scope) {}

  // A new slot after every other.
  SlotRef open() { return m_slots.emplace(m_slots.end()); }
  // A new slot just before `later`, which is still open.
  SlotRef openBefore(SlotRef later) { return m_slots.emplace(later); }
  void line(SlotRef slot, std::string text);
  void failure(SlotRef slot, PictureFailure failure) {
    slot->failures.push_back(std::move(failure));
  }
  // The slot gets nothing more.
  void close(SlotRef slot);

  // The failures of the slots written out so far, in slot order.
  std::vector<PictureFailure>& writtenFailures() { return m_failures; }

 private:
  void flush();

  RunScope& m_scope;
  std::list<Slot> m_slots;
  std::vector<PictureFailure> m_failures;
};

}  // namespace tessaly
