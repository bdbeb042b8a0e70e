#pragma once
// The gem-farm subcommands: build any gem-farm instruction, send one, and decode gem-farm accounts.

#include <nlohmann/json_fwd.hpp>

#include "cli/CliArguments.h"
#include "core/Result.h"

namespace vantry::cli {

// NAME --accounts JSON [--args JSON] --program KEY → {"programId","accounts":[{"pubkey","isSigner",
// "isWritable"}...],"data":"<hex>"}. --args defaults to {} (for builders without arguments).
core::Result<nlohmann::json> RunGemFarmInstruction(const CliArguments& args);
// NAME --accounts JSON [--args JSON] [--extra-accounts JSON] --program KEY --rpc URL --secret-key-file F...
// [--cluster C] [--priority-fee off|auto|N] [--priority-fee-percentile P] [--priority-fee-cap N]
// [--compute-unit-margin M] → {"signature"} once the node took the transaction (not yet confirmed). The
// first key file pays; every signer the instruction names needs one. The compute budget is the game's:
// a limit from a simulation plus the margin and the price, in front of the instruction, unless the
// priority fee is off (the default except on mainnet-beta, whose default is auto).
core::Result<nlohmann::json> RunGemFarmSend(const CliArguments& args);
// farm|farmer|authorization-proof --base64 DATA → {"record": {...}}, or {"record": null} for another
// account type.
core::Result<nlohmann::json> RunGemFarmDecode(const CliArguments& args);

}  // namespace vantry::cli
