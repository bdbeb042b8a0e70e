/*
 * Turns typed arguments into instructions made of a program id, an account list and data bytes.
 * Each builder passes Build its accounts record, its discriminator and a lambda that writes its
 * arguments; Build does the account check, the buffer handling and the error reporting for them
 * all. The lambdas capture by reference but run before Build returns, so arguments need to live
 * only for the call. Field names add no bytes to the data, so the order of the writes is what
 * gives an argument its meaning. No state is kept between calls.
 */
#include "gemfarm/GemFarmProgram.h"

#include <array>
#include <string>

#include "gemfarm/WireWriter.h"

namespace vantry::gemfarm {

namespace {

using chain::PublicKey;

// Every instruction's data is written into a zeroed buffer of this many bytes and then cut to length.
constexpr std::size_t ScratchSize = 1200;

// Accounts supplies the account order through its static Each, and writeArguments appends whatever
// follows the discriminator. Accounts are checked before any data is written, so when an account
// is unset and the data is also too long, the account is the error reported.
template <class Accounts, class WriteArguments>
GemFarmProgram::Instruction Build(const Accounts& accounts, std::uint64_t discriminator, const PublicKey& programId,
                                  GemFarmProgram::ExtraAccounts extraAccounts, WriteArguments&& writeArguments) {
  chain::TransactionInstruction instruction{programId, {}, {}};
  const char* missing = nullptr;
  // The return inside the callback skips one entry and does not end the walk, so the first unset
  // name is kept and reported afterwards. The pointer is used after Each has returned, so the
  // names must outlive that call, as string literals do.
  Accounts::Each(accounts, [&](const char* name, const std::optional<PublicKey>& key, unsigned use) {
    if (!key) {
      if (!missing) missing = name;
      return;
    }
    // The use value is a set of bits: an account may be signer, writable, both or neither. The
    // order in the braces is key, signer, writable; the two flags are both bool, so a swap would
    // still compile.
    instruction.accounts.push_back({*key, (use & AccountUse::Signer) != 0, (use & AccountUse::Writable) != 0});
  });
  if (missing) return core::Fail(std::string("account ") + missing + " is not set");
  // Copied after the listed accounts with the flags the caller gave them. Their order is kept, and
  // they are not checked for duplicates.
  instruction.accounts.insert(instruction.accounts.end(), extraAccounts.begin(), extraAccounts.end());

  std::array<std::uint8_t, ScratchSize> scratch{};
  WireWriter data(scratch, 0);
  // Must be the first write, since the discriminator takes bytes 0 to 7. It goes out
  // little-endian: RefreshFarmer, 0x13C18083D33875FF, becomes FF 75 38 D3 83 80 C1 13.
  data("discriminator", discriminator);
  writeArguments(data);
  // The single place where a failed write shows up, because the calls above return nothing that is
  // looked at. The length is valid only after this check; for Stake it is 10, so 10 of the 1200
  // bytes are copied.
  auto length = data.Finish();
  if (!length) return core::Fail(length.Error());
  instruction.data.assign(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(*length));
  return instruction;
}

}  // namespace

GemFarmProgram::Instruction GemFarmProgram::InitFarm(const InitFarmAccounts& accounts, std::uint8_t bumpAuth,
                                                     std::uint8_t bumpTreasury, RewardType rewardTypeA,
                                                     RewardType rewardTypeB, const FarmConfig& farmConfig,
                                                     const std::optional<MaxCounts>& maxCounts,
                                                     const chain::PublicKey& farmTreasury, const PublicKey& programId,
                                                     ExtraAccounts extraAccounts) {
  // The treasury key comes after an optional, so its offset moves. The discriminator, four single
  // bytes and the 24-byte config fill bytes 0 to 35, and byte 36 tells whether maxCounts follows.
  // The key then starts at 37 without maxCounts (69 bytes in all) or at 49 with its 12 bytes (81
  // in all).
  return Build(accounts, Discriminator::InitFarm, programId, extraAccounts, [&](WireWriter& data) {
    data("bumpAuth", bumpAuth);
    data("bumpTreasury", bumpTreasury);
    data("rewardTypeA", rewardTypeA);
    data("rewardTypeB", rewardTypeB);
    data("farmConfig", farmConfig);
    data("maxCounts", maxCounts);
    data("farmTreasury", farmTreasury);
  });
}

GemFarmProgram::Instruction GemFarmProgram::UpdateFarm(const UpdateFarmAccounts& accounts,
                                                       const std::optional<FarmConfig>& config,
                                                       const std::optional<chain::PublicKey>& manager,
                                                       const std::optional<MaxCounts>& maxCounts,
                                                       const PublicKey& programId, ExtraAccounts extraAccounts) {
  // An absent optional still takes one byte, so all three are written every time. With none set
  // the data is 8 + 3 = 11 bytes; a manager alone adds 32 for 43; all three give 11 + 24 + 32 + 12
  // = 79.
  return Build(accounts, Discriminator::UpdateFarm, programId, extraAccounts, [&](WireWriter& data) {
    data("config", config);
    data("manager", manager);
    data("maxCounts", maxCounts);
  });
}

GemFarmProgram::Instruction GemFarmProgram::PayoutFromTreasury(const PayoutFromTreasuryAccounts& accounts,
                                                               std::uint8_t bumpAuth, std::uint8_t bumpTreasury,
                                                               std::uint64_t lamports, const PublicKey& programId,
                                                               ExtraAccounts extraAccounts) {
  // The amount is a full 8-byte number at offset 10, after the two bumps: 8 + 1 + 1 + 8 = 18.
  return Build(accounts, Discriminator::PayoutFromTreasury, programId, extraAccounts, [&](WireWriter& data) {
    data("bumpAuth", bumpAuth);
    data("bumpTreasury", bumpTreasury);
    data("lamports", lamports);
  });
}

GemFarmProgram::Instruction GemFarmProgram::AddToBankWhitelist(const AddToBankWhitelistAccounts& accounts,
                                                               std::uint8_t bumpAuth, std::uint8_t whitelistType,
                                                               const PublicKey& programId,
                                                               ExtraAccounts extraAccounts) {
  // The type goes out as the byte given; its value is not checked here.
  return Build(accounts, Discriminator::AddToBankWhitelist, programId, extraAccounts, [&](WireWriter& data) {
    data("bumpAuth", bumpAuth);
    data("whitelistType", whitelistType);
  });
}

GemFarmProgram::Instruction GemFarmProgram::RemoveFromBankWhitelist(const RemoveFromBankWhitelistAccounts& accounts,
                                                                    std::uint8_t bumpAuth, std::uint8_t bumpWl,
                                                                    const PublicKey& programId,
                                                                    ExtraAccounts extraAccounts) {
  // Has the same ten-byte shape as AddToBankWhitelist, but the last byte is a bump instead of a
  // type.
  return Build(accounts, Discriminator::RemoveFromBankWhitelist, programId, extraAccounts, [&](WireWriter& data) {
    data("bumpAuth", bumpAuth);
    data("bumpWl", bumpWl);
  });
}

GemFarmProgram::Instruction GemFarmProgram::InitFarmer(const InitFarmerAccounts& accounts, const PublicKey& programId,
                                                       ExtraAccounts extraAccounts) {
  // The empty lambda leaves the discriminator as the whole data, 8 bytes; everything else the
  // program gets is in the accounts.
  return Build(accounts, Discriminator::InitFarmer, programId, extraAccounts, [](WireWriter&) {});
}

GemFarmProgram::Instruction GemFarmProgram::Stake(const StakeAccounts& accounts, std::uint8_t bumpAuth,
                                                  std::uint8_t bumpFarmer, const PublicKey& programId,
                                                  ExtraAccounts extraAccounts) {
  // Both bumps are uint8_t, so the compiler cannot catch a swap, here or at the call site. The
  // same holds for the other builders that take several bumps.
  return Build(accounts, Discriminator::Stake, programId, extraAccounts, [&](WireWriter& data) {
    data("bumpAuth", bumpAuth);
    data("bumpFarmer", bumpFarmer);
  });
}

GemFarmProgram::Instruction GemFarmProgram::Unstake(const UnstakeAccounts& accounts, std::uint8_t bumpAuth,
                                                    std::uint8_t bumpTreasury, std::uint8_t bumpFarmer,
                                                    bool skipRewards, const PublicKey& programId,
                                                    ExtraAccounts extraAccounts) {
  // The treasury bump sits between the other two, so the farmer bump is at offset 10 here, not at
  // 9 as in Stake. The bool takes one byte: 8 + 3 + 1 = 12.
  return Build(accounts, Discriminator::Unstake, programId, extraAccounts, [&](WireWriter& data) {
    data("bumpAuth", bumpAuth);
    data("bumpTreasury", bumpTreasury);
    data("bumpFarmer", bumpFarmer);
    data("skipRewards", skipRewards);
  });
}

GemFarmProgram::Instruction GemFarmProgram::Claim(const ClaimAccounts& accounts, std::uint8_t bumpAuth,
                                                  std::uint8_t bumpFarmer, std::uint8_t bumpPotA, std::uint8_t bumpPotB,
                                                  const PublicKey& programId, ExtraAccounts extraAccounts) {
  // Four single bytes at offsets 8 to 11, with pot A before pot B.
  return Build(accounts, Discriminator::Claim, programId, extraAccounts, [&](WireWriter& data) {
    data("bumpAuth", bumpAuth);
    data("bumpFarmer", bumpFarmer);
    data("bumpPotA", bumpPotA);
    data("bumpPotB", bumpPotB);
  });
}

GemFarmProgram::Instruction GemFarmProgram::FlashDeposit(const FlashDepositAccounts& accounts, std::uint8_t bumpFarmer,
                                                         std::uint8_t bumpVaultAuth, std::uint8_t bumpRarity,
                                                         std::uint64_t amount, const PublicKey& programId,
                                                         ExtraAccounts extraAccounts) {
  // The farmer bump comes first here, as no bumpAuth is sent. The amount follows the three bumps
  // at offset 11: 8 + 3 + 8 = 19.
  return Build(accounts, Discriminator::FlashDeposit, programId, extraAccounts, [&](WireWriter& data) {
    data("bumpFarmer", bumpFarmer);
    data("bumpVaultAuth", bumpVaultAuth);
    data("bumpRarity", bumpRarity);
    data("amount", amount);
  });
}

GemFarmProgram::Instruction GemFarmProgram::RefreshFarmer(const RefreshFarmerAccounts& accounts, std::uint8_t bump,
                                                          const PublicKey& programId, ExtraAccounts extraAccounts) {
  return Build(accounts, Discriminator::RefreshFarmer, programId, extraAccounts,
               [&](WireWriter& data) { data("bump", bump); });
}

GemFarmProgram::Instruction GemFarmProgram::RefreshFarmerSigned(const RefreshFarmerSignedAccounts& accounts,
                                                                std::uint8_t bump, bool reenroll,
                                                                const PublicKey& programId,
                                                                ExtraAccounts extraAccounts) {
  // Starts like RefreshFarmer and adds the flag at offset 9. The two have different discriminators
  // and accounts records, so one cannot stand in for the other by leaving out the flag.
  return Build(accounts, Discriminator::RefreshFarmerSigned, programId, extraAccounts, [&](WireWriter& data) {
    data("bump", bump);
    data("reenroll", reenroll);
  });
}

GemFarmProgram::Instruction GemFarmProgram::AuthorizeFunder(const AuthorizeFunderAccounts& accounts,
                                                            const PublicKey& programId, ExtraAccounts extraAccounts) {
  return Build(accounts, Discriminator::AuthorizeFunder, programId, extraAccounts, [](WireWriter&) {});
}

GemFarmProgram::Instruction GemFarmProgram::DeauthorizeFunder(const DeauthorizeFunderAccounts& accounts,
                                                              std::uint8_t bump, const PublicKey& programId,
                                                              ExtraAccounts extraAccounts) {
  return Build(accounts, Discriminator::DeauthorizeFunder, programId, extraAccounts,
               [&](WireWriter& data) { data("bump", bump); });
}

GemFarmProgram::Instruction GemFarmProgram::FundReward(const FundRewardAccounts& accounts, std::uint8_t bumpProof,
                                                       std::uint8_t bumpPot,
                                                       const std::optional<VariableRateConfig>& variableRateConfig,
                                                       const std::optional<FixedRateConfig>& fixedRateConfig,
                                                       const PublicKey& programId, ExtraAccounts extraAccounts) {
  // Both optionals are written in this order whichever is set. Neither gives 8 + 2 + 2 = 12 bytes,
  // and the variable config adds 16 for 28. The fixed config adds 16 plus its schedule S for 28 +
  // S, and both together make 44 + S.
  return Build(accounts, Discriminator::FundReward, programId, extraAccounts, [&](WireWriter& data) {
    data("bumpProof", bumpProof);
    data("bumpPot", bumpPot);
    data("variableRateConfig", variableRateConfig);
    data("fixedRateConfig", fixedRateConfig);
  });
}

GemFarmProgram::Instruction GemFarmProgram::CancelReward(const CancelRewardAccounts& accounts, std::uint8_t bumpAuth,
                                                         std::uint8_t bumpPot, const PublicKey& programId,
                                                         ExtraAccounts extraAccounts) {
  // The data holds only the two bumps and does not say which reward is meant, so that has to come
  // from the accounts.
  return Build(accounts, Discriminator::CancelReward, programId, extraAccounts, [&](WireWriter& data) {
    data("bumpAuth", bumpAuth);
    data("bumpPot", bumpPot);
  });
}

GemFarmProgram::Instruction GemFarmProgram::LockReward(const LockRewardAccounts& accounts, const PublicKey& programId,
                                                       ExtraAccounts extraAccounts) {
  // With no arguments at all, the reward to lock can likewise be told only from the accounts.
  return Build(accounts, Discriminator::LockReward, programId, extraAccounts, [](WireWriter&) {});
}

GemFarmProgram::Instruction GemFarmProgram::AddRaritiesToBank(const AddRaritiesToBankAccounts& accounts,
                                                              std::uint8_t bumpAuth,
                                                              std::span<const RarityConfig> rarityConfigs,
                                                              const PublicKey& programId, ExtraAccounts extraAccounts) {
  return Build(accounts, Discriminator::AddRaritiesToBank, programId, extraAccounts, [&](WireWriter& data) {
    data("bumpAuth", bumpAuth);
    // The count goes ahead of the entries, and the cast fixes it at four bytes: 8 + 1 + 4 = 13
    // before the first entry. An empty span is accepted and gives a count of 0 and 13 bytes.
    data("rarityConfigs", static_cast<std::int32_t>(rarityConfigs.size()));
    // Each entry takes 34 bytes. With 34 entries the data is 13 + 1156 = 1169 bytes; a 35th would
    // need 1203, past ScratchSize, and Build then returns the error from Finish.
    data("rarityConfigs", rarityConfigs);
  });
}

}  // namespace vantry::gemfarm
