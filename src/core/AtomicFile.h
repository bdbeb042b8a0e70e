#pragma once
// Whole-file reads and crash-safe writes: a write goes to a temporary file beside the target, is flushed
// to disk and then renamed over the target, so readers see either the old or the new content, never a part.
// The temporary file has no name while it is written where the file system allows (O_TMPFILE); it is
// named `<target>.tmp<pid>.<n>` just before the rename, and on file systems without unnamed files.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/Result.h"
#include "core/Storage.h"

namespace vantry::core {

// Writes `content` to `path` atomically with the given permission bits (applied before any byte is
// written, so a secret is never readable by others). Creates missing parent folders. Any thread.
Status WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                           std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_write |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::others_read,
                           Durability durability = Durability::Synced);

// The file's bytes, or none when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// The bytes of a secret kept in a file (a password): only a regular file of this user that nobody else
// may read or change (mode 0600 or stricter), of at most `maxBytes`; otherwise the reason it is refused.
Result<std::string> ReadPrivateFile(const std::filesystem::path& path, std::size_t maxBytes);

// Removes the temporary files a killed writer left in `folder` and the subfolders this user owns: only
// regular files of this user named exactly as above, and only when the process that wrote them is gone.
// Returns how many were removed.
std::size_t RemoveStaleTemporaries(const std::filesystem::path& folder);

}  // namespace vantry::core
