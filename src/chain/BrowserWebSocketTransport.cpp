// The browser build's websocket transport: the page's WebSocket through <emscripten/websocket.h>. The
// transport's "thread" is the page's one thread; events arrive from the browser's event loop between
// frames, and posted actions run from browser timers. Every callback checks that its transport still
// lives, so nothing runs after the destructor. Browsers answer pings themselves and give pages no way to
// send one: idle connections are left to the browser's own dead-peer detection.

#include <emscripten/eventloop.h>
#include <emscripten/websocket.h>

#include <map>
#include <memory>

#include "chain/WebSocketTransport.h"

namespace vantry::chain {

namespace {

class BrowserWebSocketTransport final : public WebSocketTransport {
 public:
  BrowserWebSocketTransport(Events events, WebSocketSettings settings)
      : _events(std::move(events)), _settings(settings), _alive(std::make_shared<bool>(true)) {}

  ~BrowserWebSocketTransport() override { Stop(); }

  // One thread: nothing is running while this runs. Later posts and socket events are dropped.
  void Stop() override {
    *_alive = false;
    Drop();
  }

  void Post(std::function<void()> action, double delaySeconds) override {
    auto* posted = new Posted{std::move(action), _alive};
    emscripten_set_timeout(
        [](void* user) {
          std::unique_ptr<Posted> p(static_cast<Posted*>(user));
          if (*p->alive) p->action();
        },
        delaySeconds * 1000, posted);
  }

  void Open(const std::string& url) override {
    if (_socket > 0) return;
    if (url.rfind("ws://", 0) != 0 && url.rfind("wss://", 0) != 0) {
      Post([this] { Ended("refused: only ws and wss addresses are opened"); }, 0);
      _socket = -1;  // counts as "being made" until the refusal is reported
      return;
    }
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    attributes.url = url.c_str();
    attributes.createOnMainThread = EM_TRUE;
    EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attributes);
    if (socket <= 0) {
      Post([this] { Ended("the page could not open a websocket"); }, 0);
      _socket = -1;
      return;
    }
    _socket = socket;
    _open = false;
    emscripten_websocket_set_onopen_callback(socket, this, OnOpen);
    emscripten_websocket_set_onmessage_callback(socket, this, OnMessage);
    emscripten_websocket_set_onerror_callback(socket, this, OnError);
    emscripten_websocket_set_onclose_callback(socket, this, OnClose);
    const int attempt = ++_attempt;
    Post(
        [this, attempt] {
          if (attempt == _attempt && _socket > 0 && !_open) Ended("connection attempt timed out");
        },
        _settings.connectTimeoutSeconds);
  }

  void Send(std::string message) override {
    if (_socket > 0 && _open) emscripten_websocket_send_utf8_text(_socket, message.c_str());
  }

  void Close() override {
    if (_socket > 0) Ended("closed");
  }

  bool OnTransportThread() const override { return true; }

 private:
  struct Posted {
    std::function<void()> action;
    std::shared_ptr<bool> alive;
  };

  static BrowserWebSocketTransport* Of(int socket, void* user) {
    auto* self = static_cast<BrowserWebSocketTransport*>(user);
    // Events of a socket already dropped, or of a stopped transport, are ignored.
    return *self->_alive && self->_socket == socket ? self : nullptr;
  }

  static EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent* e, void* user) {
    if (auto* self = Of(e->socket, user)) {
      self->_open = true;
      if (self->_events.opened) self->_events.opened();
    }
    return EM_TRUE;
  }

  static EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* e, void* user) {
    auto* self = Of(e->socket, user);
    if (!self) return EM_TRUE;
    if (e->numBytes > self->_settings.maxMessageBytes) {
      self->Ended("message larger than " + std::to_string(self->_settings.maxMessageBytes) + " bytes");
      return EM_TRUE;
    }
    if (!e->isText) return EM_TRUE;  // the node speaks JSON text only
    // Text messages arrive with a terminating zero counted in numBytes.
    std::string text(reinterpret_cast<const char*>(e->data), e->numBytes > 0 ? e->numBytes - 1 : 0);
    if (self->_events.received) self->_events.received(std::move(text));
    return EM_TRUE;
  }

  static EM_BOOL OnError(int, const EmscriptenWebSocketErrorEvent* e, void* user) {
    if (auto* self = Of(e->socket, user)) self->Ended("connection failed");
    return EM_TRUE;
  }

  static EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent* e, void* user) {
    if (auto* self = Of(e->socket, user))
      self->Ended(std::string("connection closed (code ") + std::to_string(e->code) + ")");
    return EM_TRUE;
  }

  // Ends the connection of the last Open once: `closed` follows, a later Open may start again.
  void Ended(const std::string& reason) {
    if (_socket == 0) return;
    Drop();
    if (_events.closed) _events.closed(reason);
  }

  void Drop() {
    if (_socket > 0) {
      emscripten_websocket_close(_socket, 1000, "");
      emscripten_websocket_delete(_socket);
    }
    _socket = 0;
    _open = false;
  }

  Events _events;
  WebSocketSettings _settings;
  std::shared_ptr<bool> _alive;
  EMSCRIPTEN_WEBSOCKET_T _socket = 0;  // 0: none; -1: a refused Open whose `closed` is still to come
  bool _open = false;
  int _attempt = 0;
};

}  // namespace

std::unique_ptr<WebSocketTransport> MakePlatformWebSocketTransport(WebSocketTransport::Events events,
                                                                   WebSocketSettings settings) {
  return std::make_unique<BrowserWebSocketTransport>(std::move(events), settings);
}

}  // namespace vantry::chain
