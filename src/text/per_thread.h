#pragma once

#include <pthread.h>

namespace tessaly {

// One T per thread, made on its first use there and deleted when the
// thread ends. Use it instead of a thread_local object with a destructor:
// MinGW-w64's emulated thread storage may free such an object's memory
// before its destructor runs at thread exit, which then works on freed
// memory. A thread key hands its destructor the object itself. Create one
// PerThread per purpose, as a function-local static that lives as long as
// the process.
template <typename T>
class PerThread {
 public:
  PerThread() {
    pthread_key_create(&m_key, [](void* value) { delete static_cast<T*>(value); });
  }
  PerThread(const PerThread&) = delete;
  PerThread& operator=(const PerThread&) = delete;

  T& get() {
    auto* value = static_cast<T*>(pthread_getspecific(m_key));
    if (value == nullptr) {
      value = new T();
      pthread_setspecific(m_key, value);
    }
    return *value;
  }

 private:
  pthread_key_t m_key{};
};

}  // namespace tessaly
