#pragma once
// GemFarmJson: gem-farm records and accounts as JSON, for vantry-cli and for logs. Fields go by their
// record names. 8-, 16- and 32-bit numbers are JSON numbers; 64- and 128-bit numbers are decimal strings
// (a double cannot hold them); keys are base58; byte arrays (reserved bytes, the bump seed) are lower-case
// hex; enumerations go by member name (a byte that names no member is shown as its number); an absent
// optional is null.

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "core/Bytes.h"
#include "core/Result.h"

namespace vantry::gemfarm {

// Every record and account type of the gem farm.
template <class R>
nlohmann::json ToJson(const R& record);

// The records the instruction builders take: FarmConfig, MaxCounts, TierConfig, FixedRateSchedule,
// FixedRateConfig, VariableRateConfig, RarityConfig. Every field must be given except optionals (null or
// left out means absent); unknown fields, wrong types and numbers out of range fail, naming the field.
template <class R>
[[nodiscard]] core::Result<R> FromJson(const nlohmann::json& value);

// One account's data as {"record": {...}}, or {"record": null} when it holds another account type.
// `kind` is "farm", "farmer" or "authorization-proof". Fails on another kind or data too short.
[[nodiscard]] core::Result<nlohmann::json> DecodeAccountToJson(std::string_view kind, core::ByteView data);

}  // namespace vantry::gemfarm
