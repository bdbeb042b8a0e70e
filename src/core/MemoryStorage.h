#pragma once
// MemoryStorage: Storage kept in this process's memory only, gone when it ends. The files of a platform
// that was given no storage (tests of scenes, tools that keep nothing).

#include <map>

#include "core/Storage.h"

namespace vantry::core {

class MemoryStorage final : public Storage {
 public:
  std::optional<std::string> Read(std::string_view path) const override;
  Status WriteAtomically(std::string_view path, std::string_view content, Access access = Access::Shared,
                         Durability durability = Durability::Synced) override;
  bool Exists(std::string_view path) const override;
  Status Remove(std::string_view path) override;
  Status Rename(std::string_view from, std::string_view to) override;
  std::vector<std::string> List(std::string_view folder) const override;
  Status Flush() override { return Success(); }
  std::string Describe(std::string_view path) const override { return "memory:" + std::string(path); }

 private:
  std::map<std::string, std::string, std::less<>> _files;  // path → bytes
};

}  // namespace vantry::core
