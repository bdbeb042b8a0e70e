#include "core/DeepLinkChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/Log.h"

namespace vantry::core {

namespace fs = std::filesystem;

namespace {

bool MakeAddress(const fs::path& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string& p = path.native();
  if (p.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  return true;
}

// The folder of the socket: created private, and refused when someone else owns it or may enter it.
Status PrivateFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  ::chmod(folder.c_str(), 0700);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return Fail("cannot use " + folder.string() + ": " + std::strerror(errno));
  if (st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
    return Fail("refusing " + folder.string() + ": not private to this user");
  return Success();
}

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Connects a non-blocking socket to `addr` before `deadline`. A listener whose queue is full makes
// connect() fail with EAGAIN at once (it never blocks): try again until the deadline. Returns the socket,
// or -1 with errno set (ETIMEDOUT when the queue stayed full).
int ConnectBefore(const sockaddr_un& addr, Clock::time_point deadline) {
  for (;;) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
    int err = errno;
    if (err == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int soErr = 0;
      socklen_t len = sizeof soErr;
      if (::poll(&p, 1, RemainingMs(deadline)) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len) == 0 &&
          soErr == 0)
        return fd;
      err = soErr != 0 ? soErr : ETIMEDOUT;
    }
    ::close(fd);
    if (err != EAGAIN && err != EINTR) {
      errno = err;
      return -1;
    }
    if (RemainingMs(deadline) == 0) {
      errno = ETIMEDOUT;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Whether a game answers at `addr`: it accepts the connection and writes its greeting before `deadline`.
// A socket whose owner is gone, stopped or too busy to accept counts as not answering.
bool OwnerAnswers(const sockaddr_un& addr, Clock::time_point deadline) {
  int fd = ConnectBefore(addr, deadline);
  if (fd < 0) return false;
  std::string got;
  while (got.size() < std::strlen(DeepLinkChannel::Greeting)) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, RemainingMs(deadline)) != 1) break;
    char chunk[16];
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    got.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return got.rfind(DeepLinkChannel::Greeting, 0) == 0;
}

// The identity of the socket file at `path` (device, inode), or {0, 0} when there is none.
std::pair<dev_t, ino_t> FileIdentity(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_dev, st.st_ino};
}

}  // namespace

fs::path DeepLinkChannel::DefaultPath() {
  if (const char* v = std::getenv("VANTRY_DEEPLINK_SOCKET"); v && *v) return v;
  if (const char* v = std::getenv("XDG_RUNTIME_DIR"); v && *v) return fs::path(v) / "vantry" / "deeplink.sock";
  return fs::path("/tmp") / ("vantry-" + std::to_string(::getuid())) / "deeplink.sock";
}

DeepLinkChannel::~DeepLinkChannel() {
  for (auto& [fd, buffer] : _peers) ::close(fd);
  if (_listen >= 0) {
    ::close(_listen);
    // Another game may have replaced our socket while we did not answer: leave its file alone.
    if (FileIdentity(_path) == _identity) ::unlink(_path.c_str());
  }
}

Status DeepLinkChannel::Listen(const fs::path& path) {
  if (auto ok = PrivateFolder(path.parent_path()); !ok) return ok;
  sockaddr_un addr{};
  if (!MakeAddress(path, addr)) return Fail("socket path too long: " + path.string());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(std::string("socket: ") + std::strerror(errno));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == EADDRINUSE) {
    // A socket file is there: live when its game answers in time; else it was left by a game that ended
    // abruptly, or its game is stopped or stuck, and the socket is taken over when it is ours.
    if (OwnerAnswers(addr, Clock::now() + AnswerTimeout)) {
      ::close(fd);
      return Fail("another game is already receiving deep links at " + path.string());
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && (st.st_uid != ::getuid() || !S_ISSOCK(st.st_mode))) {
      ::close(fd);
      return Fail("refusing " + path.string() + ": not a socket of this user");
    }
    Log::Warning("The deep-link socket " + path.string() + " did not answer; this game takes it over");
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      return Fail(std::string("bind: ") + std::strerror(errno));
    }
  }
  if (::listen(fd, 8) != 0) {
    ::close(fd);
    return Fail(std::string("listen: ") + std::strerror(errno));
  }
  _listen = fd;
  _path = path;
  _identity = FileIdentity(path);
  return Success();
}

void DeepLinkChannel::Poll(const std::function<void(const std::string&)>& deliver) {
  if (_listen < 0) return;
  for (;;) {
    int peer = ::accept4(_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (peer < 0) break;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
      Log::Warning("Deep link from another user refused");
      ::close(peer);
      continue;
    }
    // Tells a starting game's probe that this one is alive; senders of URLs never read it.
    (void)::send(peer, Greeting, std::strlen(Greeting), MSG_NOSIGNAL);
    _peers[peer];
  }
  for (auto it = _peers.begin(); it != _peers.end();) {
    char chunk[4096];
    bool closed = false;
    for (;;) {
      ssize_t n = ::read(it->first, chunk, sizeof chunk);
      if (n > 0) {
        it->second.append(chunk, static_cast<std::size_t>(n));
        if (it->second.size() > MaxUrlBytes + 1) {
          Log::Warning("Deep link too long, refused");
          closed = true;
          break;
        }
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closed = true;
      break;
    }
    std::string& buffer = it->second;
    for (auto nl = buffer.find('\n'); nl != std::string::npos && !buffer.empty(); nl = buffer.find('\n')) {
      std::string url = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      if (!url.empty() && url.back() == '\r') url.pop_back();
      if (url.rfind(Scheme, 0) == 0)
        deliver(url);
      else
        Log::Warning("Deep link refused: not a vantry:// address");
    }
    if (closed) {
      ::close(it->first);
      it = _peers.erase(it);
    } else {
      ++it;
    }
  }
}

Status DeepLinkChannel::Send(const fs::path& path, const std::string& url) {
  if (url.size() > MaxUrlBytes) return Fail("deep link too long");
  sockaddr_un addr{};
  if (!MakeAddress(path, addr)) return Fail("socket path too long: " + path.string());
  auto deadline = Clock::now() + AnswerTimeout;
  int fd = ConnectBefore(addr, deadline);
  if (fd < 0) return Fail("no running game at " + path.string() + ": " + std::strerror(errno));
  std::string line = url + "\n";
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      if (::poll(&out, 1, RemainingMs(deadline)) == 1) continue;
      errno = ETIMEDOUT;
    }
    if (n <= 0) {
      ::close(fd);
      return Fail(std::string("send: ") + std::strerror(errno));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
  return Success();
}

}  // namespace vantry::core
