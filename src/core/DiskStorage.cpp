/*
 * Maps slash-separated relative names onto files below one root folder. Names are checked by
 * IsInside before they are joined to the root for any disk access. The empty name stands for the
 * root itself: Exists, List and Describe accept it, while reading, writing, removing and renaming
 * refuse it.
 */
#include "core/DiskStorage.h"

#include <algorithm>
#include <system_error>

#include "core/AtomicFile.h"

namespace vantry::core {

namespace fs = std::filesystem;

bool Storage::IsInside(std::string_view path) {
  if (path.empty()) return true;
  if (path.front() == '/' || path.back() == '/' || path.find('\0') != std::string_view::npos) return false;
  // Checks each part between slashes. With "a/b" the parts start at 0 and 2, then start becomes 4,
  // past the size of 3, and the loop ends. With "a//b" the second part is empty, so the name is
  // refused.
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = std::min(path.find('/', start), path.size());
    std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

DiskStorage::DiskStorage(fs::path root) : _root(std::move(root)) {}

std::size_t DiskStorage::RemoveStaleTemporaries() const { return core::RemoveStaleTemporaries(_root); }

std::optional<std::string> DiskStorage::Read(std::string_view path) const {
  if (path.empty() || !IsInside(path)) return std::nullopt;
  std::error_code ec;
  // Follows links; a folder or a missing file gives nullopt.
  if (!fs::is_regular_file(_root / path, ec)) return std::nullopt;
  return ReadWholeFile(_root / path);
}

Status DiskStorage::WriteAtomically(std::string_view path, std::string_view content, Access access,
                                    Durability durability) {
  if (path.empty() || !IsInside(path)) return Fail("refusing to write outside the data folder: " + std::string(path));
  using fs::perms;
  perms mode = access == Access::Private
                   ? perms::owner_read | perms::owner_write
                   : perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
  return WriteFileAtomically(_root / path, content, mode, durability);
}

bool DiskStorage::Exists(std::string_view path) const {
  std::error_code ec;
  // Looks at the link itself, not its target, so even a dangling link counts.
  return IsInside(path) && fs::exists(fs::symlink_status(_root / path, ec));
}

Status DiskStorage::Remove(std::string_view path) {
  if (path.empty() || !IsInside(path)) return Fail("refusing to remove outside the data folder: " + std::string(path));
  std::error_code ec;
  // Takes a folder with everything in it; a path that does not exist is no error, so removing
  // twice succeeds.
  fs::remove_all(_root / path, ec);
  if (ec) return Fail("cannot remove " + Describe(path) + ": " + ec.message());
  return Success();
}

Status DiskStorage::Rename(std::string_view from, std::string_view to) {
  if (from.empty() || to.empty() || !IsInside(from) || !IsInside(to))
    return Fail("refusing to rename outside the data folder");
  std::error_code ec;
  fs::rename(_root / from, _root / to, ec);
  if (ec) return Fail("cannot rename " + Describe(from) + ": " + ec.message());
  return Success();
}

std::vector<std::string> DiskStorage::List(std::string_view folder) const {
  std::vector<std::string> names;
  if (!IsInside(folder)) return names;
  std::error_code ec;
  // A missing folder gives an empty list, and an error midway ends the loop with the names found
  // so far. The sort below is needed because directory order is unspecified.
  for (fs::directory_iterator it(_root / folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string DiskStorage::Describe(std::string_view path) const {
  return path.empty() ? _root.string() : (_root / path).string();
}

}  // namespace vantry::core
