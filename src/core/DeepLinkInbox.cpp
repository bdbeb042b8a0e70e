/*
 * Fans each URL out to the current subscribers, or queues it while there are none; Subscribe
 * replays that queue through Deliver.
 */
#include "core/DeepLinkInbox.h"

#include <algorithm>

namespace vantry::core {

DeepLinkInbox& DeepLinkInbox::Main() {
  static DeepLinkInbox inbox;
  return inbox;
}

int DeepLinkInbox::Subscribe(Subscriber subscriber) {
  int id = _nextId++;
  _subscribers.emplace_back(id, std::move(subscriber));
  auto waiting = std::move(_waiting);
  _waiting.clear();
  for (auto& url : waiting) Deliver(url);
  return id;
}

void DeepLinkInbox::Unsubscribe(int id) {
  std::erase_if(_subscribers, [id](const auto& s) { return s.first == id; });
}

void DeepLinkInbox::Deliver(const std::string& url) {
  if (_subscribers.empty()) {
    _waiting.push_back(url);
    return;
  }
  // Iterates over a copy, so a callback may subscribe or unsubscribe without invalidating this
  // loop.
  auto subscribers = _subscribers;
  for (auto& [id, s] : subscribers) s(url);
}

}  // namespace vantry::core
