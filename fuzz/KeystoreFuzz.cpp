// libFuzzer target: the keystore file read back from the data folder (damaged, or replaced by someone
// else). Opening never crashes; it fails with a reason or yields a phrase. Files asking for more key
// derivation work than the cheapest allowed are skipped: their cost is bounded by the reader and only
// slows the search down.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "chain/Keystore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_object() && json.contains("kdf") && json["kdf"].is_object()) {
    const auto& kdf = json["kdf"];
    auto costly = [&](const char* key, double most) {
      return kdf.contains(key) && kdf[key].is_number() && kdf[key].get<double>() > most;
    };
    if (costly("opsLimit", 1) || costly("memLimit", 8192)) return 0;
  }
  auto opened = vantry::chain::Keystore::Open(text, "fuzz");
  if (!opened && opened.Error().empty()) __builtin_trap();
  return 0;
}
