/*
 * Ties the accounts of eighteen instructions to their names, places and permission bits, so that
 * one ordered walk per record can serve both filling and reading it. A caller sets the optional
 * keys directly, or the JSON code assigns them through Each; a builder then takes the record. A
 * walker sees the order of the visit calls, not that of the declared fields, so the two lists must
 * stay in step. The records hold no state beyond their keys and check nothing themselves: noticing
 * an unset key is left to whoever walks them.
 */
#pragma once
// The accounts records of the gem-farm instructions: one record per instruction, naming the public key of
// each account it touches. Fields are declared in the order the program expects the accounts; a field
// left unset makes the builder fail rather than pass a zero key.
//
// Each record's static Each(self, visit) lists its accounts in that order as
// visit("Name", self.Name, use), where `use` holds the AccountUse bits the instruction needs.
//
// Records, in the order of GemFarmProgram's builders:
//   InitFarmAccounts
//   UpdateFarmAccounts
//   PayoutFromTreasuryAccounts
//   AddToBankWhitelistAccounts
//   RemoveFromBankWhitelistAccounts
//   InitFarmerAccounts
//   StakeAccounts
//   UnstakeAccounts
//   ClaimAccounts
//   FlashDepositAccounts
//   RefreshFarmerAccounts
//   RefreshFarmerSignedAccounts
//   AuthorizeFunderAccounts
//   DeauthorizeFunderAccounts
//   FundRewardAccounts
//   CancelRewardAccounts
//   LockRewardAccounts
//   AddRaritiesToBankAccounts

#include <optional>

#include "chain/PublicKey.h"

namespace vantry::gemfarm {

// How an instruction uses one account: read-only unless Writable; Signer when the transaction must carry
// the key's signature.
struct AccountUse {
  // The absence of both bits, so it adds nothing when combined: ReadOnly | Signer is 2, the same
  // as Signer alone. Test for it by checking that Writable is clear, because use & ReadOnly is 0
  // whatever the use.
  static constexpr unsigned ReadOnly = 0;
  // The two flags are separate bits, so one account can carry both: Writable | Signer is 1 | 2 =
  // 3, and masking 3 with either flag gives a nonzero result. A further flag would have to take
  // the next free bit, 4.
  static constexpr unsigned Writable = 1;
  // Independent of Writable: an account may have to sign without being changed, as FarmManager
  // does in UpdateFarm with use 2.
  static constexpr unsigned Signer = 2;
};

// ==================== InitFarm ===================================================================

struct InitFarmAccounts {
  // Keys start as empty optionals, which lets a walker tell a forgotten account from one that was
  // set. All fields share one type, so the compiler cannot catch two swapped keys, such as
  // RewardAPot and RewardBPot; assigning by field name is less error-prone than positional
  // initialisation.
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> FarmManager{};
  std::optional<chain::PublicKey> FarmAuthority{};
  std::optional<chain::PublicKey> RewardAPot{};
  std::optional<chain::PublicKey> RewardAMint{};
  std::optional<chain::PublicKey> RewardBPot{};
  std::optional<chain::PublicKey> RewardBMint{};
  std::optional<chain::PublicKey> Bank{};
  std::optional<chain::PublicKey> GemBank{};
  std::optional<chain::PublicKey> Payer{};
  std::optional<chain::PublicKey> FeeAcc{};
  std::optional<chain::PublicKey> Rent{};
  std::optional<chain::PublicKey> TokenProgram{};
  std::optional<chain::PublicKey> SystemProgram{};

  // Self is a template parameter so that one list serves both const and mutable records: from a
  // mutable record visit receives references it can assign through, from a const one it can only
  // read. A field added above but not visited here would compile and be left out of every walk.
  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    // The string is also the key expected in the accounts JSON, so renaming it changes the
    // accepted input even if the field keeps its name. InitFarm is the one record in which Farm
    // has to sign; elsewhere it is passed without a signature.
    visit("Farm", self.Farm, AccountUse::Writable | AccountUse::Signer);
    // Signs but stays read-only, because Payer below is the separate writable signer. The
    // transaction therefore needs signatures for Farm, FarmManager, Bank and Payer, fewer if some
    // of them are the same key.
    visit("FarmManager", self.FarmManager, AccountUse::Signer);
    visit("FarmAuthority", self.FarmAuthority, AccountUse::Writable);
    visit("RewardAPot", self.RewardAPot, AccountUse::Writable);
    visit("RewardAMint", self.RewardAMint, AccountUse::ReadOnly);
    visit("RewardBPot", self.RewardBPot, AccountUse::Writable);
    visit("RewardBMint", self.RewardBMint, AccountUse::ReadOnly);
    // Bank signs here and in no other record. It is not interchangeable with GemBank on the next
    // line, which is passed read-only and unsigned.
    visit("Bank", self.Bank, AccountUse::Writable | AccountUse::Signer);
    visit("GemBank", self.GemBank, AccountUse::ReadOnly);
    visit("Payer", self.Payer, AccountUse::Writable | AccountUse::Signer);
    visit("FeeAcc", self.FeeAcc, AccountUse::Writable);
    // The trailing accounts do not follow one shared order across records: here Rent comes before
    // TokenProgram and SystemProgram, while Claim and FlashDeposit put it after them. Copying this
    // tail into another record would shift its accounts.
    visit("Rent", self.Rent, AccountUse::ReadOnly);
    visit("TokenProgram", self.TokenProgram, AccountUse::ReadOnly);
    visit("SystemProgram", self.SystemProgram, AccountUse::ReadOnly);
  }
};

// ==================== UpdateFarm =================================================================

struct UpdateFarmAccounts {
  // The smallest record. New settings travel as instruction arguments, not as accounts, so even a
  // change of manager needs no third key here.
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> FarmManager{};

  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    visit("Farm", self.Farm, AccountUse::Writable);
    // This is the manager whose signature the instruction carries. A replacement manager is passed
    // as the "manager" argument and is not asked to sign by this record.
    visit("FarmManager", self.FarmManager, AccountUse::Signer);
  }
};

// ==================== PayoutFromTreasury =========================================================

struct PayoutFromTreasuryAccounts {
  // FarmTreasury and Destination are both plain keys next to each other and both writable, so
  // exchanging them gives a well-formed instruction with the wrong meaning. Neither the type nor
  // the use bits would reveal it.
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> FarmManager{};
  std::optional<chain::PublicKey> FarmAuthority{};
  std::optional<chain::PublicKey> FarmTreasury{};
  std::optional<chain::PublicKey> Destination{};
  std::optional<chain::PublicKey> SystemProgram{};

  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    visit("Farm", self.Farm, AccountUse::Writable);
    visit("FarmManager", self.FarmManager, AccountUse::Signer);
    visit("FarmAuthority", self.FarmAuthority, AccountUse::ReadOnly);
    // Treasury and destination are both writable because Solana lets an instruction change the
    // lamports of writable accounts only. Destination does not sign, so funds can be sent to a key
    // whose owner takes no part in the transaction.
    visit("FarmTreasury", self.FarmTreasury, AccountUse::Writable);
    visit("Destination", self.Destination, AccountUse::Writable);
    visit("SystemProgram", self.SystemProgram, AccountUse::ReadOnly);
  }
};

// ==================== AddToBankWhitelist =========================================================

struct AddToBankWhitelistAccounts {
  // Nearly the same fields as RemoveFromBankWhitelist, but not a superset with equal flags: this
  // record has SystemProgram as well, and it passes FarmAuthority read-only where the removal
  // passes it writable.
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> FarmManager{};
  std::optional<chain::PublicKey> FarmAuthority{};
  std::optional<chain::PublicKey> Bank{};
  std::optional<chain::PublicKey> AddressToWhitelist{};
  std::optional<chain::PublicKey> WhitelistProof{};
  std::optional<chain::PublicKey> SystemProgram{};
  std::optional<chain::PublicKey> GemBank{};

  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    visit("Farm", self.Farm, AccountUse::ReadOnly);
    // From this record on, FarmManager is writable as well as signing (use 3), unlike in InitFarm,
    // UpdateFarm and PayoutFromTreasury, where it has use 2. A read-only manager could not be
    // charged lamports by the instruction.
    visit("FarmManager", self.FarmManager, AccountUse::Writable | AccountUse::Signer);
    visit("FarmAuthority", self.FarmAuthority, AccountUse::ReadOnly);
    visit("Bank", self.Bank, AccountUse::Writable);
    visit("AddressToWhitelist", self.AddressToWhitelist, AccountUse::ReadOnly);
    // AddressToWhitelist is only read; what gets written is the proof account and Bank. The two
    // keys must therefore not be exchanged, although they have the same type.
    visit("WhitelistProof", self.WhitelistProof, AccountUse::Writable);
    // SystemProgram comes before GemBank here, while in InitFarmer, Stake and Unstake GemBank
    // comes first. The two have equal use bits, so a swap shows up nowhere in the flags.
    visit("SystemProgram", self.SystemProgram, AccountUse::ReadOnly);
    visit("GemBank", self.GemBank, AccountUse::ReadOnly);
  }
};

// ==================== RemoveFromBankWhitelist ====================================================

struct RemoveFromBankWhitelistAccounts {
  // There is no SystemProgram field, so GemBank follows WhitelistProof directly: it is at index 6
  // here, against index 7 in AddToBankWhitelist.
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> FarmManager{};
  std::optional<chain::PublicKey> FarmAuthority{};
  std::optional<chain::PublicKey> Bank{};
  std::optional<chain::PublicKey> AddressToRemove{};
  std::optional<chain::PublicKey> WhitelistProof{};
  std::optional<chain::PublicKey> GemBank{};

  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    visit("Farm", self.Farm, AccountUse::ReadOnly);
    visit("FarmManager", self.FarmManager, AccountUse::Writable | AccountUse::Signer);
    // Writable here but read-only in AddToBankWhitelist. Aligning the two records for the sake of
    // symmetry would change what the instruction is allowed to modify.
    visit("FarmAuthority", self.FarmAuthority, AccountUse::Writable);
    visit("Bank", self.Bank, AccountUse::Writable);
    visit("AddressToRemove", self.AddressToRemove, AccountUse::ReadOnly);
    visit("WhitelistProof", self.WhitelistProof, AccountUse::Writable);
    visit("GemBank", self.GemBank, AccountUse::ReadOnly);
  }
};

// ==================== InitFarmer =================================================================

struct InitFarmerAccounts {
  // Identity and Payer are separate fields, so one key can stand for the farmer while another
  // pays. Both have to be set even when they are the same key.
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> Farmer{};
  std::optional<chain::PublicKey> Identity{};
  std::optional<chain::PublicKey> Bank{};
  std::optional<chain::PublicKey> Vault{};
  std::optional<chain::PublicKey> GemBank{};
  std::optional<chain::PublicKey> Payer{};
  std::optional<chain::PublicKey> FeeAcc{};
  std::optional<chain::PublicKey> SystemProgram{};

  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    visit("Farm", self.Farm, AccountUse::Writable);
    visit("Farmer", self.Farmer, AccountUse::Writable);
    // Needs a signature but not write access, since Payer carries the writable bit. If both fields
    // hold the same key, Solana gives that account the union of its flags within the transaction:
    // 2 | 3 = 3, a writable signer.
    visit("Identity", self.Identity, AccountUse::Signer);
    // Bank is writable while a farmer is being set up, whereas Stake, Unstake and FlashDeposit
    // only read it.
    visit("Bank", self.Bank, AccountUse::Writable);
    visit("Vault", self.Vault, AccountUse::Writable);
    visit("GemBank", self.GemBank, AccountUse::ReadOnly);
    visit("Payer", self.Payer, AccountUse::Writable | AccountUse::Signer);
    visit("FeeAcc", self.FeeAcc, AccountUse::Writable);
    visit("SystemProgram", self.SystemProgram, AccountUse::ReadOnly);
  }
};

// ==================== Stake ======================================================================

struct StakeAccounts {
  // There is no Payer field, unlike in InitFarmer, so Identity is the sole signer of this record
  // and also the account that is passed writable for it.
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> FarmAuthority{};
  std::optional<chain::PublicKey> Farmer{};
  std::optional<chain::PublicKey> Identity{};
  std::optional<chain::PublicKey> Bank{};
  std::optional<chain::PublicKey> Vault{};
  std::optional<chain::PublicKey> GemBank{};
  std::optional<chain::PublicKey> FeeAcc{};
  std::optional<chain::PublicKey> SystemProgram{};

  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    visit("Farm", self.Farm, AccountUse::Writable);
    visit("FarmAuthority", self.FarmAuthority, AccountUse::ReadOnly);
    visit("Farmer", self.Farmer, AccountUse::Writable);
    // Use 3, not the plain Signer of InitFarmer: with no separate payer listed, this is the one
    // signing account from which lamports could be taken, and that requires it to be writable.
    visit("Identity", self.Identity, AccountUse::Writable | AccountUse::Signer);
    visit("Bank", self.Bank, AccountUse::ReadOnly);
    visit("Vault", self.Vault, AccountUse::Writable);
    visit("GemBank", self.GemBank, AccountUse::ReadOnly);
    visit("FeeAcc", self.FeeAcc, AccountUse::Writable);
    visit("SystemProgram", self.SystemProgram, AccountUse::ReadOnly);
  }
};

// ==================== Unstake ====================================================================

struct UnstakeAccounts {
  // The same accounts with the same use bits as StakeAccounts, plus FarmTreasury in third place.
  // That insertion moves the later accounts by one: Farmer is at index 2 in Stake and at index 3
  // here, and SystemProgram goes from 8 to 9.
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> FarmAuthority{};
  std::optional<chain::PublicKey> FarmTreasury{};
  std::optional<chain::PublicKey> Farmer{};
  std::optional<chain::PublicKey> Identity{};
  std::optional<chain::PublicKey> Bank{};
  std::optional<chain::PublicKey> Vault{};
  std::optional<chain::PublicKey> GemBank{};
  std::optional<chain::PublicKey> FeeAcc{};
  std::optional<chain::PublicKey> SystemProgram{};

  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    visit("Farm", self.Farm, AccountUse::Writable);
    visit("FarmAuthority", self.FarmAuthority, AccountUse::ReadOnly);
    // Writable because the treasury is an account this instruction may change; the matching
    // bumpTreasury argument likewise exists for Unstake and not for Stake.
    visit("FarmTreasury", self.FarmTreasury, AccountUse::Writable);
    visit("Farmer", self.Farmer, AccountUse::Writable);
    visit("Identity", self.Identity, AccountUse::Writable | AccountUse::Signer);
    visit("Bank", self.Bank, AccountUse::ReadOnly);
    visit("Vault", self.Vault, AccountUse::Writable);
    visit("GemBank", self.GemBank, AccountUse::ReadOnly);
    visit("FeeAcc", self.FeeAcc, AccountUse::Writable);
    visit("SystemProgram", self.SystemProgram, AccountUse::ReadOnly);
  }
};

// ==================== Claim ======================================================================

struct ClaimAccounts {
  // Reward accounts come in two groups of pot, mint and destination, A at indexes 4 to 6 and B at
  // 7 to 9. Leaving the B group unset is no way to claim A alone, since an unset key makes the
  // builder fail.
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> FarmAuthority{};
  std::optional<chain::PublicKey> Farmer{};
  std::optional<chain::PublicKey> Identity{};
  std::optional<chain::PublicKey> RewardAPot{};
  std::optional<chain::PublicKey> RewardAMint{};
  std::optional<chain::PublicKey> RewardADestination{};
  std::optional<chain::PublicKey> RewardBPot{};
  std::optional<chain::PublicKey> RewardBMint{};
  std::optional<chain::PublicKey> RewardBDestination{};
  std::optional<chain::PublicKey> TokenProgram{};
  std::optional<chain::PublicKey> AssociatedTokenProgram{};
  std::optional<chain::PublicKey> SystemProgram{};
  std::optional<chain::PublicKey> Rent{};

  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    visit("Farm", self.Farm, AccountUse::Writable);
    visit("FarmAuthority", self.FarmAuthority, AccountUse::ReadOnly);
    visit("Farmer", self.Farmer, AccountUse::Writable);
    visit("Identity", self.Identity, AccountUse::Writable | AccountUse::Signer);
    // Within each group the pot and the destination are writable, because a token transfer changes
    // both balances, while the mint is read-only, because a transfer leaves the supply as it is.
    visit("RewardAPot", self.RewardAPot, AccountUse::Writable);
    visit("RewardAMint", self.RewardAMint, AccountUse::ReadOnly);
    visit("RewardADestination", self.RewardADestination, AccountUse::Writable);
    visit("RewardBPot", self.RewardBPot, AccountUse::Writable);
    visit("RewardBMint", self.RewardBMint, AccountUse::ReadOnly);
    visit("RewardBDestination", self.RewardBDestination, AccountUse::Writable);
    visit("TokenProgram", self.TokenProgram, AccountUse::ReadOnly);
    // Sits between TokenProgram and SystemProgram, the same tail as in CancelReward. FlashDeposit
    // has no such account, so its tail cannot be reused here.
    visit("AssociatedTokenProgram", self.AssociatedTokenProgram, AccountUse::ReadOnly);
    visit("SystemProgram", self.SystemProgram, AccountUse::ReadOnly);
    visit("Rent", self.Rent, AccountUse::ReadOnly);
  }
};

// ==================== FlashDeposit ===============================================================

struct FlashDepositAccounts {
  // The longest record, with seventeen accounts. The first six match the start of Stake in order
  // and use; the gem accounts follow, and GemBank and FeeAcc come only after the program and rent
  // accounts.
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> FarmAuthority{};
  std::optional<chain::PublicKey> Farmer{};
  std::optional<chain::PublicKey> Identity{};
  std::optional<chain::PublicKey> Bank{};
  std::optional<chain::PublicKey> Vault{};
  std::optional<chain::PublicKey> VaultAuthority{};
  std::optional<chain::PublicKey> GemBox{};
  std::optional<chain::PublicKey> GemDepositReceipt{};
  std::optional<chain::PublicKey> GemSource{};
  std::optional<chain::PublicKey> GemMint{};
  std::optional<chain::PublicKey> GemRarity{};
  std::optional<chain::PublicKey> TokenProgram{};
  std::optional<chain::PublicKey> SystemProgram{};
  std::optional<chain::PublicKey> Rent{};
  std::optional<chain::PublicKey> GemBank{};
  std::optional<chain::PublicKey> FeeAcc{};

  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    visit("Farm", self.Farm, AccountUse::Writable);
    visit("FarmAuthority", self.FarmAuthority, AccountUse::ReadOnly);
    visit("Farmer", self.Farmer, AccountUse::Writable);
    visit("Identity", self.Identity, AccountUse::Writable | AccountUse::Signer);
    visit("Bank", self.Bank, AccountUse::ReadOnly);
    visit("Vault", self.Vault, AccountUse::Writable);
    visit("VaultAuthority", self.VaultAuthority, AccountUse::ReadOnly);
    // GemBox, GemDepositReceipt and GemSource are writable, while GemMint and GemRarity are only
    // read. The split falls between GemSource and GemMint, at indexes 9 and 10, so a shifted key
    // would also get the wrong permission.
    visit("GemBox", self.GemBox, AccountUse::Writable);
    visit("GemDepositReceipt", self.GemDepositReceipt, AccountUse::Writable);
    visit("GemSource", self.GemSource, AccountUse::Writable);
    visit("GemMint", self.GemMint, AccountUse::ReadOnly);
    visit("GemRarity", self.GemRarity, AccountUse::ReadOnly);
    visit("TokenProgram", self.TokenProgram, AccountUse::ReadOnly);
    visit("SystemProgram", self.SystemProgram, AccountUse::ReadOnly);
    visit("Rent", self.Rent, AccountUse::ReadOnly);
    // In Stake this account follows Vault directly at index 6; here it is at index 15, after Rent.
    // The place differs although the use bits are the same.
    visit("GemBank", self.GemBank, AccountUse::ReadOnly);
    visit("FeeAcc", self.FeeAcc, AccountUse::Writable);
  }
};

// ==================== RefreshFarmer ==============================================================

struct RefreshFarmerAccounts {
  // The same three keys as RefreshFarmerSigned, kept as a separate record because the use bits
  // belong to the type and not to the values.
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> Farmer{};
  std::optional<chain::PublicKey> Identity{};

  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    visit("Farm", self.Farm, AccountUse::Writable);
    visit("Farmer", self.Farmer, AccountUse::Writable);
    // No account in this record signs, so it can be sent without the farmer's key; the transaction
    // still needs a signature from its fee payer.
    visit("Identity", self.Identity, AccountUse::ReadOnly);
  }
};

// ==================== RefreshFarmerSigned ========================================================

struct RefreshFarmerSignedAccounts {
  // Holds the same keys in the same order as RefreshFarmer. Choosing this type instead changes one
  // thing in the walk: the use of Identity goes from 0 to 2.
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> Farmer{};
  std::optional<chain::PublicKey> Identity{};

  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    visit("Farm", self.Farm, AccountUse::Writable);
    visit("Farmer", self.Farmer, AccountUse::Writable);
    // The signature is what sets this variant apart, and it goes with the extra "reenroll"
    // argument that the unsigned variant does not accept.
    visit("Identity", self.Identity, AccountUse::Signer);
  }
};

// ==================== AuthorizeFunder ============================================================

struct AuthorizeFunderAccounts {
  // The manager acts alone: the funder's key is listed but needs no signature, so a funder can be
  // authorized without being present.
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> FarmManager{};
  std::optional<chain::PublicKey> FunderToAuthorize{};
  std::optional<chain::PublicKey> AuthorizationProof{};
  std::optional<chain::PublicKey> SystemProgram{};

  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    visit("Farm", self.Farm, AccountUse::Writable);
    visit("FarmManager", self.FarmManager, AccountUse::Writable | AccountUse::Signer);
    visit("FunderToAuthorize", self.FunderToAuthorize, AccountUse::ReadOnly);
    // The proof account is written here and later passed read-only to FundReward under the same
    // field name.
    visit("AuthorizationProof", self.AuthorizationProof, AccountUse::Writable);
    visit("SystemProgram", self.SystemProgram, AccountUse::ReadOnly);
  }
};

// ==================== DeauthorizeFunder ==========================================================

struct DeauthorizeFunderAccounts {
  // Mirrors AuthorizeFunderAccounts place by place and flag by flag; only the third name differs.
  // JSON written for one is not accepted for the other, because the key "FunderToAuthorize" is not
  // "FunderToDeauthorize".
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> FarmManager{};
  std::optional<chain::PublicKey> FunderToDeauthorize{};
  std::optional<chain::PublicKey> AuthorizationProof{};
  std::optional<chain::PublicKey> SystemProgram{};

  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    visit("Farm", self.Farm, AccountUse::Writable);
    visit("FarmManager", self.FarmManager, AccountUse::Writable | AccountUse::Signer);
    visit("FunderToDeauthorize", self.FunderToDeauthorize, AccountUse::ReadOnly);
    // Writable again, since withdrawing an authorization changes the proof account rather than the
    // funder's own account, which stays read-only.
    visit("AuthorizationProof", self.AuthorizationProof, AccountUse::Writable);
    visit("SystemProgram", self.SystemProgram, AccountUse::ReadOnly);
  }
};

// ==================== FundReward =================================================================

struct FundRewardAccounts {
  // No FarmManager is listed: the funder signs in its own right. The proof comes before the funder
  // here, the reverse of the order in AuthorizeFunder.
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> AuthorizationProof{};
  std::optional<chain::PublicKey> AuthorizedFunder{};
  std::optional<chain::PublicKey> RewardPot{};
  std::optional<chain::PublicKey> RewardSource{};
  std::optional<chain::PublicKey> RewardMint{};
  std::optional<chain::PublicKey> TokenProgram{};
  std::optional<chain::PublicKey> SystemProgram{};

  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    visit("Farm", self.Farm, AccountUse::Writable);
    visit("AuthorizationProof", self.AuthorizationProof, AccountUse::ReadOnly);
    // Carries the only signature of the record and is writable too, so it can both approve the
    // transfer and be charged lamports.
    visit("AuthorizedFunder", self.AuthorizedFunder, AccountUse::Writable | AccountUse::Signer);
    // There is a single pot, source and mint, without an A or B in the names. The caller picks the
    // reward by the keys it supplies, and they have to belong together.
    visit("RewardPot", self.RewardPot, AccountUse::Writable);
    visit("RewardSource", self.RewardSource, AccountUse::Writable);
    visit("RewardMint", self.RewardMint, AccountUse::ReadOnly);
    visit("TokenProgram", self.TokenProgram, AccountUse::ReadOnly);
    visit("SystemProgram", self.SystemProgram, AccountUse::ReadOnly);
  }
};

// ==================== CancelReward ===============================================================

struct CancelRewardAccounts {
  // RewardDestination and Receiver are two different writable accounts with two fields between the
  // pot and the later one: the first is at index 4, the second at index 6, after RewardMint.
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> FarmManager{};
  std::optional<chain::PublicKey> FarmAuthority{};
  std::optional<chain::PublicKey> RewardPot{};
  std::optional<chain::PublicKey> RewardDestination{};
  std::optional<chain::PublicKey> RewardMint{};
  std::optional<chain::PublicKey> Receiver{};
  std::optional<chain::PublicKey> TokenProgram{};
  std::optional<chain::PublicKey> AssociatedTokenProgram{};
  std::optional<chain::PublicKey> SystemProgram{};
  std::optional<chain::PublicKey> Rent{};

  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    visit("Farm", self.Farm, AccountUse::Writable);
    // The manager is the only signer. Neither RewardDestination nor Receiver has to agree to the
    // cancellation by signing.
    visit("FarmManager", self.FarmManager, AccountUse::Writable | AccountUse::Signer);
    visit("FarmAuthority", self.FarmAuthority, AccountUse::ReadOnly);
    visit("RewardPot", self.RewardPot, AccountUse::Writable);
    visit("RewardDestination", self.RewardDestination, AccountUse::Writable);
    visit("RewardMint", self.RewardMint, AccountUse::ReadOnly);
    visit("Receiver", self.Receiver, AccountUse::Writable);
    visit("TokenProgram", self.TokenProgram, AccountUse::ReadOnly);
    visit("AssociatedTokenProgram", self.AssociatedTokenProgram, AccountUse::ReadOnly);
    visit("SystemProgram", self.SystemProgram, AccountUse::ReadOnly);
    visit("Rent", self.Rent, AccountUse::ReadOnly);
  }
};

// ==================== LockReward =================================================================

struct LockRewardAccounts {
  // No pot, token program or destination is named, so this record gives the instruction no token
  // account to move a balance from.
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> FarmManager{};
  std::optional<chain::PublicKey> RewardMint{};

  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    visit("Farm", self.Farm, AccountUse::Writable);
    visit("FarmManager", self.FarmManager, AccountUse::Writable | AccountUse::Signer);
    // Read-only like the mints in the other records; of the three accounts, Farm and FarmManager
    // are the ones that may change.
    visit("RewardMint", self.RewardMint, AccountUse::ReadOnly);
  }
};

// ==================== AddRaritiesToBank ==========================================================

struct AddRaritiesToBankAccounts {
  // Names no account for the individual rarities. Accounts beyond these six can be appended after
  // SystemProgram, for instance through the extraAccounts parameter of BuildInstructionFromJson.
  std::optional<chain::PublicKey> Farm{};
  std::optional<chain::PublicKey> FarmManager{};
  std::optional<chain::PublicKey> FarmAuthority{};
  std::optional<chain::PublicKey> Bank{};
  std::optional<chain::PublicKey> GemBank{};
  std::optional<chain::PublicKey> SystemProgram{};

  template <class Self, class Visit>
  static void Each(Self& self, Visit&& visit) {
    visit("Farm", self.Farm, AccountUse::ReadOnly);
    // The only writable account in this record. Bank is read-only here, although the two whitelist
    // records pass it writable.
    visit("FarmManager", self.FarmManager, AccountUse::Writable | AccountUse::Signer);
    visit("FarmAuthority", self.FarmAuthority, AccountUse::ReadOnly);
    visit("Bank", self.Bank, AccountUse::ReadOnly);
    visit("GemBank", self.GemBank, AccountUse::ReadOnly);
    visit("SystemProgram", self.SystemProgram, AccountUse::ReadOnly);
  }
};

}  // namespace vantry::gemfarm
