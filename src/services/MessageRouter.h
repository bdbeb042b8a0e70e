#pragma once
// MessageRouter: the typed publish/subscribe bus through which the parts of the game tell each other what
// happened. RaiseMessage calls every handler subscribed to the message's exact type at once, newest
// subscription first, before it returns; there is no queue. Main thread only.
//
// Removal during a raise is deferred until the raise ends and then removes every equal handler from the
// lists of all types; removal outside a raise removes the first equal handler of the given type only.
// An exception escaping a handler ends that dispatch, is logged as one error line and never reaches the
// raiser. Nested raises share one "raising" flag: the inner raise's end clears it.

#include <exception>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "core/TypeName.h"
#include "engine/Component.h"
#include "services/MessageHandler.h"

namespace vantry {

class MessageRouter : public engine::Component {
 public:
  // One registration: the handler and the object it is bound to.
  struct MessageHandler {
    const void* Target;
    HandlerBase Delegate;
  };

  // Registers itself in the service registry.
  void Awake() override;

  template <class T>
  void AddHandler(const Handler<T>& handler) {
    auto& list = ListFor(typeid(T));
    for (auto& entry : list)
      if (entry.Delegate.IdenticalTo(handler)) return;
    list.push_back(MessageHandler{handler.Target(), handler});
  }

  template <class T>
  void RemoveHandler(const Handler<T>& handler) {
    auto* list = FindList(typeid(T));
    if (!list) return;
    for (auto it = list->begin(); it != list->end(); ++it) {
      if (!it->Delegate.EqualTo(handler)) continue;
      if (_isRaisingMessage) {
        _pendingRemovals.push_back(handler);
      } else {
        list->erase(it);
      }
      return;
    }
  }

  // Delivers `msg` to the subscribers of its exact type T.
  template <class T>
  void RaiseMessage(const T& msg) {
    Raise(typeid(T), &msg, core::TypeName<T>());
  }

  // Drops every subscription; the pending removals and the raising flag stay as they are.
  void Reset() { _handlers.clear(); }

  // Subscriptions for `type` (tests and diagnostics).
  std::size_t HandlerCount(const std::type_info& type) const;

 private:
  using List = std::vector<MessageHandler>;
  List& ListFor(std::type_index type);
  List* FindList(std::type_index type);
  void Raise(std::type_index type, const void* msg, const std::string& messageText);
  void ProcessPendingRemovals();

  std::vector<std::pair<std::type_index, List>> _handlers;  // a list, once made for a type, stays
  std::vector<HandlerBase> _pendingRemovals;
  bool _isRaisingMessage = false;
};

}  // namespace vantry
