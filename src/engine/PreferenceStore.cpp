/*
 * Open replaces the whole map from the file, the getters and setters work on memory alone, and
 * Save writes the map back when `_dirty` is set. Values keep their type, integer or text, through
 * the round trip.
 */
#include "engine/PreferenceStore.h"

#include <nlohmann/json.hpp>

#include "core/Log.h"

namespace vantry::engine {

void PreferenceStore::Open(core::Storage& storage, std::string file) {
  _storage = &storage;
  _file = std::move(file);
  _values.clear();
  // Changes not saved before a second Open are dropped.
  _dirty = false;
  auto text = storage.Read(_file);
  if (!text) return;
  // With exceptions turned off, bad JSON comes back as a discarded value, tested next.
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    (void)storage.Rename(_file, _file + ".corrupt");
    core::Log::Warning("Preferences file was unreadable and has been set aside: " + storage.Describe(_file));
    return;
  }
  // Entries of other types, such as 1.5 or true, are skipped, so the next write leaves them out of
  // the file.
  for (auto& [key, value] : json.items()) {
    if (value.is_number_integer())
      _values[key] = value.get<std::int64_t>();
    else if (value.is_string())
      _values[key] = value.get<std::string>();
  }
}

// Deleting an absent key leaves the flag alone and causes no write.
void PreferenceStore::DeleteKey(const std::string& key) { _dirty |= _values.erase(key) > 0; }

void PreferenceStore::DeleteAll() {
  _dirty |= !_values.empty();
  _values.clear();
}

std::int64_t PreferenceStore::GetInt(const std::string& key, std::int64_t fallback) const {
  auto it = _values.find(key);
  if (it == _values.end()) return fallback;
  // A key holding text yields the fallback here; nothing is converted.
  if (auto* v = std::get_if<std::int64_t>(&it->second)) return *v;
  return fallback;
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& fallback) const {
  auto it = _values.find(key);
  if (it == _values.end()) return fallback;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return fallback;
}

void PreferenceStore::SetInt(const std::string& key, std::int64_t value) {
  _values[key] = value;
  _dirty = true;
}

void PreferenceStore::SetString(const std::string& key, std::string value) {
  _values[key] = std::move(value);
  _dirty = true;
}

core::Status PreferenceStore::Save() {
  if (!_dirty) return core::Success();
  if (!_storage) return core::Fail("preferences have no file");
  nlohmann::json json = nlohmann::json::object();
  for (auto& entry : _values) std::visit([&](auto& v) { json[entry.first] = v; }, entry.second);
  auto status = _storage->WriteAtomically(_file, json.dump());
  if (status) status = _storage->Flush();
  // Cleared only once both write and flush succeed, so a failed Save is tried again by the next
  // call.
  if (status) _dirty = false;
  return status;
}

}  // namespace vantry::engine
