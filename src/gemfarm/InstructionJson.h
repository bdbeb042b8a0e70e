#pragma once
// InstructionJson: any of GemFarmProgram's builders driven by JSON, for vantry-cli and for tests that
// compare our instructions with other clients'.

#include <nlohmann/json_fwd.hpp>
#include <string_view>
#include <vector>

#include "chain/PublicKey.h"
#include "chain/TransactionInstruction.h"
#include "core/Result.h"

namespace vantry::gemfarm {

// Builds instruction `name` ("InitFarm" ... "AddRaritiesToBank"). `accounts` maps the accounts record's
// field names ("Farm", "FarmManager", ...) to base58 keys, every one required. `arguments` maps the
// builder's parameter names ("bumpAuth", "farmConfig", ...) to values in the conventions of
// GemFarmJson.h; optional arguments may be null or left out. Unknown names fail. `extraAccounts`, when
// not null, is a list [{"pubkey", "isSigner", "isWritable"}...] (flags default to false) appended after
// the record's accounts, as the builders' extra accounts are (AddRaritiesToBank's rarity accounts).
[[nodiscard]] core::Result<chain::TransactionInstruction> BuildInstructionFromJson(std::string_view name,
                                                                                   const nlohmann::json& accounts,
                                                                                   const nlohmann::json& arguments,
                                                                                   const chain::PublicKey& programId,
                                                                                   const nlohmann::json& extraAccounts);
[[nodiscard]] core::Result<chain::TransactionInstruction> BuildInstructionFromJson(std::string_view name,
                                                                                   const nlohmann::json& accounts,
                                                                                   const nlohmann::json& arguments,
                                                                                   const chain::PublicKey& programId);

// The account list of --extra-accounts: [{"pubkey", "isSigner", "isWritable"}...].
[[nodiscard]] core::Result<std::vector<chain::AccountMeta>> AccountMetasFromJson(const nlohmann::json& list);

// {"programId", "accounts": [{"pubkey", "isSigner", "isWritable"}...], "data": "<hex>"}
nlohmann::json InstructionToJson(const chain::TransactionInstruction& instruction);

}  // namespace vantry::gemfarm
