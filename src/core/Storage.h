#pragma once
// Storage: the game's files, on paths relative to one root ("wallet.keystore", "prefs.json", "<mint>.png").
// The desktop keeps them in a folder (DiskStorage); a browser keeps them in IndexedDB. A path that is
// empty, absolute, or has an empty, "." or ".." part is refused, so nothing reaches outside the root.
//
// A write replaces the file whole: a reader sees the old content or the new one, never a part, even after
// a crash. On the desktop a write is on disk when it returns. In a browser a Synced write (and a removal
// or rename) is kept when it returns too, in a small journal; the files themselves reach IndexedDB a
// moment later, on Flush or the next change. Replaceable writes there may be lost with a closed page.
// Main thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"

namespace vantry::core {

// How far a write must have reached before it returns.
enum class Durability {
  Synced,      // on disk, the rename too (fsync of file and folder): keystores, preferences
  Replaceable  // atomic but not flushed: a crash may leave the old file or none (caches fetched again)
};

class Storage {
 public:
  // Who may read a file besides this user: others (cache, preferences) or nobody (keys, sessions).
  enum class Access { Shared, Private };

  virtual ~Storage() = default;

  // The file's bytes; none when it is missing, is a folder or cannot be read.
  virtual std::optional<std::string> Read(std::string_view path) const = 0;
  // Creates or replaces the file atomically, with its folders; Replaceable skips waiting for the disk.
  virtual Status WriteAtomically(std::string_view path, std::string_view content, Access access = Access::Shared,
                                 Durability durability = Durability::Synced) = 0;
  // Whether a file or folder is at `path`.
  virtual bool Exists(std::string_view path) const = 0;
  // Removes the file, or the folder with everything in it. Nothing there is success.
  virtual Status Remove(std::string_view path) = 0;
  // Moves a file to another name, replacing what was there.
  virtual Status Rename(std::string_view from, std::string_view to) = 0;
  // The names of the files and folders directly in `folder` ("" for the root), sorted.
  virtual std::vector<std::string> List(std::string_view folder) const = 0;
  // Makes every earlier write durable.
  virtual Status Flush() = 0;
  // Where `path` is kept, for messages to the player and the log.
  virtual std::string Describe(std::string_view path) const = 0;

  // Whether `path` is a relative path that stays inside the root ("" is the root itself, for List).
  static bool IsInside(std::string_view path);
};

}  // namespace vantry::core
