#include "engine/BrowserStorage.h"

#include <emscripten.h>

#include "core/Log.h"

namespace vantry::engine {

namespace {

// Private modes may have no indexedDB at all, or one whose open fails: both end in a memory-only folder.
// clang-format off
EM_JS(void, vantry_storage_mount, (const char* folderText), {
  const folder = UTF8ToString(folderText);
  try {
    FS.mkdirTree(folder);
  } catch (e) {
  }
  const memoryOnly = (why) => {
    console.warn("vantry: storage is memory-only: " + why);
    _vantry_storage_mounted(0);
  };
  let probe;
  try {
    if (!window.indexedDB) return memoryOnly("no IndexedDB");
    probe = indexedDB.open("vantry-probe");
  } catch (e) {
    return memoryOnly(e.message);
  }
  probe.onerror = () => memoryOnly("IndexedDB refused the page");
  probe.onsuccess = () => {
    probe.result.close();
    try {
      FS.mount(IDBFS, {}, folder);
    } catch (e) {
      return memoryOnly(e.message);
    }
    FS.syncfs(
        true, (err) => {
          if (err) return memoryOnly(String(err));
          _vantry_storage_mounted(1);
        });
  };
});
// clang-format on

// clang-format off
EM_JS(void, vantry_storage_sync, (), {
  FS.syncfs(
      false, (err) => {
        if (err) console.warn("vantry: saving to IndexedDB failed: " + err);
        _vantry_storage_synced();
      });
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void vantry_storage_mounted(int persistent) {
  BrowserStorage::Mounted(persistent != 0);
}
extern "C" EMSCRIPTEN_KEEPALIVE void vantry_storage_synced() { BrowserStorage::Synced(); }

void BrowserStorage::Mount(const std::string& folder, std::function<void()> ready) {
  _ready = std::move(ready);
  vantry_storage_mount(folder.c_str());
}

void BrowserStorage::Mounted(bool persistent) {
  _persistent = persistent;
  if (auto ready = std::move(_ready)) ready();
}

void BrowserStorage::RequestSync() {
  if (!_persistent) return;
  if (_syncing) {
    _again = true;
    return;
  }
  _syncing = true;
  vantry_storage_sync();
}

void BrowserStorage::Synced() {
  _syncing = false;
  if (_again) {
    _again = false;
    RequestSync();
  }
}

}  // namespace vantry::engine
