#pragma once
// BrowserStorage: the browser build's persistent files. A folder of the page's file system is backed by
// IndexedDB (IDBFS): its content is loaded before the game starts, and copied back after every atomic
// write and when the page is hidden or closed. Where the browser gives the page no IndexedDB (private
// modes, blocked storage), the folder lives in memory only and Persistent() says so. Page thread only.

#include <functional>
#include <string>

namespace vantry::engine {

class BrowserStorage {
 public:
  // Mounts `folder` and loads what IndexedDB holds for it; `ready` runs once that is done (or failed).
  static void Mount(const std::string& folder, std::function<void()> ready);
  static bool Persistent() { return _persistent; }
  // Copies the folder to IndexedDB soon; requests while a copy runs are folded into one more copy.
  static void RequestSync();

  // For the page's bridge.
  static void Mounted(bool persistent);
  static void Synced();

 private:
  static inline std::function<void()> _ready;
  static inline bool _persistent = false;
  static inline bool _syncing = false;
  static inline bool _again = false;
};

}  // namespace vantry::engine
