#pragma once

#include <QObject>
#include <QStringList>
#include <mutex>

class QPlainTextEdit;

namespace tessaly {

// Carries log lines from any thread to the log box in batches: the first
// line after a flush posts one flush to the box's thread, which appends every
// line gathered by then at once. Five workers log thousands of lines a
// second; one append per line would keep the event loop from painting and
// answering the user. The feed belongs to the box and ends with it.
class LogFeed : public QObject {
 public:
  explicit LogFeed(QPlainTextEdit& box);

  void push(QString line);  // any thread

 private:
  void flush();

  QPlainTextEdit& m_box;
  std::mutex m_mutex;
  QStringList m_pending;
  bool m_flushPosted = false;
};

}  // namespace tessaly
