#pragma once
// InstructionJson: any of GemFarmProgram's builders driven by JSON, for vantry-cli and for tests that
// compare our instructions with other clients'.

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "chain/PublicKey.h"
#include "chain/TransactionInstruction.h"
#include "core/Result.h"

namespace vantry::gemfarm {

// Builds instruction `name` ("InitFarm" ... "AddRaritiesToBank"). `accounts` maps the accounts record's
// field names ("Farm", "FarmManager", ...) to base58 keys, every one required. `arguments` maps the
// builder's parameter names ("bumpAuth", "farmConfig", ...) to values in the conventions of
// GemFarmJson.h; optional arguments may be null or left out. Unknown names fail.
[[nodiscard]] core::Result<chain::TransactionInstruction> BuildInstructionFromJson(std::string_view name,
                                                                                   const nlohmann::json& accounts,
                                                                                   const nlohmann::json& arguments,
                                                                                   const chain::PublicKey& programId);

// {"programId", "accounts": [{"pubkey", "isSigner", "isWritable"}...], "data": "<hex>"}
nlohmann::json InstructionToJson(const chain::TransactionInstruction& instruction);

}  // namespace vantry::gemfarm
