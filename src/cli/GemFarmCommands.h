#pragma once
// The gem-farm subcommands: build any gem-farm instruction, and decode gem-farm accounts.

#include <nlohmann/json_fwd.hpp>

#include "cli/CliArguments.h"
#include "core/Result.h"

namespace vantry::cli {

// NAME --accounts JSON [--args JSON] --program KEY → {"programId","accounts":[{"pubkey","isSigner",
// "isWritable"}...],"data":"<hex>"}. --args defaults to {} (for builders without arguments).
core::Result<nlohmann::json> RunGemFarmInstruction(const CliArguments& args);
// farm|farmer|authorization-proof --base64 DATA → {"record": {...}}, or {"record": null} for another
// account type.
core::Result<nlohmann::json> RunGemFarmDecode(const CliArguments& args);

}  // namespace vantry::cli
