#pragma once
// BrowserFileStorage: the browser build's data folder. The files live in a folder of the page's file
// system that BrowserStorage backs with IndexedDB; every change (a write, a removal, a rename) and every
// Flush asks for a copy to IndexedDB. Synced writes, removals and renames are also journaled before they
// return, so a page closed right after one keeps it; Replaceable writes (caches) reach IndexedDB with the
// next copy only. Page thread only.

#include <filesystem>

#include "core/DiskStorage.h"
#include "core/Storage.h"

namespace vantry::engine {

class BrowserFileStorage final : public core::Storage {
 public:
  explicit BrowserFileStorage(std::filesystem::path root) : _folder(std::move(root)) {}

  std::optional<std::string> Read(std::string_view path) const override { return _folder.Read(path); }
  core::Status WriteAtomically(std::string_view path, std::string_view content, Access access = Access::Shared,
                               core::Durability durability = core::Durability::Synced) override;
  bool Exists(std::string_view path) const override { return _folder.Exists(path); }
  core::Status Remove(std::string_view path) override;
  core::Status Rename(std::string_view from, std::string_view to) override;
  std::vector<std::string> List(std::string_view folder) const override { return _folder.List(folder); }
  core::Status Flush() override;
  std::string Describe(std::string_view path) const override;

 private:
  core::Status Synced(core::Status status);
  // Logs a change the journal could not take.
  static void Kept(bool kept, std::string_view path);
  // `path` in the page's file system.
  std::string Where(std::string_view path) const;
  core::DiskStorage _folder;
};

}  // namespace vantry::engine
