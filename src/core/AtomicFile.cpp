#include "core/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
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

// The folder's descriptor path for openat/linkat ("." for a bare file name).
fs::path FolderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// Opens the file the content is written to before it gets a name. Where the file system supports it
// (O_TMPFILE), the file has no name at all while it is written, so a kill leaves nothing behind; `named`
// stays false and the caller links it under `temp` only once its bytes are on disk. Elsewhere it is
// created as `temp` directly.
int OpenTemporary(const fs::path& path, const fs::path& temp, mode_t mode, bool& named) {
#ifdef O_TMPFILE
  int fd = ::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd >= 0) {
    named = false;
    return fd;
  }
#endif
  named = true;
  return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}

// Whether `name` is `<target>.tmp<pid>.<n>` as written above, and which pid wrote it.
bool IsOurTemporary(const std::string& name, pid_t& pid) {
  auto at = name.rfind(".tmp");
  if (at == std::string::npos || at == 0) return false;
  std::size_t i = at + 4, digits = 0;
  long long value = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && digits < 10; ++i, ++digits)
    value = value * 10 + (name[i] - '0');
  if (digits == 0 || i >= name.size() || name[i] != '.' || value <= 0) return false;
  std::size_t tail = name.size() - i - 1;
  if (tail == 0 || tail > 20) return false;
  for (++i; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  pid = static_cast<pid_t>(value);
  return true;
}

bool ProcessIsGone(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }
}  // namespace

Status WriteFileAtomically(const fs::path& path, std::string_view content, fs::perms mode, Durability durability) {
  const bool synced = durability == Durability::Synced;
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) return Fail("cannot create folder " + path.parent_path().string() + ": " + ec.message());

  fs::path temp = path;
  temp += TempSuffix();
  bool named = true;
  int fd = OpenTemporary(path, temp, static_cast<mode_t>(mode), named);
  if (fd < 0) return Fail(Errno("cannot create " + temp.string()));
  ::fchmod(fd, static_cast<mode_t>(mode));  // the umask may have narrowed it; never widens beyond `mode`
  bool ok = WriteAll(fd, content) && (!synced || ::fsync(fd) == 0);
  std::string reason = ok ? std::string() : Errno("cannot write " + temp.string());
  if (ok && !named) {
    // rename() cannot take an unnamed file, and linkat() never replaces: give it the temporary name now
    // that its bytes are on disk. Only the instant between here and the rename can leave a file behind.
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      named = true;
    } else {
      ok = false;
      reason = Errno("cannot name " + temp.string());
    }
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    reason = Errno("cannot close " + temp.string());
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    reason = Errno("cannot replace " + path.string());
  }
  if (!ok) {
    if (named) ::unlink(temp.c_str());
    return Fail(reason);
  }
  // Make the rename itself durable.
  if (synced && path.has_parent_path()) {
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

Result<std::string> ReadPrivateFile(const fs::path& path, std::size_t maxBytes) {
  // Non-blocking, so a FIFO or device put there cannot hold up the caller; checked on what was opened.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Fail(std::strerror(errno));
  struct stat st {};
  std::string refusal;
  if (::fstat(fd, &st) != 0)
    refusal = std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    refusal = "not a regular file";
  else if (st.st_uid != ::getuid())
    refusal = "owned by another user";
  else if ((st.st_mode & 077) != 0)
    refusal = "other users may read or change it (chmod 600 it)";
  else if (static_cast<std::size_t>(st.st_size) > maxBytes)
    refusal = "longer than " + std::to_string(maxBytes) + " bytes";
  std::string content;
  if (refusal.empty()) {
    char chunk[512];
    for (;;) {
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) refusal = std::strerror(errno);
      if (n <= 0) break;
      content.append(chunk, static_cast<std::size_t>(n));
      if (content.size() > maxBytes) {
        refusal = "longer than " + std::to_string(maxBytes) + " bytes";
        break;
      }
    }
  }
  ::close(fd);
  if (!refusal.empty()) return Fail(refusal);
  return content;
}

std::size_t RemoveStaleTemporaries(const fs::path& folder) {
  std::size_t removed = 0;
  std::error_code ec;
  const uid_t me = ::getuid();
  // Symbolic links are never followed, and only folders and files of this user are looked into or removed.
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (st.st_uid != me) it.disable_recursion_pending();
      continue;
    }
    pid_t pid = 0;
    if (!S_ISREG(st.st_mode) || st.st_uid != me || !IsOurTemporary(it->path().filename().string(), pid)) continue;
    if (ProcessIsGone(pid) && ::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace vantry::core
