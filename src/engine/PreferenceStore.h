#pragma once
// PreferenceStore: string keys to integers or texts, kept in memory and written to one JSON file of the
// platform's storage with an atomic replace on Save (and on orderly exit). A file that cannot be read as
// such is set aside (renamed with ".corrupt") and the store starts empty, so a damaged file never blocks
// the game. The platform owns the game's store (Application::Preferences). Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "core/Result.h"
#include "core/Storage.h"

namespace vantry::engine {

class PreferenceStore {
 public:
  using Value = std::variant<std::int64_t, std::string>;

  // Reads `file` of `storage` (missing: empty store). Later Saves write there; `storage` must outlive it.
  void Open(core::Storage& storage, std::string file);

  bool HasKey(const std::string& key) const { return _values.count(key) != 0; }
  void DeleteKey(const std::string& key);
  void DeleteAll();
  std::int64_t GetInt(const std::string& key, std::int64_t fallback = 0) const;
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  void SetInt(const std::string& key, std::int64_t value);
  void SetString(const std::string& key, std::string value);

  // Flushes to disk when anything changed since the last save.
  core::Status Save();
  const std::map<std::string, Value>& Entries() const { return _values; }
  // Where the file is kept (empty before Open).
  std::string Describe() const { return _storage ? _storage->Describe(_file) : std::string(); }

 private:
  core::Storage* _storage = nullptr;
  std::string _file;
  std::map<std::string, Value> _values;
  bool _dirty = false;
};

}  // namespace vantry::engine
