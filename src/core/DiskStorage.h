#pragma once
// DiskStorage: Storage in a folder of the local file system (the desktop's data and preferences folders).
// Writes go through WriteFileAtomically (flushed, then renamed into place); private files get mode 0600.
// A link counts as being there (Exists), so a new keystore never replaces whatever a link points at.

#include <filesystem>

#include "core/Storage.h"

namespace vantry::core {

class DiskStorage final : public Storage {
 public:
  explicit DiskStorage(std::filesystem::path root);

  const std::filesystem::path& Root() const { return _root; }
  // Removes what writers that were killed mid-write left behind (see core::RemoveStaleTemporaries); the
  // game does it once at start. Returns how many files went.
  std::size_t RemoveStaleTemporaries() const;

  std::optional<std::string> Read(std::string_view path) const override;
  Status WriteAtomically(std::string_view path, std::string_view content, Access access = Access::Shared,
                         Durability durability = Durability::Synced) override;
  bool Exists(std::string_view path) const override;
  Status Remove(std::string_view path) override;
  Status Rename(std::string_view from, std::string_view to) override;
  std::vector<std::string> List(std::string_view folder) const override;
  Status Flush() override { return Success(); }
  std::string Describe(std::string_view path) const override;

 private:
  std::filesystem::path _root;
};

}  // namespace vantry::core
