/*
 * Turns the command line, the environment and settings.json into one map of text values plus a few
 * typed fields. Load first collects the arguments in a map of their own, because the data folder
 * they may name decides where settings.json is looked for. It then layers the values: built-in
 * defaults, the file, the command line, and last the wallet password from its own sources. Typed
 * fields such as the window size are read from the merged map, and a bad option or value ends the
 * load with an error instead of being ignored.
 */
#include "app/Settings.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "core/AtomicFile.h"
#include "core/DiskStorage.h"

namespace vantry::app {

namespace fs = std::filesystem;

namespace {

// An empty variable counts as unset. With XDG_DATA_HOME unset and HOME=/home/u, the fallback
// ".local/share" gives /home/u/.local/share/vantry; without HOME the base is /tmp.
fs::path XdgDir(const char* variable, const char* fallbackBelowHome) {
  if (const char* v = std::getenv(variable); v && *v) return fs::path(v) / "vantry";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / fallbackBelowHome / "vantry";
}

// Writes w and h only when the whole text is valid, so a failure leaves the caller's size as it
// was. Both sides must lie in 64..8192.
bool ParseWindow(const std::string& text, int& w, int& h) {
  auto x = text.find('x');
  if (x == std::string::npos) return false;
  try {
    std::size_t used = 0;
    int pw = std::stoi(text.substr(0, x), &used);
    // stoi stops quietly at the first character that is not a digit, so the count it used is
    // compared with the full length. In "720x1280" the x is at 3 and the counts must be 3 and 4;
    // "720x1280px" also uses 4 but has 6 left, and is refused.
    if (used != x) return false;
    int ph = std::stoi(text.substr(x + 1), &used);
    if (used != text.size() - x - 1 || pw < 64 || ph < 64 || pw > 8192 || ph > 8192) return false;
    w = pw;
    h = ph;
    return true;
  } catch (...) {
    // stoi throws when there is no number, as in "720x", or when it does not fit an int.
    return false;
  }
}

// Flags that take a value, and the key each sets.
const std::map<std::string, std::string>& ValueFlags() {
  // Built once and returned by reference: Load compares an iterator from one call with end() from
  // another, which is valid only on the same map.
  static const std::map<std::string, std::string> flags = {
      {"--data-dir", "data-dir"},
      {"--window", "window"},
      {"--rpc", "rpc"},
      {"--ws", "ws"},
      {"--cluster", "cluster"},
      {"--font", "font"},
      {"--assets", "assets"},
      {"--seed", "seed"},
      {"--open-url-command", "open-url-command"},
      {"--deep-link-socket", "deep-link-socket"},
      {"--password-file", "password-file"},
  };
  return flags;
}

}  // namespace

// The fallback stands in for a missing key only; a key set to an empty text returns that empty
// text.
std::string Settings::Get(const std::string& key, const std::string& fallback) const {
  auto it = values.find(key);
  return it == values.end() ? fallback : it->second;
}

std::string Settings::Usage() {
  return "Usage: vantry [options]\n"
         "  --help                 show this text\n"
         "  --headless             run without a window (fixed 1/60 s frames)\n"
         "  --automation           read JSON commands on stdin, answer on stdout\n"
         "  --data-dir DIR         persistent data and preferences folder\n"
         "                         (default: $XDG_DATA_HOME/vantry and $XDG_CONFIG_HOME/vantry)\n"
         "  --window WxH           window size (default 720x1280, shrunk to fit the screen)\n"
         "  --cluster NAME         localnet (the default: the dev node), devnet, testnet or mainnet-beta;\n"
         "                         picks the cluster's public JSON-RPC and websocket endpoints\n"
         "  --rpc URL, --ws URL    JSON-RPC and websocket addresses instead (ws defaults to the one\n"
         "                         derived from rpc: https -> wss, an explicit port + 1; 'none': no ws)\n"
         "  --rpc-header 'N: V'    a header sent to the node on every request (repeatable)\n"
         "  --open-url-command C   program that opens web pages and wallet links (default xdg-open)\n"
         "  --font FILE            TrueType font for all text\n"
         "  --autopilot            the game flies itself through the gaps (demos, benchmarks)\n"
         "  --seed N               random seed of the course (0..4294967295), for repeatable runs\n"
         "  --password-file FILE   the in-app wallet's password, read from FILE (yours, mode 0600);\n"
         "                         or set VANTRY_WALLET_PASSWORD (either instead of wallet-password)\n"
         "  --set KEY=VALUE        any other setting (a wallet-password set here shows in ps)\n";
}

core::Result<Settings> Settings::Load(int argc, const char* const* argv) {
  std::map<std::string, std::string> cli;
  bool headless = false, automation = false, help = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--headless") {
      headless = true;
    } else if (arg == "--automation") {
      automation = true;
    } else if (arg == "--autopilot") {
      cli["autopilot"] = "true";
    } else if (arg == "--set") {
      if (i + 1 >= argc) return core::Fail("--set needs KEY=VALUE");
      std::string kv = argv[++i];
      auto eq = kv.find('=');
      // The split is at the first '=', so "a=b=c" sets a to "b=c" and "a=" sets an empty value,
      // while "=x" has no key and is refused.
      if (eq == std::string::npos || eq == 0) return core::Fail("--set needs KEY=VALUE, got '" + kv + "'");
      cli[kv.substr(0, eq)] = kv.substr(eq + 1);
    } else if (arg == "--rpc-header") {
      // Repeatable: one header per flag, kept as lines.
      if (i + 1 >= argc) return core::Fail(arg + " needs \"Name: value\"");
      std::string& lines = cli["rpc-header"];
      // Two flags "A: 1" and "B: 2" become "A: 1\nB: 2"; the line break is added only between
      // entries.
      lines += (lines.empty() ? "" : "\n") + std::string(argv[++i]);
    } else if (auto it = ValueFlags().find(arg); it != ValueFlags().end()) {
      if (i + 1 >= argc) return core::Fail(arg + " needs a value");
      cli[it->second] = argv[++i];
    } else if (arg.rfind("vantry://", 0) == 0) {
      cli["deep-link"] = arg;  // started by the URL scheme handler
    } else {
      return core::Fail("unknown option '" + arg + "' (see --help)");
    }
  }

  Settings s;
  s.help = help;
  if (auto it = cli.find("data-dir"); it != cli.end()) {
    // Made absolute so that a later change of working directory does not move the folder. With
    // this flag data and preferences share one folder; otherwise each has its own.
    s.dataDir = fs::absolute(it->second);
    s.prefsFile = s.dataDir / "prefs.json";
  } else {
    s.dataDir = XdgDir("XDG_DATA_HOME", ".local/share");
    s.prefsFile = XdgDir("XDG_CONFIG_HOME", ".config") / "prefs.json";
  }
  // This assigns the whole map, so it must come before the file and the command line are merged
  // in.
  s.values = {
      {"font", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
      {"open-url-command", "xdg-open"},
  };
  if (auto text = core::DiskStorage(s.dataDir).Read("settings.json")) {
    // With exceptions turned off, a syntax error yields a discarded value, which the next check
    // turns into a failed load.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
      return core::Fail("settings file " + (s.dataDir / "settings.json").string() + " is not a JSON object");
    for (auto& [k, v] : json.items()) {
      if (k == "rpc-header" && v.is_array()) {  // a list of "Name: value" texts, kept as lines
        std::string lines;
        for (const auto& line : v)
          if (line.is_string()) lines += (lines.empty() ? "" : "\n") + line.get<std::string>();
        s.values[k] = lines;
        continue;
      }
      // Strings are stored without quotes, anything else as its JSON text: true becomes "true" and
      // 42 becomes "42", the same form the command line gives.
      s.values[k] = v.is_string() ? v.get<std::string>() : v.dump();
    }
  }
  // The command line replaces a key's whole value, so headers given by flag take the place of the
  // file's list and are not added to it.
  for (auto& [k, v] : cli) s.values[k] = v;
  // The keystore password: a file or the environment keep it out of the process list.
  if (auto file = cli.find("password-file"); file != cli.end()) {
    // The read is limited to MaxPasswordFileBytes, and a failure stops the load, so the game does
    // not start with a different password than the one asked for.
    auto password = core::ReadPrivateFile(file->second, MaxPasswordFileBytes);
    if (!password) return core::Fail("--password-file " + file->second + ": " + password.Error());
    std::string text = std::move(password).Value();
    // One trailing line break is not part of the password.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // Runs after the line feed is removed, so "pw\r\n" becomes "pw"; of "pw\n\n" one line feed
    // stays.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    s.values["wallet-password"] = std::move(text);
  } else if (const char* v = std::getenv("VANTRY_WALLET_PASSWORD"); v && !cli.count("wallet-password")) {
    // The environment overrides a password from settings.json, but gives way to one set on the
    // command line.
    s.values["wallet-password"] = v;
  } else if (cli.count("wallet-password")) {
    s.warnings.push_back(
        "The wallet password was given on the command line, where other local users can read it (ps); "
        "use --password-file or VANTRY_WALLET_PASSWORD instead");
  }
  // The flag or a merged value of exactly "true" turns this on; automation comes from its flag
  // alone.
  s.headless = headless || s.Get("headless") == "true";
  s.automation = automation;
  // Checked after the merge, so a size from settings.json is held to the same limits as one from
  // the flag.
  if (s.values.count("window") && !ParseWindow(s.values["window"], s.width, s.height))
    return core::Fail("--window needs WIDTHxHEIGHT, got '" + s.values["window"] + "'");
  return s;
}

}  // namespace vantry::app
