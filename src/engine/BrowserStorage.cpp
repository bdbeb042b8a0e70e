/*
 * Joins Emscripten's in-memory file system, IndexedDB through IDBFS, and a localStorage journal.
 * Mount installs the journal object on Module first, because the mount's callback replays it; that
 * callback comes back into C++ through vantry_storage_mounted, which sets the flag that Keep,
 * KeepRemoval and RequestSync test. Until then those three have no effect. Copies to IndexedDB run
 * one at a time: RequestSync starts one, and vantry_storage_synced ends it and starts a follow-up
 * if one was asked for meanwhile.
 */
#include "engine/BrowserStorage.h"

#include <emscripten.h>

#include "core/Log.h"

namespace vantry::engine {

namespace {

// The journal: localStorage items "vantry-journal:<folder>:<sequence>:<page>", each a JSON object
// {op: "put", path, mode, data (base64)} or {op: "rm", path}, applied in sequence order. The page part
// keeps two tabs of the same game from replacing each other's items. Only the entries this page wrote or
// replayed (`known`, key to path) are ever removed: another tab's copy to IndexedDB does not contain its changes.
// An entry that does not parse or points outside the folder is dropped unapplied.
// clang-format off
EM_JS(void, vantry_journal_install, (const char* folderText), {
  let folder = UTF8ToString(folderText);
  while (folder.endsWith("/")) folder = folder.slice(0, -1);
  const prefix = "vantry-journal:" + folder + ":";
  const page = Math.random().toString(36).slice(2, 10);
  const biggest = 256 * 1024;
  const store = () => {
    try {
      // Reading window.localStorage can itself throw when the browser blocks storage, so the
      // access sits inside the try.
      return window.localStorage || null;
    } catch (e) {
      return null;
    }
  };
  const sequenceOf = (key) => Number(key.slice(prefix.length).split(":")[0]);
  const inside = (path) => typeof path === "string" && path.startsWith(folder + "/") &&
      !path.slice(folder.length + 1).split("/").some((part) => part === "" || part === "." || part === "..");
  const covers = (older, newer) => older === newer || older.startsWith(newer + "/");
  const encode = (bytes) => {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  };
  const decode = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const removeTree = (path) => {
    let stat;
    try {
      // stat throws for a missing path; a removal whose target is already gone then counts as
      // applied.
      stat = FS.stat(path);
    } catch (e) {
      return;
    }
    if (!FS.isDir(stat.mode)) return FS.unlink(path);
    for (const name of FS.readdir(path)) if (name !== "." && name !== "..") removeTree(path + "/" + name);
    FS.rmdir(path);
  };
  const journal = {
    known: new Map(),
    next: 1,
    append(entry) {
      const ls = store();
      if (!ls) return false;
      // The number is padded to twelve digits, so 7 is stored as 000000000007, which sequenceOf
      // reads back as 7.
      const key = prefix + String(journal.next).padStart(12, "0") + ":" + page;
      try {
        ls.setItem(key, JSON.stringify(entry));
      } catch (e) {
        return false;
      }
      // Older entries go only after setItem has worked, so a full localStorage leaves the path's
      // previous entry in place. An entry for a folder also replaces those of the paths below it.
      journal.next++;
      journal.known.forEach((path, older) => {
        if (!covers(path, entry.path)) return;
        ls.removeItem(older);
        journal.known.delete(older);
      });
      // Recorded after the sweep above, which would otherwise match the new entry's own path and
      // delete it.
      journal.known.set(key, entry.path);
      return true;
    },
    put(path) {
      if (!inside(path)) return false;
      try {
        const stat = FS.stat(path);
        // A file of exactly 262144 bytes is still taken; as base64 it grows to 349528 characters.
        if (!FS.isFile(stat.mode) || stat.size > biggest) return false;
        // The mask keeps the permission bits and drops the file type: 0100644 becomes 0644.
        return journal.append({op: "put", path, mode: stat.mode & 4095, data: encode(FS.readFile(path))});
      } catch (e) {
        return false;
      }
    },
    remove(path) {
      return inside(path) && journal.append({op: "rm", path});
    },
    replay() {
      const ls = store();
      if (!ls) return 0;
      // Keys are collected before anything is removed, as removing an item during the walk could
      // shift the indexes and skip entries.
      const keys = [];
      for (let i = 0; i < ls.length; i++) {
        const key = ls.key(i);
        if (key && key.startsWith(prefix)) keys.push(key);
      }
      // Two tabs can use the same number; comparing the whole key then settles the order by the
      // page part.
      keys.sort((a, b) => sequenceOf(a) - sequenceOf(b) || (a < b ? -1 : 1));
      let applied = 0;
      for (const key of keys) {
        let entry = null;
        // Text that does not parse leaves entry null, which the check below drops.
        try {
          entry = JSON.parse(ls.getItem(key));
        } catch (e) {
        }
        const put = entry && entry.op === "put" && typeof entry.data === "string";
        if (!entry || !inside(entry.path) || !(put || entry.op === "rm")) {
          console.warn("vantry: dropped a journal entry that cannot apply: " + key);
          ls.removeItem(key);
          continue;
        }
        try {
          if (put) {
            const bytes = decode(entry.data);
            FS.mkdirTree(entry.path.slice(0, entry.path.lastIndexOf("/")));
            FS.writeFile(entry.path, bytes);
            // 511 is octal 0777; a missing or zero mode falls back to 420, octal 0644.
            FS.chmod(entry.path, (Number(entry.mode) & 511) || 420);
          } else {
            removeTree(entry.path);
          }
          applied++;
        } catch (e) {
          console.warn("vantry: a journal entry could not be applied: " + key + ": " + e);
        }
        journal.known.set(key, entry.path);
        // New entries must sort after the replayed ones: after replaying number 7, next is at
        // least 8.
        journal.next = Math.max(journal.next, sequenceOf(key) + 1);
      }
      return applied;
    },
    trim(upTo) {
      const ls = store();
      if (!ls) return;
      // An entry added while the copy ran has a higher number and stays: with upTo at 5, entry 6
      // waits for the next copy.
      journal.known.forEach((path, key) => {
        if (sequenceOf(key) > upTo) return;
        ls.removeItem(key);
        journal.known.delete(key);
      });
    },
  };
  Module.vantryJournal = journal;
});
// clang-format on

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
    _vantry_storage_mounted(0, 0);
  };
  let probe;
  try {
    if (!window.indexedDB) return memoryOnly("no IndexedDB");
    // Opening a throwaway database shows whether IndexedDB really works before the folder is
    // mounted on it.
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
          _vantry_storage_mounted(1, Module.vantryJournal.replay());
        });
  };
});
// clang-format on

// The journal's entries up to the last one written before the copy started are in it once it finishes.
// clang-format off
EM_JS(void, vantry_storage_sync, (), {
  const journal = Module.vantryJournal;
  const upTo = journal.next - 1;
  FS.syncfs(
      false, (err) => {
        if (err) console.warn("vantry: saving to IndexedDB failed: " + err);
        else journal.trim(upTo);
        _vantry_storage_synced();
      });
});
// clang-format on

EM_JS(int, vantry_journal_put, (const char* path), { return Module.vantryJournal.put(UTF8ToString(path)) ? 1 : 0; });

EM_JS(int, vantry_journal_remove, (const char* path),
      { return Module.vantryJournal.remove(UTF8ToString(path)) ? 1 : 0; });

}  // namespace

// Called from JavaScript under its underscore name; the keepalive mark stops the linker from
// dropping a function that no C++ code calls.
extern "C" EMSCRIPTEN_KEEPALIVE void vantry_storage_mounted(int persistent, int replayed) {
  BrowserStorage::Mounted(persistent != 0, replayed);
}
extern "C" EMSCRIPTEN_KEEPALIVE void vantry_storage_synced() { BrowserStorage::Synced(); }

void BrowserStorage::Mount(const std::string& folder, std::function<void()> ready) {
  // Stored before the mount starts, since without IndexedDB the callback arrives before
  // vantry_storage_mount returns.
  _ready = std::move(ready);
  vantry_journal_install(folder.c_str());
  vantry_storage_mount(folder.c_str());
}

void BrowserStorage::Mounted(bool persistent, int replayed) {
  _persistent = persistent;
  if (replayed > 0) {
    core::Log::Info("Storage: " + std::to_string(replayed) +
                    " change(s) from the journal that IndexedDB did not have yet");
    // The folder now holds changes that came from the journal, so a copy starts at once; when it
    // succeeds, the replayed entries are trimmed.
    RequestSync();
  }
  // Moving the callback into a local frees what it captured once it has run; an empty one is
  // skipped.
  if (auto ready = std::move(_ready)) ready();
}

bool BrowserStorage::Keep(const std::string& path) { return _persistent && vantry_journal_put(path.c_str()) != 0; }

bool BrowserStorage::KeepRemoval(const std::string& path) {
  return _persistent && vantry_journal_remove(path.c_str()) != 0;
}

void BrowserStorage::RequestSync() {
  if (!_persistent) return;
  if (_syncing) {
    // The running copy may have read the folder before this change. One flag is enough: five
    // requests during a copy lead to one more copy.
    _again = true;
    return;
  }
  _syncing = true;
  vantry_storage_sync();
}

// Runs after a failed copy too. _syncing is cleared first, or the RequestSync below would only set
// _again and start nothing.
void BrowserStorage::Synced() {
  _syncing = false;
  if (_again) {
    _again = false;
    RequestSync();
  }
}

}  // namespace vantry::engine
