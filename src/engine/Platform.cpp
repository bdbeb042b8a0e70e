/*
 * Starts with in-memory storage and a recording URL opener, so neither reference is null before
 * the real ones are handed over.
 */
#include "engine/Platform.h"

#include "core/MemoryStorage.h"

namespace vantry::engine {

Platform::Platform() : _urls(std::make_unique<RecordingUrlOpener>()), _data(std::make_unique<core::MemoryStorage>()) {}

Platform::~Platform() = default;

void Platform::UseStorage(std::unique_ptr<core::Storage> data, std::unique_ptr<core::Storage> preferenceFolder,
                          const std::string& preferenceFile) {
  _data = std::move(data);
  _preferenceFolder = std::move(preferenceFolder);
  // Opened last: the store keeps a pointer to the storage now owned here.
  _preferences.Open(_preferenceFolder ? *_preferenceFolder : *_data, preferenceFile);
}

}  // namespace vantry::engine
