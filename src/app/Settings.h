#pragma once
// Settings: the game's configuration, from defaults, then the settings file (settings.json in the data
// folder: an object of text values), then the command line. Command-line flags win.
//
// Known keys: data-dir, window (WxH), headless, automation, font, assets, open-url-command, plus the
// chain keys the wallet uses (rpc, ws, cluster, rpc-header, …; see NodeChoice). `--set key=value` sets any
// key. rpc-header is the one repeatable flag; its values are kept as lines (settings.json: a list).
// The in-app wallet's password (wallet-password) comes from --password-file, else `--set` (which shows it
// to other local users in ps, and a warning says so), else $VANTRY_WALLET_PASSWORD, else settings.json.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Result.h"

namespace vantry::app {

struct Settings {
  static constexpr std::size_t MaxPasswordFileBytes = 4096;

  std::filesystem::path dataDir;  // persistent data folder (NFT cache, keystore, log)
  std::filesystem::path prefsFile;
  int width = 720;
  int height = 1280;
  bool headless = false;
  bool automation = false;
  bool help = false;
  std::map<std::string, std::string> values;  // every key, as text
  std::vector<std::string> warnings;          // for the log, once it is set up (never carry a secret)

  std::string Get(const std::string& key, const std::string& fallback = "") const;

  // Parses `argv` and reads the settings file of the chosen data folder.
  static core::Result<Settings> Load(int argc, const char* const* argv);
  static std::string Usage();
};

}  // namespace vantry::app
