/*
 * Each line or close flushes from the front slot: its unwritten lines go to the log, and only a
 * closed slot hands on its failures and is dropped.
 */
#include "copy/picture_log.h"

namespace tessaly {

void PictureLog::line(SlotRef slot, std::string text) {
  slot->lines.push_back(std::move(text));
  flush();
}

void PictureLog::close(SlotRef slot) {
  slot->closed = true;
  flush();
}

void PictureLog::flush() {
  while (!m_slots.empty()) {
    Slot& first = m_slots.front();
    for (; first.written < first.lines.size(); ++first.written)
      m_scope.log(first.lines[first.written]);
    if (!first.closed) return;
    for (PictureFailure& failure : first.failures) m_failures.push_back(std::move(failure));
    m_slots.pop_front();
  }
}

}  // namespace tessaly
