#pragma once

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace tessaly {

// Carries values from any thread to its own thread in batches: the first
// value after a batch posts one call of `apply`, which receives every value
// pushed by then, in push order, and comes at most once per 50 ms. Workers
// and page readers report thousands of lines and rows a second; one posted
// call per value (each repainting its widget) would keep the event loop from
// painting and answering the user. Pending batches are dropped with the
// object.
template <typename Value>
class ThreadBatch : public QObject {
 public:
  using Apply = std::function<void(std::vector<Value>)>;

  ThreadBatch(QObject* parent, Apply apply) : QObject(parent), m_apply(std::move(apply)) {}

  void push(Value value) {  // any thread
    std::lock_guard lock(m_mutex);
    m_pending.push_back(std::move(value));
    if (m_posted) return;
    m_posted = true;
    QMetaObject::invokeMethod(
        this, [this] { applyPending(); }, Qt::QueuedConnection);
  }

 private:
  void applyPending() {
    if (m_sinceApply.isValid() && m_sinceApply.elapsed() < kIntervalMs) {
      QTimer::singleShot(kIntervalMs - m_sinceApply.elapsed(), this, [this] { applyPending(); });
      return;
    }
    m_sinceApply.start();
    std::vector<Value> values;
    {
      std::lock_guard lock(m_mutex);
      values.swap(m_pending);
      m_posted = false;
    }
    m_apply(std::move(values));
  }

  static constexpr qint64 kIntervalMs = 50;

  Apply m_apply;
  QElapsedTimer m_sinceApply;
  std::mutex m_mutex;
  std::vector<Value> m_pending;
  bool m_posted = false;
};

// A batch that shows only the latest value pushed, for counts and progress.
template <typename Value, typename Show>
ThreadBatch<Value>* latestValueBatch(QObject* parent, Show show) {
  return new ThreadBatch<Value>(
      parent, [show = std::move(show)](std::vector<Value> values) { show(values.back()); });
}

}  // namespace tessaly
