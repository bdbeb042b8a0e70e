/*
 * Turns an instruction name with JSON accounts and arguments into a chain::TransactionInstruction,
 * and a finished instruction back into JSON. Building parses the extra accounts first, then finds
 * the name in the Builders table and runs its entry, which fills the accounts record, reads the
 * arguments and calls the matching GemFarmProgram function; the extras are appended last. The
 * first failure reached is returned as an error and ends the work. The table is the only shared
 * state and is constant once built.
 */
#include "gemfarm/InstructionJson.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "gemfarm/GemFarmProgram.h"
#include "gemfarm/JsonFieldReader.h"

namespace vantry::gemfarm {

namespace {

using Json = nlohmann::json;
using chain::PublicKey;
using Instruction = core::Result<chain::TransactionInstruction>;
using Builder = std::function<Instruction(const Json& accounts, const Json& arguments, const PublicKey& programId)>;

// The accounts record from {"FieldName": "<base58>"...}; every field is required.
template <class Accounts>
core::Result<Accounts> AccountsFromJson(const Json& object) {
  JsonFieldReader reader(object, "accounts");
  Accounts accounts;
  // The record's own visit list drives the parsing, so a new visit line becomes a required JSON
  // key without a change here. The use bits are ignored because the JSON supplies keys, not
  // permissions.
  Accounts::Each(
      accounts, [&](const char* name, std::optional<PublicKey>& key, unsigned) { key = reader.Take<PublicKey>(name); });
  // A failed Take still assigns a value, so the optional no longer looks unset. Finish has to be
  // checked before the record leaves this function.
  auto finished = reader.Finish();
  if (!finished) return core::Fail(finished.Error());
  return accounts;
}

// One builder behind JSON: reads the accounts record, then calls `call(accounts, arguments, programId)`
// with a reader of the arguments. A failure to read either wins over the built instruction (the builder
// runs with zero values for what failed, and its result is dropped).
template <class Accounts, class Call>
Builder Entry(Call call) {
  // Captures call by copy because the closure outlives Entry; a reference to the parameter would
  // dangle once the table is used.
  return [call](const Json& accountsJson, const Json& argumentsJson, const PublicKey& programId) -> Instruction {
    auto accounts = AccountsFromJson<Accounts>(accountsJson);
    // Returning here keeps call from seeing a partly read record, and makes an accounts error win
    // over an arguments error.
    if (!accounts) return core::Fail(accounts.Error());
    JsonFieldReader arguments(argumentsJson, "args");
    auto instruction = call(*accounts, arguments, programId);
    // The Take calls run inside call, so the arguments can be judged only after it returns.
    // Returning the instruction's own error first could hide the bad argument that caused it.
    auto finished = arguments.Finish();
    if (!finished) return core::Fail(finished.Error());
    return instruction;
  };
}

// Names are matched from the top, so each must be unique. The std::function values are created
// during static initialisation, so another file's static initialiser must not count on them. A new
// entry also needs its name in the error text of BuildInstructionFromJson.
const std::pair<std::string_view, Builder> Builders[] = {
    {"InitFarm", Entry<InitFarmAccounts>([](const auto& a, JsonFieldReader& args, const PublicKey& programId) {
       // C++ leaves the evaluation order of these arguments open, so the fields are taken by name,
       // not by sequence. Their position still matters: bumpAuth and bumpTreasury are both
       // std::uint8_t, and a swap would compile.
       return GemFarmProgram::InitFarm(a, args.Take<std::uint8_t>("bumpAuth"), args.Take<std::uint8_t>("bumpTreasury"),
                                       args.Take<RewardType>("rewardTypeA"), args.Take<RewardType>("rewardTypeB"),
                                       args.Take<FarmConfig>("farmConfig"),
                                       args.Take<std::optional<MaxCounts>>("maxCounts"),
                                       args.Take<PublicKey>("farmTreasury"), programId);
     })},
    {"UpdateFarm", Entry<UpdateFarmAccounts>([](const auto& a, JsonFieldReader& args, const PublicKey& programId) {
       return GemFarmProgram::UpdateFarm(a, args.Take<std::optional<FarmConfig>>("config"),
                                         args.Take<std::optional<PublicKey>>("manager"),
                                         args.Take<std::optional<MaxCounts>>("maxCounts"), programId);
     })},
    {"PayoutFromTreasury",
     Entry<PayoutFromTreasuryAccounts>([](const auto& a, JsonFieldReader& args, const PublicKey& programId) {
       // The amount is a whole number of lamports, a billionth of a SOL each: 1.5 SOL is written
       // as 1500000000.
       return GemFarmProgram::PayoutFromTreasury(a, args.Take<std::uint8_t>("bumpAuth"),
                                                 args.Take<std::uint8_t>("bumpTreasury"),
                                                 args.Take<std::uint64_t>("lamports"), programId);
     })},
    {"AddToBankWhitelist",
     Entry<AddToBankWhitelistAccounts>([](const auto& a, JsonFieldReader& args, const PublicKey& programId) {
       return GemFarmProgram::AddToBankWhitelist(a, args.Take<std::uint8_t>("bumpAuth"),
                                                 args.Take<std::uint8_t>("whitelistType"), programId);
     })},
    {"RemoveFromBankWhitelist",
     Entry<RemoveFromBankWhitelistAccounts>([](const auto& a, JsonFieldReader& args, const PublicKey& programId) {
       // The second byte is a bump here but whitelistType in AddToBankWhitelist; the types are
       // equal, so only the names keep them apart.
       return GemFarmProgram::RemoveFromBankWhitelist(a, args.Take<std::uint8_t>("bumpAuth"),
                                                      args.Take<std::uint8_t>("bumpWl"), programId);
     })},
    {"InitFarmer", Entry<InitFarmerAccounts>([](const auto& a, JsonFieldReader&, const PublicKey& programId) {
       // The reader is unnamed because nothing is taken from it, yet Entry still calls Finish on
       // the arguments.
       return GemFarmProgram::InitFarmer(a, programId);
     })},
    {"Stake", Entry<StakeAccounts>([](const auto& a, JsonFieldReader& args, const PublicKey& programId) {
       return GemFarmProgram::Stake(a, args.Take<std::uint8_t>("bumpAuth"), args.Take<std::uint8_t>("bumpFarmer"),
                                    programId);
     })},
    {"Unstake", Entry<UnstakeAccounts>([](const auto& a, JsonFieldReader& args, const PublicKey& programId) {
       // bumpTreasury goes between the two bumps that Stake takes, so Stake's argument list cannot
       // be extended at the end.
       return GemFarmProgram::Unstake(a, args.Take<std::uint8_t>("bumpAuth"), args.Take<std::uint8_t>("bumpTreasury"),
                                      args.Take<std::uint8_t>("bumpFarmer"), args.Take<bool>("skipRewards"), programId);
     })},
    {"Claim", Entry<ClaimAccounts>([](const auto& a, JsonFieldReader& args, const PublicKey& programId) {
       return GemFarmProgram::Claim(a, args.Take<std::uint8_t>("bumpAuth"), args.Take<std::uint8_t>("bumpFarmer"),
                                    args.Take<std::uint8_t>("bumpPotA"), args.Take<std::uint8_t>("bumpPotB"),
                                    programId);
     })},
    {"FlashDeposit", Entry<FlashDepositAccounts>([](const auto& a, JsonFieldReader& args, const PublicKey& programId) {
       // Unlike Stake and Claim, this takes no bumpAuth, although FarmAuthority is among its
       // accounts.
       return GemFarmProgram::FlashDeposit(
           a, args.Take<std::uint8_t>("bumpFarmer"), args.Take<std::uint8_t>("bumpVaultAuth"),
           args.Take<std::uint8_t>("bumpRarity"), args.Take<std::uint64_t>("amount"), programId);
     })},
    {"RefreshFarmer",
     Entry<RefreshFarmerAccounts>([](const auto& a, JsonFieldReader& args, const PublicKey& programId) {
       return GemFarmProgram::RefreshFarmer(a, args.Take<std::uint8_t>("bump"), programId);
     })},
    {"RefreshFarmerSigned",
     Entry<RefreshFarmerSignedAccounts>([](const auto& a, JsonFieldReader& args, const PublicKey& programId) {
       return GemFarmProgram::RefreshFarmerSigned(a, args.Take<std::uint8_t>("bump"), args.Take<bool>("reenroll"),
                                                  programId);
     })},
    {"AuthorizeFunder", Entry<AuthorizeFunderAccounts>([](const auto& a, JsonFieldReader&, const PublicKey& programId) {
       return GemFarmProgram::AuthorizeFunder(a, programId);
     })},
    {"DeauthorizeFunder",
     Entry<DeauthorizeFunderAccounts>([](const auto& a, JsonFieldReader& args, const PublicKey& programId) {
       return GemFarmProgram::DeauthorizeFunder(a, args.Take<std::uint8_t>("bump"), programId);
     })},
    {"FundReward", Entry<FundRewardAccounts>([](const auto& a, JsonFieldReader& args, const PublicKey& programId) {
       // Both rate configs are passed on as optionals without being compared here, so a rule about
       // which one to give has to be enforced further on.
       return GemFarmProgram::FundReward(a, args.Take<std::uint8_t>("bumpProof"), args.Take<std::uint8_t>("bumpPot"),
                                         args.Take<std::optional<VariableRateConfig>>("variableRateConfig"),
                                         args.Take<std::optional<FixedRateConfig>>("fixedRateConfig"), programId);
     })},
    {"CancelReward", Entry<CancelRewardAccounts>([](const auto& a, JsonFieldReader& args, const PublicKey& programId) {
       return GemFarmProgram::CancelReward(a, args.Take<std::uint8_t>("bumpAuth"), args.Take<std::uint8_t>("bumpPot"),
                                           programId);
     })},
    {"LockReward", Entry<LockRewardAccounts>([](const auto& a, JsonFieldReader&, const PublicKey& programId) {
       return GemFarmProgram::LockReward(a, programId);
     })},
    {"AddRaritiesToBank",
     Entry<AddRaritiesToBankAccounts>([](const auto& a, JsonFieldReader& args, const PublicKey& programId) {
       return GemFarmProgram::AddRaritiesToBank(a, args.Take<std::uint8_t>("bumpAuth"),
                                                args.Take<std::vector<RarityConfig>>("rarityConfigs"), programId);
     })},
};

}  // namespace

// Keeps the order and any duplicates of the list; an empty array gives an empty vector. The first
// bad item ends the parsing, and its zero-based index is in the message.
core::Result<std::vector<chain::AccountMeta>> AccountMetasFromJson(const Json& list) {
  if (!list.is_array()) return core::Fail("extra accounts must be a JSON array");
  std::vector<chain::AccountMeta> metas;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& item = list[i];
    const std::string at = "extra account " + std::to_string(i);
    if (!item.is_object()) return core::Fail(at + " must be an object");
    for (const auto& field : item.items()) {
      const std::string& key = field.key();
      // Without this check a misspelt flag would count as absent and become false. An item with
      // "signer": true fails with "extra account 0: signer is not a known field" instead of
      // silently losing its signature.
      if (key != "pubkey" && key != "isSigner" && key != "isWritable") {
        std::string why = at;
        why += ": " + key;
        why += " is not a known field";
        return core::Fail(why);
      }
    }
    const auto pubkey = item.find("pubkey");
    // The type is tested before get<std::string>, which would throw on a number or null instead of
    // returning an error.
    if (pubkey == item.end() || !pubkey->is_string()) return core::Fail(at + ": pubkey must be a base58 key");
    auto key = PublicKey::FromBase58(pubkey->get<std::string>());
    if (!key) return core::Fail(at + ": pubkey is not a base58 public key");
    bool flags[2] = {false, false};
    const char* names[2] = {"isSigner", "isWritable"};
    for (int f = 0; f < 2; ++f) {
      const auto flag = item.find(names[f]);
      // An absent flag stays false, so a bare pubkey means a read-only account that does not sign.
      // An explicit null is present and not boolean, so it fails.
      if (flag == item.end()) continue;
      if (!flag->is_boolean()) return core::Fail(at + ": " + names[f] + " must be true or false");
      flags[f] = flag->get<bool>();
    }
    // flags follows the order of names: index 0 is isSigner, index 1 is isWritable. Reordering one
    // without the other would exchange the permissions.
    metas.push_back(chain::AccountMeta{*key, flags[0], flags[1]});
  }
  return metas;
}

core::Result<chain::TransactionInstruction> BuildInstructionFromJson(std::string_view name, const Json& accounts,
                                                                     const Json& arguments, const PublicKey& programId,
                                                                     const Json& extraAccounts) {
  std::vector<chain::AccountMeta> extras;
  // Null means no extras, the same result as an empty array. Parsing comes before the name lookup,
  // so a bad extra is reported even for an unknown name.
  if (!extraAccounts.is_null()) {
    auto parsed = AccountMetasFromJson(extraAccounts);
    if (!parsed) return core::Fail(parsed.Error());
    extras = std::move(parsed).Value();
  }
  for (const auto& [builderName, build] : Builders) {
    // The comparison is exact and case-sensitive: "stake" does not find "Stake".
    if (builderName != name) continue;
    auto instruction = build(accounts, arguments, programId);
    if (!instruction) return instruction;
    // As the builders take them: after the accounts record, in the order given.
    chain::TransactionInstruction built = std::move(instruction).Value();
    // Appending keeps the record's accounts at their fixed indexes. For Stake, with nine accounts
    // in its record, the first extra lands at index 9 if the builder adds none of its own.
    built.accounts.insert(built.accounts.end(), extras.begin(), extras.end());
    return built;
  }
  return core::Fail("unknown instruction " + std::string(name) +
                    "; one of InitFarm, UpdateFarm, PayoutFromTreasury, "
                    "AddToBankWhitelist, RemoveFromBankWhitelist, InitFarmer, Stake, Unstake, Claim, FlashDeposit, "
                    "RefreshFarmer, RefreshFarmerSigned, AuthorizeFunder, DeauthorizeFunder, FundReward, "
                    "CancelReward, LockReward, AddRaritiesToBank");
}

core::Result<chain::TransactionInstruction> BuildInstructionFromJson(std::string_view name, const Json& accounts,
                                                                     const Json& arguments,
                                                                     const PublicKey& programId) {
  // A default-constructed Json is null, which the longer overload reads as no extra accounts.
  return BuildInstructionFromJson(name, accounts, arguments, programId, Json());
}

Json InstructionToJson(const chain::TransactionInstruction& instruction) {
  // Starts as an array so that an instruction without accounts prints [] rather than null.
  Json accounts = Json::array();
  for (const auto& meta : instruction.accounts) {
    // Uses the same three field names that AccountMetasFromJson accepts, so these entries can be
    // passed back in as extra accounts.
    accounts.push_back({{"pubkey", meta.key.ToBase58()}, {"isSigner", meta.isSigner}, {"isWritable", meta.isWritable}});
  }
  return {
      {"programId", instruction.programId.ToBase58()}, {"accounts", accounts}, {"data", core::ToHex(instruction.data)}};
}

}  // namespace vantry::gemfarm
