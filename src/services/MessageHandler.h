#pragma once
// Handler<M>: a callable subscribed to messages of type M, with the two notions of sameness the router
// needs:
//   identity — the very same callable object (copies of one Handler share it);
//   equality — bound to the same target object and the same member function.
// Make one with Handler<M>::Bind(object, &Class::Method) (equal to every other Bind of the same pair) or
// Handler<M>::From(lambda) (a new callable each time, equal only to itself and its copies).

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>

namespace vantry {

// The type-erased part shared by handlers of every message type.
class HandlerBase {
 public:
  HandlerBase() = default;
  const void* Target() const { return _core ? _core->target : nullptr; }
  bool IdenticalTo(const HandlerBase& other) const { return _core && _core == other._core; }
  bool EqualTo(const HandlerBase& other) const {
    if (IdenticalTo(other)) return true;
    if (!_core || !other._core || _core->method.empty()) return false;
    return _core->target == other._core->target && _core->method == other._core->method &&
           _core->methodType == other._core->methodType;
  }
  void Invoke(const void* message) const { _core->call(message); }

 protected:
  struct Core {
    const void* target = nullptr;
    std::string method;  // bytes of the member-function pointer; empty for a plain callable
    std::type_index methodType = typeid(void);
    std::function<void(const void*)> call;
  };
  explicit HandlerBase(std::shared_ptr<const Core> core) : _core(std::move(core)) {}
  std::shared_ptr<const Core> _core;
};

template <class M>
class Handler : public HandlerBase {
 public:
  template <class C>
  static Handler Bind(C* object, void (C::*method)(const M&)) {
    auto core = std::make_shared<Core>();
    core->target = object;
    core->method.assign(reinterpret_cast<const char*>(&method), sizeof method);
    core->methodType = typeid(method);
    core->call = [object, method](const void* m) { (object->*method)(*static_cast<const M*>(m)); };
    return Handler(std::move(core));
  }
  template <class F>
  static Handler From(F&& fn, const void* target = nullptr) {
    auto core = std::make_shared<Core>();
    core->target = target;
    core->call = [f = std::forward<F>(fn)](const void* m) { f(*static_cast<const M*>(m)); };
    return Handler(std::move(core));
  }

 private:
  explicit Handler(std::shared_ptr<const Core> core) : HandlerBase(std::move(core)) {}
};

}  // namespace vantry
