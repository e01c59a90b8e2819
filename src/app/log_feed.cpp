/*
 * Gathers log lines from any thread under a mutex and appends them to the box in one queued flush.
 */
#include "app/log_feed.h"

#include <QPlainTextEdit>

namespace tessaly {

LogFeed::LogFeed(QPlainTextEdit& box) : QObject(&box), m_box(box) {}

void LogFeed::push(QString line) {
  std::lock_guard lock(m_mutex);
  m_pending.push_back(std::move(line));
  if (m_flushPosted) return;
  m_flushPosted = true;
  QMetaObject::invokeMethod(this, &LogFeed::flush, Qt::QueuedConnection);
}

void LogFeed::flush() {
  QStringList lines;
  {
    std::lock_guard lock(m_mutex);
    // Clearing the flag together with the swap lets the next push post a new flush.
    lines.swap(m_pending);
    m_flushPosted = false;
  }
  m_box.appendPlainText(lines.join(QLatin1Char('\n')));
}

}  // namespace tessaly
