#include "engine/BrowserFileStorage.h"

#include "core/Log.h"
#include "engine/BrowserStorage.h"

namespace vantry::engine {

std::string BrowserFileStorage::Where(std::string_view path) const { return (_folder.Root() / path).string(); }

core::Status BrowserFileStorage::Synced(core::Status status) {
  if (status) BrowserStorage::RequestSync();
  return status;
}

void BrowserFileStorage::Kept(bool kept, std::string_view path) {
  if (!kept && BrowserStorage::Persistent())
    core::Log::Warning("Storage: " + std::string(path) + " is not journaled; it is kept once IndexedDB has it");
}

// A Replaceable write still asks for the IndexedDB copy (requests are coalesced): the cache should outlive the page.
// A Synced one is journaled too, so it is kept from the moment this returns.
core::Status BrowserFileStorage::WriteAtomically(std::string_view path, std::string_view content, Access access,
                                                 core::Durability durability) {
  auto status = _folder.WriteAtomically(path, content, access, durability);
  if (status && durability == core::Durability::Synced) Kept(BrowserStorage::Keep(Where(path)), path);
  return Synced(status);
}

core::Status BrowserFileStorage::Remove(std::string_view path) {
  auto status = _folder.Remove(path);
  if (status) Kept(BrowserStorage::KeepRemoval(Where(path)), path);
  return Synced(status);
}

// The new name is journaled with the content it has; the old name's removal only when that worked, so a
// file too big for the journal is found under its old name rather than under neither.
core::Status BrowserFileStorage::Rename(std::string_view from, std::string_view to) {
  auto status = _folder.Rename(from, to);
  if (status) Kept(BrowserStorage::Keep(Where(to)) && BrowserStorage::KeepRemoval(Where(from)), to);
  return Synced(status);
}

core::Status BrowserFileStorage::Flush() {
  BrowserStorage::RequestSync();
  return core::Success();
}

std::string BrowserFileStorage::Describe(std::string_view path) const {
  return _folder.Describe(path) + (BrowserStorage::Persistent() ? " (IndexedDB)" : " (this page only)");
}

}  // namespace vantry::engine
