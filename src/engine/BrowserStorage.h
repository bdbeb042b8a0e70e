#pragma once
// BrowserStorage: the browser build's persistent files. A folder of the page's file system is backed by
// IndexedDB (IDBFS): its content is loaded before the game starts, and copied back after every atomic
// write and when the page is hidden or closed. Where the browser gives the page no IndexedDB (private
// modes, blocked storage), the folder lives in memory only and Persistent() says so. Page thread only.
//
// The copy to IndexedDB finishes a moment after it starts, and a page closed or reloaded meanwhile loses
// it. Files that must survive that (keystores, preferences) are also kept in a write-through journal in
// the page's localStorage, which is written before the call returns: one entry per change, replayed into
// the folder at start after IndexedDB's content and before anything reads, and removed once a copy to
// IndexedDB that contains it has finished.

#include <functional>
#include <string>

namespace vantry::engine {

class BrowserStorage {
 public:
  // Mounts `folder` and loads what IndexedDB holds for it, then what the journal holds; `ready` runs once
  // that is done (or failed).
  static void Mount(const std::string& folder, std::function<void()> ready);
  static bool Persistent() { return _persistent; }
  // Copies the folder to IndexedDB soon; requests while a copy runs are folded into one more copy.
  static void RequestSync();

  // Journals the file at `path` (a path of the page's file system inside the mounted folder) as it is
  // now. False when the journal cannot take it (too big, localStorage full or blocked): the file then
  // reaches IndexedDB with the next copy only.
  static bool Keep(const std::string& path);
  // Journals the removal of the file or folder at `path`.
  static bool KeepRemoval(const std::string& path);

  // For the page's bridge.
  static void Mounted(bool persistent, int replayed);
  static void Synced();

 private:
  static inline std::function<void()> _ready;
  static inline bool _persistent = false;
  static inline bool _syncing = false;
  static inline bool _again = false;
};

}  // namespace vantry::engine
