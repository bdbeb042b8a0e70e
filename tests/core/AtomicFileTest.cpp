/*
 * Writes files through WriteFileAtomically and lists the whole folder tree afterwards, so a
 * temporary left behind shows up as an extra name. The second test plants files whose names carry
 * a process id and a number after ".tmp", then checks which of them RemoveStaleTemporaries
 * deletes. Both tests work in fresh folders under their own names.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "../support/TestFolder.h"
#include "core/AtomicFile.h"

namespace vantry::core {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  // The iterator does not descend into linked folders by default, so a folder link is listed by
  // its own name and nothing behind it is.
  for (auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(entry.path().lexically_relative(folder).string());
  return names;
}

// A pid that belonged to a process which has ended.
pid_t EndedProcess() {
  // The wait matters: until the child is reaped it stays a zombie and its pid still counts as
  // existing. _exit keeps the child from running the exit handlers it copied from the test
  // process.
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

void Touch(const fs::path& path) { ASSERT_TRUE(WriteFileAtomically(path, "x")); }

TEST(AtomicFileTest, WritesLeaveOnlyTheTargetWithItsMode) {
  const fs::path folder = testing::FreshTestFolder("vantry-atomic");
  const fs::path file = folder / "sub" / "wallet.keystore";
  ASSERT_TRUE(WriteFileAtomically(file, "first", fs::perms::owner_read | fs::perms::owner_write));
  ASSERT_TRUE(WriteFileAtomically(file, "second", fs::perms::owner_read | fs::perms::owner_write));
  EXPECT_EQ(ReadWholeFile(file), "second");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Names(folder), (std::set<std::string>{"sub", "sub/wallet.keystore"}));
  // wallet.keystore is a file here and cannot serve as a parent folder, so the write has to fail
  // and leave nothing new in the tree.
  EXPECT_FALSE(WriteFileAtomically(folder / "sub" / "wallet.keystore" / "under-a-file", "x"));
  EXPECT_EQ(Names(folder), (std::set<std::string>{"sub", "sub/wallet.keystore"}));
  fs::remove_all(folder);
}

TEST(AtomicFileTest, OnlyTemporariesOfEndedWritersAreRemoved) {
  const fs::path folder = testing::FreshTestFolder("vantry-stale");
  const fs::path outside = testing::FreshTestFolder("vantry-stale-outside");
  const std::string dead = std::to_string(EndedProcess());
  const std::string alive = std::to_string(::getppid());
  const std::string self = std::to_string(::getpid());
  const std::set<std::string> kept = {
      "wallet.keystore",
      "prefs.json.tmp" + self + ".17",   // this process may be writing it
      "prefs.json.tmp" + alive + ".17",  // its writer still runs
      "notes.tmp",                       // not our pattern
      "a.tmp" + dead + ".",              // no sequence number
      "a.tmp" + dead + "x.1",            // not a pid
      "a.tmp" + dead + ".1b",            // not a number
      ".tmp" + dead + ".1",              // no target name
      "cache",
      "cache/mint.png",
      "link",                         // a folder link: never followed
      "file-link.tmp" + dead + ".3",  // a link, not a file of ours
  };
  // "cache" comes into being as the parent of cache/mint.png; the two links are created further
  // down.
  for (auto& name : kept)
    if (name != "cache" && name != "link" && name.rfind("file-link", 0) != 0) Touch(folder / name);
  Touch(folder / ("wallet.keystore.tmp" + dead + ".4021"));
  Touch(folder / "cache" / ("mint.png.tmp" + dead + ".9"));
  Touch(outside / ("x.tmp" + dead + ".1"));
  fs::create_directory_symlink(outside, folder / "link");
  fs::create_symlink(outside / ("x.tmp" + dead + ".1"), folder / ("file-link.tmp" + dead + ".3"));

  // The two are wallet.keystore.tmp<dead>.4021 and cache/mint.png.tmp<dead>.9, so subfolders are
  // searched as well. The matching file in the outside folder can be reached only through the
  // links and must survive.
  EXPECT_EQ(RemoveStaleTemporaries(folder), 2u);
  std::set<std::string> expected = kept;
  EXPECT_EQ(Names(folder), expected);
  EXPECT_TRUE(fs::exists(outside / ("x.tmp" + dead + ".1")));
  EXPECT_EQ(RemoveStaleTemporaries(folder / "missing"), 0u);
  fs::remove_all(folder);
  fs::remove_all(outside);
}

}  // namespace
}  // namespace vantry::core
