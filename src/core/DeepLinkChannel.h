#pragma once
// DeepLinkChannel: how a wallet app's redirect reaches the running game on the desktop. The URL scheme
// handler starts a second `vantry <url>`, which hands the URL over this local socket to the running
// instance and exits. The socket lives in a folder only the user can enter (mode 0700), the listener also
// checks each peer's user id, and only "vantry://" URLs of bounded length are taken.
//
// Path: $VANTRY_DEEPLINK_SOCKET, else $XDG_RUNTIME_DIR/vantry/deeplink.sock, else /tmp/vantry-<uid>/deeplink.sock.
// Main thread only (polled once a frame, never blocks). Listen and Send wait at most AnswerTimeout for
// another game: one that is stopped, stuck or has a full queue never holds up a start.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "core/Result.h"

namespace vantry::core {

class DeepLinkChannel {
 public:
  static constexpr std::size_t MaxUrlBytes = std::size_t{64} * 1024;
  static constexpr const char* Scheme = "vantry://";
  // Written by a listening game to every peer it accepts, so a starting game can tell it is alive.
  static constexpr const char* Greeting = "vantry\n";
  static constexpr std::chrono::milliseconds AnswerTimeout{300};

  static std::filesystem::path DefaultPath();

  DeepLinkChannel() = default;
  ~DeepLinkChannel();
  DeepLinkChannel(const DeepLinkChannel&) = delete;
  DeepLinkChannel& operator=(const DeepLinkChannel&) = delete;

  // Starts listening at `path`. Fails when another game answers there. A socket file whose game does not
  // answer within AnswerTimeout is taken over when it belongs to this user.
  Status Listen(const std::filesystem::path& path);
  bool Listening() const { return _listen >= 0; }
  // Accepts waiting peers and hands every complete URL line to `deliver`.
  void Poll(const std::function<void(const std::string& url)>& deliver);

  // Sends `url` to the game listening at `path` (the second instance's side).
  static Status Send(const std::filesystem::path& path, const std::string& url);

 private:
  int _listen = -1;
  std::filesystem::path _path;
  std::pair<dev_t, ino_t> _identity{0, 0};  // of the socket file we bound, to remove only our own
  std::map<int, std::string> _peers;        // connection → bytes received so far
};

}  // namespace vantry::core
