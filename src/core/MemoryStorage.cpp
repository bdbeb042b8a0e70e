/*
 * Keeps files in a sorted map from full path to bytes, with no entries for folders. A folder
 * exists only while some file's path lies below it, so Exists, Remove and List work by scanning
 * the map with Within.
 */
#include "core/MemoryStorage.h"

#include <set>

namespace vantry::core {

namespace {
// Whether `path` is `folder` itself or lies below it.
bool Within(std::string_view path, std::string_view folder) {
  // The slash check keeps siblings apart: "cache2/x" begins with "cache" but is not within it. An
  // empty folder is the root and contains every path.
  return folder.empty() || path == folder ||
         (path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/');
}
}  // namespace

std::optional<std::string> MemoryStorage::Read(std::string_view path) const {
  auto it = _files.find(path);
  if (it == _files.end()) return std::nullopt;
  return it->second;
}

Status MemoryStorage::WriteAtomically(std::string_view path, std::string_view content, Access, Durability) {
  if (path.empty() || !IsInside(path)) return Fail("refusing to write outside the data folder: " + std::string(path));
  // With "a/b" stored, writing "a" or "a/b/c" fails, since "a/b" or "a" would be both file and
  // folder. Writing "a/b" again just replaces it.
  for (auto& [name, bytes] : _files)
    if (name != path && (Within(path, name) || Within(name, path)))
      return Fail("cannot write " + std::string(path) + ": a file and a folder would share a name");
  _files[std::string(path)] = std::string(content);
  return Success();
}

bool MemoryStorage::Exists(std::string_view path) const {
  if (!IsInside(path)) return false;
  for (auto& [name, bytes] : _files)
    if (Within(name, path)) return true;
  return false;
}

Status MemoryStorage::Remove(std::string_view path) {
  if (path.empty() || !IsInside(path)) return Fail("refusing to remove outside the data folder: " + std::string(path));
  // Erasing returns the next iterator, so the scan can remove a whole folder as it goes.
  for (auto it = _files.begin(); it != _files.end();) it = Within(it->first, path) ? _files.erase(it) : std::next(it);
  return Success();
}

Status MemoryStorage::Rename(std::string_view from, std::string_view to) {
  auto it = _files.find(from);
  if (it == _files.end() || to.empty() || !IsInside(to)) return Fail("cannot rename " + std::string(from));
  // The bytes are taken out and the old entry erased before the new one is stored, so renaming a
  // file to its own name keeps it.
  std::string bytes = std::move(it->second);
  _files.erase(it);
  _files[std::string(to)] = std::move(bytes);
  return Success();
}

std::vector<std::string> MemoryStorage::List(std::string_view folder) const {
  // The set merges repeats and sorts: "a/b" and "a/c" listed from the root give a single "a".
  std::set<std::string> names;
  if (!IsInside(folder)) return {};
  for (auto& [name, bytes] : _files) {
    if (!Within(name, folder) || name == folder) continue;
    // Skips the folder and its slash; for "a/b/c" in "a" the rest is "b/c", and the cut at the
    // next slash leaves "b".
    std::string_view rest = std::string_view(name).substr(folder.empty() ? 0 : folder.size() + 1);
    names.insert(std::string(rest.substr(0, rest.find('/'))));
  }
  return {names.begin(), names.end()};
}

}  // namespace vantry::core
