#include "engine/BrowserFileStorage.h"

#include "engine/BrowserStorage.h"

namespace vantry::engine {

core::Status BrowserFileStorage::Synced(core::Status status) {
  if (status) BrowserStorage::RequestSync();
  return status;
}

// A Replaceable write still asks for the IndexedDB copy (requests are coalesced): the cache should outlive the page.
core::Status BrowserFileStorage::WriteAtomically(std::string_view path, std::string_view content, Access access,
                                                 core::Durability durability) {
  return Synced(_folder.WriteAtomically(path, content, access, durability));
}

core::Status BrowserFileStorage::Remove(std::string_view path) { return Synced(_folder.Remove(path)); }

core::Status BrowserFileStorage::Rename(std::string_view from, std::string_view to) {
  return Synced(_folder.Rename(from, to));
}

core::Status BrowserFileStorage::Flush() {
  BrowserStorage::RequestSync();
  return core::Success();
}

std::string BrowserFileStorage::Describe(std::string_view path) const {
  return _folder.Describe(path) + (BrowserStorage::Persistent() ? " (IndexedDB)" : " (this page only)");
}

}  // namespace vantry::engine
