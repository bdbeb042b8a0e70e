#pragma once
// DeepLinkInbox: where deep links addressed to the game arrive (redirects from the wallet app), whatever
// carried them (the desktop's local socket, a phone's intent). Subscribers get every URL in arrival order;
// URLs that arrive before anyone subscribed wait for the first subscriber. Main thread only.

#include <functional>
#include <string>
#include <vector>

namespace vantry::core {

class DeepLinkInbox {
 public:
  using Subscriber = std::function<void(const std::string& url)>;
  static DeepLinkInbox& Main();

  int Subscribe(Subscriber subscriber);
  void Unsubscribe(int id);
  void Deliver(const std::string& url);

 private:
  std::vector<std::pair<int, Subscriber>> _subscribers;
  std::vector<std::string> _waiting;
  int _nextId = 1;
};

}  // namespace vantry::core
