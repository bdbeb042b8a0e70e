#pragma once
// Result<T>: the value of an operation that can fail, carrying either its value or a readable reason.
// Operations that can fail return one; exceptions do not cross a service boundary.

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace vantry::core {

// The reason an operation failed, for building a Result<T> from either branch.
struct Failure {
  std::string reason;
};

inline Failure Fail(std::string reason) { return Failure{std::move(reason)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : _value(std::move(value)) {}  // NOLINT(google-explicit-constructor): reads as `return value;`
  Result(Failure failure) : _error(std::move(failure.reason)) {}  // NOLINT(google-explicit-constructor)

  bool Ok() const { return _value.has_value(); }
  explicit operator bool() const { return Ok(); }

  // @warning Only on success; asserts otherwise.
  const T& Value() const& {
    assert(_value && "Result::Value on a failure");
    return *_value;
  }
  T& Value() & {
    assert(_value && "Result::Value on a failure");
    return *_value;
  }
  T&& Value() && {
    assert(_value && "Result::Value on a failure");
    return std::move(*_value);
  }
  const T* operator->() const { return &Value(); }
  const T& operator*() const { return Value(); }

  // Empty on success.
  const std::string& Error() const { return _error; }

 private:
  std::optional<T> _value;
  std::string _error;
};

// Result of an operation with no value of its own.
struct Done {};
using Status = Result<Done>;
inline Status Success() { return Done{}; }

}  // namespace vantry::core
