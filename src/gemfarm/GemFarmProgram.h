#pragma once
// GemFarmProgram: builds the instructions of the gem-farm staking program, one static builder per program
// instruction. A builder lists the accounts (its accounts record, then any extra accounts, which the
// program takes after the listed ones: for example each rarity config's gem mint and gem-rarity account)
// and writes the data: the 8-byte discriminator, then the arguments in parameter order. It neither signs
// nor sends. A builder fails when an account of its record is unset or the data does not fit.
//
// Sections: discriminators; builders (in the order of InstructionAccounts.h).

#include <cstdint>
#include <optional>
#include <span>

#include "chain/PublicKey.h"
#include "chain/TransactionInstruction.h"
#include "core/Result.h"
#include "gemfarm/FarmConfig.h"
#include "gemfarm/FixedRateConfig.h"
#include "gemfarm/InstructionAccounts.h"
#include "gemfarm/MaxCounts.h"
#include "gemfarm/RarityConfig.h"
#include "gemfarm/RewardType.h"
#include "gemfarm/VariableRateConfig.h"

namespace vantry::gemfarm {

class GemFarmProgram {
 public:
  using Instruction = core::Result<chain::TransactionInstruction>;
  using ExtraAccounts = std::span<const chain::AccountMeta>;

  // ==================== Discriminators =============================================================
  // The first 8 data bytes (little-endian) of each instruction: SHA-256("global:" + snake_case name)[0..8],
  // kept as constants.
  struct Discriminator {
    static constexpr std::uint64_t InitFarm = 0xE742368505F9BD0B;
    static constexpr std::uint64_t UpdateFarm = 0xBD9A3579F913255E;
    static constexpr std::uint64_t PayoutFromTreasury = 0x9C931BF9A11BB944;
    static constexpr std::uint64_t AddToBankWhitelist = 0x7876538341A12E49;
    static constexpr std::uint64_t RemoveFromBankWhitelist = 0x692DF28C9897127F;
    static constexpr std::uint64_t InitFarmer = 0xDFD60325925B8539;
    static constexpr std::uint64_t Stake = 0x6CB3D1C812CAB0CE;
    static constexpr std::uint64_t Unstake = 0xE1327CCD2A6B5F5A;
    static constexpr std::uint64_t Claim = 0xD26C9FD5C1D6C63E;
    static constexpr std::uint64_t FlashDeposit = 0x525CB3B0DCC8A4F1;
    static constexpr std::uint64_t RefreshFarmer = 0x13C18083D33875FF;
    static constexpr std::uint64_t RefreshFarmerSigned = 0x58D7A407C1F46AA2;
    static constexpr std::uint64_t AuthorizeFunder = 0xD55908320B424A12;
    static constexpr std::uint64_t DeauthorizeFunder = 0x25524B55CE26824B;
    static constexpr std::uint64_t FundReward = 0x3F26975DA5F932BC;
    static constexpr std::uint64_t CancelReward = 0xE141A099AB5541C4;
    static constexpr std::uint64_t LockReward = 0x9D41324C10E44542;
    static constexpr std::uint64_t AddRaritiesToBank = 0x22C586D4CDB4913B;
  };

  // ==================== Builders ===================================================================
  // Creates a farm and its reward pots. Data: 69 bytes, 81 with maxCounts.
  [[nodiscard]] static Instruction InitFarm(const InitFarmAccounts& accounts, std::uint8_t bumpAuth,
                                            std::uint8_t bumpTreasury, RewardType rewardTypeA, RewardType rewardTypeB,
                                            const FarmConfig& farmConfig, const std::optional<MaxCounts>& maxCounts,
                                            const chain::PublicKey& farmTreasury, const chain::PublicKey& programId,
                                            ExtraAccounts extraAccounts = {});
  // Changes a farm's config, manager and limits; each is left as it is when absent. Data: 11 to 79 bytes.
  [[nodiscard]] static Instruction UpdateFarm(const UpdateFarmAccounts& accounts,
                                              const std::optional<FarmConfig>& config,
                                              const std::optional<chain::PublicKey>& manager,
                                              const std::optional<MaxCounts>& maxCounts,
                                              const chain::PublicKey& programId, ExtraAccounts extraAccounts = {});
  // Pays lamports out of the farm treasury. Data: 18 bytes.
  [[nodiscard]] static Instruction PayoutFromTreasury(const PayoutFromTreasuryAccounts& accounts, std::uint8_t bumpAuth,
                                                      std::uint8_t bumpTreasury, std::uint64_t lamports,
                                                      const chain::PublicKey& programId,
                                                      ExtraAccounts extraAccounts = {});
  // Whitelists a mint or creator in the farm's bank. Data: 10 bytes.
  [[nodiscard]] static Instruction AddToBankWhitelist(const AddToBankWhitelistAccounts& accounts, std::uint8_t bumpAuth,
                                                      std::uint8_t whitelistType, const chain::PublicKey& programId,
                                                      ExtraAccounts extraAccounts = {});
  // Removes a whitelist entry from the farm's bank. Data: 10 bytes.
  [[nodiscard]] static Instruction RemoveFromBankWhitelist(const RemoveFromBankWhitelistAccounts& accounts,
                                                           std::uint8_t bumpAuth, std::uint8_t bumpWl,
                                                           const chain::PublicKey& programId,
                                                           ExtraAccounts extraAccounts = {});
  // Creates the farmer account and vault of one staker. Data: 8 bytes.
  [[nodiscard]] static Instruction InitFarmer(const InitFarmerAccounts& accounts, const chain::PublicKey& programId,
                                              ExtraAccounts extraAccounts = {});
  // Locks the farmer's vault and starts staking. Data: 10 bytes.
  [[nodiscard]] static Instruction Stake(const StakeAccounts& accounts, std::uint8_t bumpAuth, std::uint8_t bumpFarmer,
                                         const chain::PublicKey& programId, ExtraAccounts extraAccounts = {});
  // Starts the cooldown, or ends it and unlocks the vault; skipRewards leaves rewards unsettled. Data: 12 bytes.
  [[nodiscard]] static Instruction Unstake(const UnstakeAccounts& accounts, std::uint8_t bumpAuth,
                                           std::uint8_t bumpTreasury, std::uint8_t bumpFarmer, bool skipRewards,
                                           const chain::PublicKey& programId, ExtraAccounts extraAccounts = {});
  // Pays the farmer's accrued rewards A and B to the destinations. Data: 12 bytes.
  [[nodiscard]] static Instruction Claim(const ClaimAccounts& accounts, std::uint8_t bumpAuth, std::uint8_t bumpFarmer,
                                         std::uint8_t bumpPotA, std::uint8_t bumpPotB,
                                         const chain::PublicKey& programId, ExtraAccounts extraAccounts = {});
  // Deposits more gems into a staked vault in one step. Data: 19 bytes.
  [[nodiscard]] static Instruction FlashDeposit(const FlashDepositAccounts& accounts, std::uint8_t bumpFarmer,
                                                std::uint8_t bumpVaultAuth, std::uint8_t bumpRarity,
                                                std::uint64_t amount, const chain::PublicKey& programId,
                                                ExtraAccounts extraAccounts = {});
  // Brings a farmer's reward state up to date; anyone may send it, no account signs. Data: 9 bytes.
  [[nodiscard]] static Instruction RefreshFarmer(const RefreshFarmerAccounts& accounts, std::uint8_t bump,
                                                 const chain::PublicKey& programId, ExtraAccounts extraAccounts = {});
  // The same, signed by the farmer, optionally re-enrolling in the current schedule. Data: 10 bytes.
  [[nodiscard]] static Instruction RefreshFarmerSigned(const RefreshFarmerSignedAccounts& accounts, std::uint8_t bump,
                                                       bool reenroll, const chain::PublicKey& programId,
                                                       ExtraAccounts extraAccounts = {});
  // Lets a funder fund the farm's rewards. Data: 8 bytes.
  [[nodiscard]] static Instruction AuthorizeFunder(const AuthorizeFunderAccounts& accounts,
                                                   const chain::PublicKey& programId, ExtraAccounts extraAccounts = {});
  // Withdraws that permission. Data: 9 bytes.
  [[nodiscard]] static Instruction DeauthorizeFunder(const DeauthorizeFunderAccounts& accounts, std::uint8_t bump,
                                                     const chain::PublicKey& programId,
                                                     ExtraAccounts extraAccounts = {});
  // Funds one reward at a variable or fixed rate. Data: 12, 28, 28 + S or 44 + S bytes (S: schedule size).
  [[nodiscard]] static Instruction FundReward(const FundRewardAccounts& accounts, std::uint8_t bumpProof,
                                              std::uint8_t bumpPot,
                                              const std::optional<VariableRateConfig>& variableRateConfig,
                                              const std::optional<FixedRateConfig>& fixedRateConfig,
                                              const chain::PublicKey& programId, ExtraAccounts extraAccounts = {});
  // Stops one reward and returns its unpromised funds. Data: 10 bytes.
  [[nodiscard]] static Instruction CancelReward(const CancelRewardAccounts& accounts, std::uint8_t bumpAuth,
                                                std::uint8_t bumpPot, const chain::PublicKey& programId,
                                                ExtraAccounts extraAccounts = {});
  // Locks one reward's funding until it ends. Data: 8 bytes.
  [[nodiscard]] static Instruction LockReward(const LockRewardAccounts& accounts, const chain::PublicKey& programId,
                                              ExtraAccounts extraAccounts = {});
  // Sets the rarity points of gem mints in the farm's bank. Data: 13 + 34 x n bytes; at most 34 configs
  // fit the 1200-byte data buffer, a 35th is "out of range".
  [[nodiscard]] static Instruction AddRaritiesToBank(const AddRaritiesToBankAccounts& accounts, std::uint8_t bumpAuth,
                                                     std::span<const RarityConfig> rarityConfigs,
                                                     const chain::PublicKey& programId,
                                                     ExtraAccounts extraAccounts = {});
};

}  // namespace vantry::gemfarm
