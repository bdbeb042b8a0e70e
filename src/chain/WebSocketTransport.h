#pragma once
// WebSocketTransport: the seam between the streaming RPC client and the library that moves websocket
// frames. The desktop build uses libwebsockets (LwsWebSocketTransport.h); a browser build can plug in
// the page's WebSocket. A transport owns one thread (or event loop) on which every event and every
// posted action runs, one at a time, in order.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantry::chain {

struct WebSocketSettings {
  // Seconds a connection attempt (TCP, TLS and the upgrade) may take.
  unsigned connectTimeoutSeconds = 10;
  // A message larger than this closes the connection instead of filling memory, bytes.
  std::size_t maxMessageBytes = 16 * 1024 * 1024;
  // Seconds of silence after which the transport pings, and after which it hangs up on a peer that
  // did not answer (a half-open TCP connection otherwise looks alive for minutes).
  unsigned pingAfterIdleSeconds = 20;
  unsigned hangUpAfterIdleSeconds = 30;
  // Sent with the upgrade request (a provider's key, say): name and value, checked by whoever sets them
  // (no line breaks). Their values are never logged.
  std::vector<std::pair<std::string, std::string>> headers;
};

class WebSocketTransport {
 public:
  // The transport's events, each called on the transport's thread.
  struct Events {
    // The connection of the last Open is established.
    std::function<void()> opened;
    // One whole text message.
    std::function<void(std::string message)> received;
    // The connection of the last Open failed or ended (once per Open).
    std::function<void(std::string reason)> closed;
  };

  // Stops the thread (as Stop does). No event and no posted action runs after the destructor has returned.
  // @warning Never destroy a transport on its own thread (from an event or a posted action).
  virtual ~WebSocketTransport() = default;

  // Any thread but the transport's: ends its thread and waits for it. An event or posted action that is
  // running meanwhile finishes, and may still call the transport (its Post is then dropped); none starts
  // after Stop has returned. The object stays whole until it is destroyed, which is what lets an owner
  // stop it while its actions still reach it through the owner. Idempotent.
  virtual void Stop() = 0;

  // Any thread: runs `action` on the transport's thread once `delaySeconds` have passed; actions with
  // the same due time run in posting order.
  virtual void Post(std::function<void()> action, double delaySeconds = 0) = 0;

  // The operations below are for the transport's thread only (call them from an event or a posted action).

  // Starts connecting to a ws:// or wss:// address (TLS certificates are verified); ends in `opened` or
  // `closed`. Ignored while a connection is open or being made.
  virtual void Open(const std::string& url) = 0;
  // Sends one text message while the connection is open; dropped otherwise.
  virtual void Send(std::string message) = 0;
  // Closes the connection normally; `closed` follows.
  virtual void Close() = 0;
  // Whether the calling thread is the transport's thread.
  virtual bool OnTransportThread() const = 0;
};

// This platform's transport: libwebsockets with its own thread on the desktop, the page's WebSocket in a
// browser (whose "transport thread" is the page's one thread).
std::unique_ptr<WebSocketTransport> MakePlatformWebSocketTransport(WebSocketTransport::Events events,
                                                                   WebSocketSettings settings = {});

}  // namespace vantry::chain
