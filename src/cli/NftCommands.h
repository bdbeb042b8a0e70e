#pragma once
// vantry-cli subcommands for NFT data: decoding a metadata account, the burn instruction, and a run of the
// game's own NFT loading for an owner (for comparing load speed with other clients).

#include <nlohmann/json_fwd.hpp>

#include "cli/CliArguments.h"
#include "core/Result.h"

namespace vantry::cli {

core::Result<nlohmann::json> RunMetadataDecode(const CliArguments& args);
core::Result<nlohmann::json> RunBurnInstruction(const CliArguments& args);
core::Result<nlohmann::json> RunLoadNfts(const CliArguments& args);

}  // namespace vantry::cli
