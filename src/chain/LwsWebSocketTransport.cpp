#include "chain/LwsWebSocketTransport.h"

#include <libwebsockets.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "chain/ClusterEndpoints.h"
#include "core/Log.h"

namespace vantry::chain {
namespace {

using Clock = std::chrono::steady_clock;

// The parts of a ws:// or wss:// address that the connect call takes.
struct WsAddress {
  bool tls = false;
  std::string host;
  int port = 0;
  std::string path;
};

bool SafeForRequestLine(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; });
}

std::optional<WsAddress> ParseAddress(std::string_view url) {
  WsAddress out;
  if (url.starts_with("ws://")) {
    url.remove_prefix(5);
    out.port = 80;
  } else if (url.starts_with("wss://")) {
    url.remove_prefix(6);
    out.tls = true;
    out.port = 443;
  } else {
    return std::nullopt;
  }
  const std::size_t slash = url.find('/');
  std::string_view authority = url.substr(0, slash);
  out.path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
  std::string_view rest;
  if (authority.starts_with('[')) {  // [IPv6]
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    out.host = std::string(authority.substr(1, close - 1));
    rest = authority.substr(close + 1);
  } else {
    const std::size_t colon = authority.rfind(':');
    out.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) rest = authority.substr(colon);
  }
  if (!rest.empty()) {
    if (rest.size() < 2 || rest.size() > 6 || rest[0] != ':') return std::nullopt;
    int port = 0;
    for (char c : rest.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    out.port = port;
  }
  if (out.host.empty() || !SafeForRequestLine(out.host) || !SafeForRequestLine(out.path)) return std::nullopt;
  return out;
}

void EmitLibraryLog(int, const char* line) {
  std::string text(line ? line : "");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  core::Log::Info("websocket library: " + text);
}

// The close frame's code and text, e.g. "closed by the node (1001 closed by admin)".
std::string PeerCloseReason(const void* in, std::size_t len) {
  const auto* bytes = static_cast<const unsigned char*>(in);
  if (!bytes || len < 2) return "closed by the node";
  const int code = bytes[0] << 8 | bytes[1];
  std::string text(reinterpret_cast<const char*>(bytes + 2), len - 2);
  return "closed by the node (" + std::to_string(code) + (text.empty() ? "" : " " + text) + ")";
}

int LwsCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len);

// The timer that wakes the service loop for the next posted action. The library runs a timer that is
// already due before it polls and then polls without a timeout, so the timer interrupts the poll itself.
struct Wake {
  lws_sorted_usec_list_t sul;  // first: the library hands back a pointer to it
  lws_context* context;
};

void WakeUp(lws_sorted_usec_list_t* sul) { lws_cancel_service(reinterpret_cast<Wake*>(sul)->context); }

const lws_protocols Protocols[] = {
    {"vantry-json-rpc", &LwsCallback, 0, 64 * 1024, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

class LwsTransport final : public WebSocketTransport {
 public:
  LwsTransport(Events events, WebSocketSettings settings) : _events(std::move(events)), _settings(settings) {
    static std::once_flag logSetUp;
    std::call_once(logSetUp, [] { lws_set_log_level(LLL_ERR, &EmitLibraryLog); });
    _idlePolicy.secs_since_valid_ping = static_cast<std::uint16_t>(settings.pingAfterIdleSeconds);
    _idlePolicy.secs_since_valid_hangup = static_cast<std::uint16_t>(settings.hangUpAfterIdleSeconds);
    std::memset(&_creation, 0, sizeof _creation);
    _creation.port = CONTEXT_PORT_NO_LISTEN;
    _creation.protocols = Protocols;
    _creation.gid = -1;
    _creation.uid = -1;
    _creation.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    _creation.user = this;
    _creation.timeout_secs = settings.connectTimeoutSeconds;
    _creation.connect_timeout_secs = settings.connectTimeoutSeconds;
    _thread = std::thread([this] { Run(); });
  }

  ~LwsTransport() override { LwsTransport::Stop(); }

  void Stop() override {
    {
      std::lock_guard lock(_mutex);
      _stopping = true;
      if (_context && !_contextGone) lws_cancel_service(_context);
    }
    if (_thread.joinable()) _thread.join();
  }

  void Post(std::function<void()> action, double delaySeconds) override {
    const auto delay =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, delaySeconds)));
    std::lock_guard lock(_mutex);
    if (_stopping) return;  // would never run
    _posted.push_back(Posted{Clock::now() + delay, _nextSeq++, std::move(action)});
    if (_context && !OnTransportThread()) lws_cancel_service(_context);
  }

  void Open(const std::string& url) override {
    if (_active) return;
    auto address = ParseAddress(url);
    _active = true;
    if (!address) return Finish(nullptr, "not a ws:// or wss:// address: " + ClusterEndpoints::Redacted(url));
    if (!_context) return Finish(nullptr, "the websocket library did not start");
    _address = *address;
    _hostHeader = _address.host + ":" + std::to_string(_address.port);
    lws_client_connect_info connect;
    std::memset(&connect, 0, sizeof connect);
    connect.context = _context;
    connect.address = _address.host.c_str();
    connect.port = _address.port;
    connect.path = _address.path.c_str();
    connect.host = _hostHeader.c_str();
    connect.origin = _hostHeader.c_str();
    connect.ssl_connection = _address.tls ? LCCSCF_USE_SSL : 0;
    connect.local_protocol_name = Protocols[0].name;
    connect.retry_and_idle_policy = &_idlePolicy;
    _connecting = true;
    lws* wsi = lws_client_connect_via_info(&connect);
    _connecting = false;
    if (!_active) return;  // failed and reported while connecting
    if (!wsi) return Finish(nullptr, "could not start connecting to " + url);
    _wsi = wsi;
  }

  void Send(std::string message) override {
    if (!_wsi || !_established) return;
    _outbox.push_back(std::move(message));
    lws_callback_on_writable(_wsi);
  }

  void Close() override {
    if (!_wsi) return;
    if (_established) {
      _closeRequested = true;
      lws_callback_on_writable(_wsi);
    } else {
      lws_set_timeout(_wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
    }
  }

  bool OnTransportThread() const override { return std::this_thread::get_id() == _threadId.load(); }

  int Handle(lws* wsi, lws_callback_reasons reason, void* in, std::size_t len) {
    const bool ours = wsi == _wsi || (_connecting && _active);
    switch (reason) {
      case LWS_CALLBACK_CLIENT_ESTABLISHED:
        if (!ours) break;
        _wsi = wsi;
        _established = true;
        if (!_stopping) _events.opened();
        break;
      case LWS_CALLBACK_CLIENT_RECEIVE:
        if (!ours) break;
        return Receive(wsi, in, len);
      case LWS_CALLBACK_CLIENT_WRITEABLE:
        if (!ours) break;
        return Write(wsi);
      case LWS_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER:
        if (ours) return AppendHeaders(wsi, in, len);
        break;
      case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
        if (ours) _closeReason = PeerCloseReason(in, len);
        break;
      case LWS_CALLBACK_CLIENT_CONNECTION_ERROR: {
        const char* text = static_cast<const char*>(in);
        const std::size_t n = text ? (len ? len : strnlen(text, 256)) : 0;
        if (ours) Finish(wsi, "could not connect: " + (n ? std::string(text, n) : std::string("unknown error")));
        break;
      }
      case LWS_CALLBACK_CLIENT_CLOSED:
        if (ours) Finish(wsi, _closeReason.empty() ? "connection closed" : _closeReason);
        break;
      case LWS_CALLBACK_WSI_DESTROY:
        if (ours) Finish(wsi, _closeReason.empty() ? "connection ended" : _closeReason);
        break;
      default: break;
    }
    return 0;
  }

 private:
  struct Posted {
    Clock::time_point due;
    std::uint64_t seq;
    std::function<void()> action;
  };

  void Run() {
    _threadId = std::this_thread::get_id();
    // The context is made here rather than by the caller: making it loads the system's CA certificates,
    // tens of milliseconds the main thread would otherwise spend before its first frame. Until then Post
    // only queues (the loop runs what is queued once the context exists) and Stop only flags.
    lws_context* context = lws_create_context(&_creation);
    if (!context) core::Log::Warning("websocket: the library could not start; no connection will open");
    {
      std::lock_guard lock(_mutex);
      _context = context;
      _wake.context = context;
    }
    while (!_stopping) {
      if (_context) lws_service(_context, 0);
      RunDue();
      if (!_context) {  // nothing to service: wait for posted actions by polling gently
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    // The context ends on the thread that serviced it. Destroying it closes a connection still open; its
    // callbacks see _stopping and stay quiet. Under the lock, so no other thread's Post or Stop wakes a
    // context that is going.
    std::lock_guard lock(_mutex);
    if (_context) lws_context_destroy(_context);
    _contextGone = true;
  }

  // Runs every posted action that is due, then arranges to wake for the next one.
  void RunDue() {
    for (;;) {
      std::vector<Posted> due;
      std::optional<Clock::time_point> next;
      {
        std::lock_guard lock(_mutex);
        const auto now = Clock::now();
        auto split = std::partition(_posted.begin(), _posted.end(), [&](const Posted& p) { return p.due > now; });
        std::move(split, _posted.end(), std::back_inserter(due));
        _posted.erase(split, _posted.end());
        for (const Posted& p : _posted) next = next ? std::min(*next, p.due) : p.due;
      }
      if (due.empty()) {
        if (next && _context) {
          const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(*next - Clock::now()).count();
          lws_sul_schedule(_context, 0, &_wake.sul, &WakeUp, std::max<lws_usec_t>(1, wait));
        }
        return;
      }
      std::sort(due.begin(), due.end(),
                [](const Posted& a, const Posted& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
      for (Posted& p : due) {
        if (_stopping) return;
        p.action();
      }
    }
  }

  int Receive(lws* wsi, const void* in, std::size_t len) {
    if (_inbox.size() + len > _settings.maxMessageBytes) {
      _closeReason = "a message larger than " + std::to_string(_settings.maxMessageBytes) + " bytes";
      return -1;
    }
    _inbox.append(static_cast<const char*>(in), len);
    if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) != 0) return 0;
    std::string message;
    message.swap(_inbox);
    if (!_stopping && !lws_frame_is_binary(wsi)) _events.received(std::move(message));
    return 0;
  }

  // The settings' headers, into the upgrade request the library is writing at *in (len bytes left).
  int AppendHeaders(lws* wsi, void* in, std::size_t len) {
    auto** position = static_cast<unsigned char**>(in);
    unsigned char* end = *position + len;
    for (const auto& [name, value] : _settings.headers) {
      const std::string field = name + ":";
      if (lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char*>(field.c_str()),
                                      reinterpret_cast<const unsigned char*>(value.data()),
                                      static_cast<int>(value.size()), position, end) != 0) {
        _closeReason = "the websocket headers do not fit the upgrade request";
        return -1;
      }
    }
    return 0;
  }

  int Write(lws* wsi) {
    if (_closeRequested) {
      lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
      return -1;
    }
    if (_outbox.empty()) return 0;
    const std::string& message = _outbox.front();
    _writeBuffer.resize(LWS_PRE + message.size());
    std::memcpy(_writeBuffer.data() + LWS_PRE, message.data(), message.size());
    const int written = lws_write(wsi, _writeBuffer.data() + LWS_PRE, message.size(), LWS_WRITE_TEXT);
    if (written < static_cast<int>(message.size())) {
      _closeReason = "sending failed";
      return -1;
    }
    _outbox.pop_front();
    if (!_outbox.empty()) lws_callback_on_writable(wsi);
    return 0;
  }

  // Ends the current attempt once: resets the connection state and reports `closed`.
  void Finish(lws*, std::string reason) {
    if (!_active) return;
    _active = false;
    _wsi = nullptr;
    _established = false;
    _closeRequested = false;
    _closeReason.clear();
    _outbox.clear();
    _inbox.clear();
    if (!_stopping) _events.closed(std::move(reason));
  }

  Events _events;
  WebSocketSettings _settings;
  lws_retry_bo_t _idlePolicy{};
  lws_context_creation_info _creation{};
  lws_context* _context = nullptr;  // set by the transport thread under _mutex when it starts
  Wake _wake{{}, nullptr};
  std::atomic<bool> _stopping{false};
  std::atomic<std::thread::id> _threadId{};

  std::mutex _mutex;  // guards _posted, _nextSeq, _contextGone, and waking the context from other threads
  std::vector<Posted> _posted;
  std::uint64_t _nextSeq = 0;
  bool _contextGone = false;  // the thread has destroyed the context

  // Connection state: the transport thread only.
  WsAddress _address;
  std::string _hostHeader;
  lws* _wsi = nullptr;
  bool _active = false;      // an Open is in progress or connected, its `closed` not reported yet
  bool _connecting = false;  // inside the library's connect call
  bool _established = false;
  bool _closeRequested = false;
  std::string _closeReason;
  std::deque<std::string> _outbox;
  std::string _inbox;
  std::vector<unsigned char> _writeBuffer;

  std::thread _thread;  // last: started once every other member exists
};

int LwsCallback(lws* wsi, lws_callback_reasons reason, void*, void* in, std::size_t len) {
  lws_context* context = wsi ? lws_get_context(wsi) : nullptr;
  auto* self = context ? static_cast<LwsTransport*>(lws_context_user(context)) : nullptr;
  return self ? self->Handle(wsi, reason, in, len) : 0;
}

}  // namespace

std::unique_ptr<WebSocketTransport> MakeLwsWebSocketTransport(WebSocketTransport::Events events,
                                                              WebSocketSettings settings) {
  return std::make_unique<LwsTransport>(std::move(events), settings);
}

std::unique_ptr<WebSocketTransport> MakePlatformWebSocketTransport(WebSocketTransport::Events events,
                                                                   WebSocketSettings settings) {
  return MakeLwsWebSocketTransport(std::move(events), settings);
}

}  // namespace vantry::chain
