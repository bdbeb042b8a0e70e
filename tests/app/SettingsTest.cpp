/*
 * Checks where the wallet password may come from: a private file, the environment or the command
 * line. Each test builds its arguments with the fixture, loads real settings from them and looks
 * at the resulting password, warnings or error. Files are created with exact permission bits,
 * since these decide whether a password file is accepted. The environment variable is
 * process-wide, so the fixture clears it before and after each test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/TestFolder.h"
#include "app/Settings.h"

namespace vantry::app {
namespace {

namespace fs = std::filesystem;

// Adds the program name that argv starts with. The pointers refer to args, which stays alive until
// Load returns. A failed load is handed back for the caller to examine.
core::Result<Settings> LoadWith(std::vector<std::string> args) {
  args.insert(args.begin(), "vantry");
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  return Settings::Load(static_cast<int>(argv.size()), argv.data());
}

class SettingsPasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = testing::FreshTestFolder("vantry-settings");
    fs::create_directories(folder);
    ::unsetenv("VANTRY_WALLET_PASSWORD");
  }
  void TearDown() override {
    ::unsetenv("VANTRY_WALLET_PASSWORD");
    fs::remove_all(folder);
  }
  // The mode is set after writing, so the umask does not alter it and even a 0400 file can be
  // filled first. Returning the path lets a call stand inside a table of cases.
  fs::path Write(const std::string& name, const std::string& content, mode_t mode) {
    fs::path file = folder / name;
    std::ofstream(file) << content;
    ::chmod(file.c_str(), mode);
    return file;
  }
  // The data folder lies inside the test's own folder, so no settings from elsewhere are read and
  // TearDown removes it too.
  std::vector<std::string> Args(std::vector<std::string> more) {
    more.insert(more.begin(), {"--data-dir", (folder / "data").string()});
    return more;
  }
  fs::path folder;
};

TEST_F(SettingsPasswordTest, APrivateFileOfOursGivesThePassword) {
  for (mode_t mode : {0600, 0400}) {
    auto file = Write("pw", "correct horse\n", mode);
    auto loaded = LoadWith(Args({"--password-file", file.string()}));
    ASSERT_TRUE(loaded) << loaded.Error();
    EXPECT_EQ(loaded.Value().Get("wallet-password"), "correct horse") << "one trailing line break is not part of it";
    EXPECT_TRUE(loaded.Value().warnings.empty());
    // Each mode starts with a new file; a leftover read-only one could not be opened for writing
    // again.
    fs::remove(file);
  }
}

TEST_F(SettingsPasswordTest, OtherFilesAreRefusedWithTheirReason) {
  // Its mode is private, so only its type can be the reason for refusal. Opening a fifo for
  // reading normally waits for a writer, and there is none here, so Load must refuse it without
  // waiting.
  auto fifo = folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder / "dir");
  ::chmod((folder / "dir").c_str(), 0700);
  // This also creates the file "group" that the table uses directly. The link has to be judged by
  // the permissions of its target.
  fs::create_symlink(Write("group", "secret", 0640), folder / "link-to-group");
  // Modes 0644, 0640 and 0620 each give someone besides the owner a permission, and one such bit
  // is enough. The last file is a single byte over the limit and otherwise acceptable.
  struct Case {
    fs::path file;
    std::string reason;
  } cases[] = {
      {Write("world", "secret", 0644), "other users may read or change it"},
      {folder / "group", "other users may read or change it"},
      {folder / "link-to-group", "other users may read or change it"},
      {Write("group-writable", "secret", 0620), "other users may read or change it"},
      {fifo, "not a regular file"},
      {folder / "dir", "not a regular file"},
      {folder / "missing", "No such file"},
      {Write("long", std::string(Settings::MaxPasswordFileBytes + 1, 'x'), 0600), "longer than"},
  };
  for (auto& c : cases) {
    auto loaded = LoadWith(Args({"--password-file", c.file.string()}));
    ASSERT_FALSE(loaded) << c.file;
    EXPECT_NE(loaded.Error().find(c.reason), std::string::npos) << loaded.Error();
    // The message contains the path, so no file in the table may have "secret" in its name, or the
    // next check would fail.
    EXPECT_NE(loaded.Error().find(c.file.string()), std::string::npos) << loaded.Error();
    EXPECT_EQ(loaded.Error().find("secret"), std::string::npos) << "the content is never shown";
  }
}

TEST_F(SettingsPasswordTest, EnvironmentAndCommandLine) {
  ::setenv("VANTRY_WALLET_PASSWORD", "from-env", 1);
  auto fromEnv = LoadWith(Args({}));
  ASSERT_TRUE(fromEnv);
  EXPECT_EQ(fromEnv.Value().Get("wallet-password"), "from-env");
  EXPECT_TRUE(fromEnv.Value().warnings.empty());

  // The variable is still set from above, so both sources are present and the order between them
  // is really tested.
  auto file = Write("pw", "from-file", 0600);
  auto fromFile = LoadWith(Args({"--password-file", file.string()}));
  ASSERT_TRUE(fromFile);
  EXPECT_EQ(fromFile.Value().Get("wallet-password"), "from-file") << "the file wins over the environment";

  // The variable is set here too, so --set also wins over it. Unlike the other two sources it
  // brings a warning, which must not repeat the password.
  auto onCommandLine = LoadWith(Args({"--set", "wallet-password=hunter2"}));
  ASSERT_TRUE(onCommandLine);
  EXPECT_EQ(onCommandLine.Value().Get("wallet-password"), "hunter2") << "still works";
  ASSERT_EQ(onCommandLine.Value().warnings.size(), 1u);
  EXPECT_NE(onCommandLine.Value().warnings[0].find("other local users can read it"), std::string::npos);
  EXPECT_EQ(onCommandLine.Value().warnings[0].find("hunter2"), std::string::npos);
}

}  // namespace
}  // namespace vantry::app
