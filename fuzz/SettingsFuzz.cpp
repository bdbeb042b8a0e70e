// libFuzzer target: settings.json in the data folder (anyone who can write there, or a damaged file).
// Loading never crashes or throws; it fails with a reason or yields settings.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path folder = [] {
    auto f = std::filesystem::temp_directory_path() / ("vantry-settings-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(f);
    return f;
  }();
  std::ofstream(folder / "settings.json", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const std::string dir = folder.string();
  const char* argv[] = {"vantry", "--data-dir", dir.c_str(), "--headless"};
  auto settings = vantry::app::Settings::Load(4, argv);
  if (!settings && settings.Error().empty()) __builtin_trap();
  return 0;
}
