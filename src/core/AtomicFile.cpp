#include "core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace vantry::core {

namespace fs = std::filesystem;

namespace {
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string TempSuffix() {
  std::random_device rd;
  return ".tmp" + std::to_string(::getpid()) + "." + std::to_string(rd());
}

bool WriteAll(int fd, std::string_view content) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace

Status WriteFileAtomically(const fs::path& path, std::string_view content, fs::perms mode) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) return Fail("cannot create folder " + path.parent_path().string() + ": " + ec.message());

  fs::path temp = path;
  temp += TempSuffix();
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return Fail(Errno("cannot create " + temp.string()));
  ::fchmod(fd, static_cast<mode_t>(mode));  // the umask may have narrowed it; never widens beyond `mode`
  bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
  std::string reason = ok ? std::string() : Errno("cannot write " + temp.string());
  if (::close(fd) != 0 && ok) {
    ok = false;
    reason = Errno("cannot close " + temp.string());
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    reason = Errno("cannot replace " + path.string());
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return Fail(reason);
  }
  // Make the rename itself durable.
  if (path.has_parent_path()) {
    int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return Success();
}

std::optional<std::string> ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return buffer.str();
}

}  // namespace vantry::core
