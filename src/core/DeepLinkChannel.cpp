#include "core/DeepLinkChannel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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
    ::unlink(_path.c_str());
  }
}

Status DeepLinkChannel::Listen(const fs::path& path) {
  if (auto ok = PrivateFolder(path.parent_path()); !ok) return ok;
  sockaddr_un addr{};
  if (!MakeAddress(path, addr)) return Fail("socket path too long: " + path.string());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(std::string("socket: ") + std::strerror(errno));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == EADDRINUSE) {
    // A socket file is there: live when someone answers, else left over from a game that ended abruptly.
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool live = ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(probe);
    if (live) {
      ::close(fd);
      return Fail("another game is already receiving deep links at " + path.string());
    }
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
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(std::string("socket: ") + std::strerror(errno));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::string reason = std::strerror(errno);
    ::close(fd);
    return Fail("no running game at " + path.string() + ": " + reason);
  }
  std::string line = url + "\n";
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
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
