#include "services/MessageRouter.h"

#include "core/Log.h"
#include "services/ServiceFactory.h"

namespace vantry {

void MessageRouter::Awake() { ServiceFactory::Instance().RegisterSingleton<MessageRouter>(this); }

MessageRouter::List& MessageRouter::ListFor(std::type_index type) {
  if (List* list = FindList(type)) return *list;
  _handlers.emplace_back(type, List{});
  return _handlers.back().second;
}

MessageRouter::List* MessageRouter::FindList(std::type_index type) {
  for (auto& [t, list] : _handlers)
    if (t == type) return &list;
  return nullptr;
}

std::size_t MessageRouter::HandlerCount(const std::type_info& type) const {
  for (auto& [t, list] : _handlers)
    if (t == std::type_index(type)) return list.size();
  return 0;
}

void MessageRouter::Raise(std::type_index type, const void* msg, const std::string& messageText) {
  if (!FindList(type)) return;
  _isRaisingMessage = true;
  try {
    // Newest first. The list may grow meanwhile (new handlers wait for the next message) or, through a
    // nested raise, shrink; it is looked up again at each step since `_handlers` itself may grow.
    std::size_t count = FindList(type)->size();
    for (std::size_t i = count; i-- > 0;) {
      List* list = FindList(type);
      if (i >= list->size()) continue;
      HandlerBase handler = (*list)[i].Delegate;  // a copy: the entry may move while it runs
      handler.Invoke(msg);
    }
  } catch (const std::exception& e) {
    _isRaisingMessage = false;
    core::Log::Error("Exception while raising message " + messageText + ": " + core::Demangle(typeid(e).name()) + ": " +
                     e.what());
    return;
  } catch (...) {
    _isRaisingMessage = false;
    core::Log::Error("Exception while raising message " + messageText + ": unknown exception");
    return;
  }
  _isRaisingMessage = false;
  ProcessPendingRemovals();
}

void MessageRouter::ProcessPendingRemovals() {
  auto removals = std::move(_pendingRemovals);
  _pendingRemovals.clear();
  for (const HandlerBase& removed : removals)
    for (auto& [type, list] : _handlers)
      for (std::size_t i = list.size(); i-- > 0;)
        if (list[i].Delegate.EqualTo(removed)) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace vantry
