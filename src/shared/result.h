#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "shared/failure_kind.h"

namespace tessaly {

// What an operation that can fail gives back: its value, or the Failure
// that stopped it, in the manner of std::expected (which C++20 lacks).
// Result<void> is an operation without a value: fine, or its Failure.
template <class T>
class [[nodiscard]] Result {
 public:
  // Both implicit, so a function returns its value or its Failure as is.
  Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return m_state.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only of a result that is ok().
  T& value() { return std::get<0>(m_state); }
  const T& value() const { return std::get<0>(m_state); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The failure; only of a result that is not ok().
  const Failure& failure() const { return std::get<1>(m_state); }

 private:
  std::variant<T, Failure> m_state;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : m_failure(std::move(failure)) {}

  bool ok() const { return !m_failure; }
  explicit operator bool() const { return ok(); }
  const Failure& failure() const { return *m_failure; }

 private:
  std::optional<Failure> m_failure;
};

// A choice the user made that cannot be used (an option, a save path), told
// in its own words: `text` (GBK) is the whole message.
inline Failure settingRefusal(std::string text) {
  return Failure{FailureKind::settingRefused, {}, std::move(text)};
}

}  // namespace tessaly
