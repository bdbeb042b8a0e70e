/*
 * Runs a player's staking actions on a gem farm (stake, claim, unstake, withdraw, refresh) with
 * the logged-in wallet. The first four go through OnRoad, which makes the farmer account if asked
 * to, has ReadRoad read the farm and derive its addresses, lets a small builder turn them into one
 * instruction, and hands that to SendAndConfirm to wait for confirmation. A refresh takes a
 * shorter path and returns once its transaction is sent. The wallet pointer is not owned and may
 * change during a wait, so it is looked up again before its next use.
 */
#include "gemfarm/StakingService.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chain/Commitment.h"
#include "chain/KnownAddresses.h"
#include "chain/ProgramAddress.h"
#include "chain/WalletBase.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "gemfarm/GemFarmClient.h"
#include "gemfarm/GemFarmPDAHelper.h"
#include "gemfarm/GemFarmProgram.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/ServiceFactory.h"
#include "wallet/TransactionService.h"
#include "wallet/WalletHolderService.h"

namespace vantry::gemfarm {

using core::Log;

namespace {

void Notice(const std::string& text) { StakingService::Notice(text); }

// The player's line for a refused refresh: the innermost reason of the first line ("node error -32002:
// Transaction simulation failed: This transaction has already been processed" → its last part).
std::string RefreshFailure(const std::string& error) {
  // This answer means an identical transaction already went through, so the player is told that
  // instead of being shown an error.
  if (error.find("already been processed") != std::string::npos || error.find("already processed") != std::string::npos)
    return "Farm refresh not sent: the same refresh was just sent";
  // Later lines are cut off first, because a ": " in them would otherwise be taken for the last
  // separator.
  std::string line = error.substr(0, error.find('\n'));
  // For "node error -32002: Transaction simulation failed: Blockhash not found" the last ": "
  // leaves "Blockhash not found". A line that ends in ": " has nothing after it, so it is kept
  // whole.
  if (std::size_t colon = line.rfind(": "); colon != std::string::npos && colon + 2 < line.size())
    line = line.substr(colon + 2);
  return "Farm refresh failed: " + line;
}

// The wallet every chain access goes through, when someone is logged in with it; null otherwise.
chain::WalletBase* LoggedInWallet() {
  // Callers get null both when there is no holder or wallet and when the wallet has no account, so
  // a non-null result can have its Account() read at once. That holds only until the next
  // co_await.
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>();
  chain::WalletBase* wallet = holder ? holder->BaseWallet : nullptr;
  return wallet && wallet->Account() ? wallet : nullptr;
}

constexpr auto AssociatedTokenProgram = chain::PublicKey::Literal("ATokenGPvbdGVxr1b2hvZbsiqW5xWH25efTNsLJA8knL");
constexpr auto RentSysvar = chain::PublicKey::Literal("SysvarRent111111111111111111111111111111111");
// Where the farm's vaults live (the same as StakingService::BankProgrammId's default).
constexpr auto GemBankProgram = chain::PublicKey::Literal("bankHHdqMuaaST4qQk6mkzxGeKPHWmqdgor6Gs8r88m");
// How long a staking action waits for the transaction service to see it confirmed (wall-clock seconds).
constexpr double ConfirmWaitSeconds = 60;

// The length leaves out the terminating zero. Seeds are hashed byte for byte, so one extra byte
// would give a different address.
core::ByteView Seed(const char* text) {
  return core::ByteView(reinterpret_cast<const std::uint8_t*>(text), std::char_traits<char>::length(text));
}

// A program-derived address, or none when the seeds give none (never for these seeds in practice).
std::optional<chain::ProgramAddress> Derive(std::initializer_list<core::ByteView> seeds,
                                            const chain::PublicKey& program) {
  auto found = chain::FindProgramAddress(seeds, program);
  if (!found) {
    Log::Error("No program address: " + found.Error());
    return std::nullopt;
  }
  return found.Value();
}

// The seeds must stay in the order owner, token program, mint, as the associated token program
// derives them; another order gives an address that no wallet uses.
std::optional<chain::PublicKey> AssociatedTokenAccount(const chain::PublicKey& owner, const chain::PublicKey& mint) {
  auto found = Derive({owner.View(), chain::programs::Token.View(), mint.View()}, AssociatedTokenProgram);
  return found ? std::optional(found->address) : std::nullopt;
}

// Everything the staking instructions name for one wallet, read from the farm and derived.
}  // namespace

// A snapshot for one wallet and one farm, passed to the instruction builders. It is a member type,
// so it is defined outside the unnamed namespace.
struct StakingService::Road {
  chain::PublicKey identity;
  // The farm's own address (the cluster's farm).
  chain::PublicKey farmAddress;
  Farm farm;
  // Each of these keeps its bump beside the address, because the instructions pass bumps as
  // arguments next to the accounts.
  chain::ProgramAddress farmer, farmAuthority, treasury, vault, vaultAuthority;
};

namespace {

using Road = StakingService::Road;

// `tell`: a failed read is also a notice (not while refreshing, whose own notice says the node is away).
core::Task<std::optional<Road>> ReadRoad(chain::WalletBase& wallet, chain::PublicKey farmAddress, bool tell = true) {
  // Everything needed from the wallet is taken before the co_await below, so the reference is not
  // used after the wait.
  const chain::PublicKey identity = wallet.Account()->PublicKey;
  GemFarmClient client(wallet.SharedRpcClient(), nullptr, GemFarmPDAHelper::FarmProgramm);
  auto read = co_await client.GetFarmAsync(farmAddress.ToBase58(), chain::Commitment::Confirmed);
  // Three things can go wrong here: the call itself, the node's answer, and a good answer without
  // a farm account. The log line tells them apart, while the player sees one notice.
  if (!read || !read->rpc || !read->record) {
    Log::Warning("The farm could not be read: " + (!read        ? read.Error()
                                                   : !read->rpc ? read->rpc.reason
                                                                : "no farm account"));
    if (tell) Notice("The farm could not be read");
    co_return std::nullopt;
  }
  const chain::PublicKey bank = read->record->Bank;
  auto farmer = chain::FarmerAddress(identity, farmAddress);
  auto authority = chain::FarmAuthorityAddress(farmAddress);
  auto treasury = Derive({Seed("treasury"), farmAddress.View()}, GemFarmPDAHelper::FarmProgramm);
  // The vault depends on the farm's bank and the wallet, so it can only be derived after the farm
  // has been read. A wallet has one vault per bank.
  auto vault = Derive({Seed("vault"), bank.View(), identity.View()}, GemBankProgram);
  if (!farmer || !authority || !treasury || !vault) co_return std::nullopt;
  // The vault's own address is the only seed, so this step has to follow the check that the vault
  // was found.
  auto vaultAuthority = Derive({vault->address.View()}, GemBankProgram);
  if (!vaultAuthority) co_return std::nullopt;
  co_return Road{identity, farmAddress, *read->record, *farmer, *authority, *treasury, *vault, *vaultAuthority};
}

}  // namespace

core::Result<chain::Transaction> StakingService::TransactionDraft::Compile() const {
  // Callers fill in the instructions between CreateEmptyTransaction and this call; the fee payer
  // and block hash were fixed when the draft was made.
  return chain::Transaction::Create(feePayer, instructions, recentBlockhash);
}

void StakingService::Notice(const std::string& text) {
  // Without a message router the notice is dropped silently, so failures that matter for support
  // are logged as well where they occur.
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>()) router->RaiseMessage(ShowBlimpMessage(text));
}

void StakingService::Awake() { ServiceFactory::Instance().RegisterSingleton<StakingService>(this); }

// Nobody waits for this task and its result is dropped, so the player learns the outcome only
// through notices.
void StakingService::RefreshFarm() { core::StartDetached(RefreshFarmAsync()); }

// Yields the signature as soon as the node accepts the transaction, not when it is confirmed.
// Confirmation is reported later by the callback at the end.
core::Task<std::optional<chain::Signature>> StakingService::RefreshFarmAsync() {
  if (!FarmAddress) {
    Notice(NoFarmNotice);
    co_return std::nullopt;
  }
  // Kept in a local so that the transaction is built for this farm even if FarmAddress changes
  // during the waits.
  const chain::PublicKey farm = *FarmAddress;
  // The program refuses to refresh a farmer that does not exist: a new player's farmer is made first.
  // When the node cannot be asked, the refresh goes on and its block-hash notice says so.
  if (LoggedInWallet() && co_await EnsureFarmer(false) == FarmerCheck::Failed) co_return std::nullopt;
  auto transaction = co_await BuildRefreshFarmTransaction(farm);
  if (!transaction) co_return std::nullopt;  // told already (notice or log line)
  // Looked up again: the wallet may have changed while the block hash was on its way.
  chain::WalletBase* wallet = LoggedInWallet();
  if (!wallet) {
    Log::Warning("No wallet is logged in; the farm is not refreshed");
    co_return std::nullopt;
  }
  auto sent = co_await wallet->SignAndSendTransaction(std::move(*transaction));
  if (!sent) {
    // One line for the player; the node's whole answer is for the log.
    Log::Warning("The farm refresh was not sent: " + sent.Error());
    Notice(RefreshFailure(sent.Error()));
    co_return std::nullopt;
  }
  // The transaction is already on its way here, so a missing service costs only the "Farm
  // refreshed" notice and the signature is still returned.
  auto transactions = ServiceFactory::Instance().Resolve<TransactionService>();
  if (!transactions) {
    Log::Warning("No transaction service; the refresh " + sent.Value().ToBase58() + " is not followed");
    co_return sent.Value();
  }
  // The callback captures nothing, so it can run after this coroutine has ended.
  transactions->CheckSignatureStatus(
      sent.Value().ToBase58(),
      [] {
        Log::Info("Farm refreshed successfully.");
        Notice("Farm refreshed");
      },
      TransactionService::TransactionResult::confirmed);
  co_return sent.Value();
}

// With tell set, EnsureFarmer turns an unreachable node into Failed instead of Unknown, so true
// here means that the farmer exists.
core::Task<bool> StakingService::EnsureFarmerAsync() { co_return co_await EnsureFarmer(true) != FarmerCheck::Failed; }

// Looks for the wallet's farmer account and creates it when it is absent. `tell` decides what a
// node that cannot be asked means: a notice and Failed when set, a quiet Unknown when not, which
// lets a refresh carry on. A missing farm address or wallet is Failed either way.
core::Task<StakingService::FarmerCheck> StakingService::EnsureFarmer(bool tell) {
  // Copied before the first wait: the service may be gone when the answers come.
  const chain::PublicKey bankProgram = BankProgrammId;
  const chain::PublicKey feeWallet = FeeWallet;
  if (!FarmAddress) {
    Notice(NoFarmNotice);
    co_return FarmerCheck::Failed;
  }
  const chain::PublicKey farm = *FarmAddress;
  chain::WalletBase* wallet = LoggedInWallet();
  if (!wallet) co_return FarmerCheck::Failed;
  auto road = co_await ReadRoad(*wallet, farm, tell);
  if (!road) co_return tell ? FarmerCheck::Failed : FarmerCheck::Unknown;
  // Read again by the caller's wallet; the one above may be gone after the wait.
  wallet = LoggedInWallet();
  if (!wallet) co_return FarmerCheck::Failed;
  // Asked at the same commitment that ReadRoad uses, so a farmer whose creation was just confirmed
  // is found and not created twice.
  auto existing = co_await wallet->ActiveRpcClient().GetAccountInfo(road->farmer.address, chain::Commitment::Confirmed);
  if (!existing) {
    if (!tell) co_return FarmerCheck::Unknown;
    Notice(existing.reason);
    co_return FarmerCheck::Failed;
  }
  // Only the presence of an account at the derived address is checked; its contents are not read.
  if (existing.result->value) co_return FarmerCheck::Exists;
  InitFarmerAccounts accounts;
  accounts.Farm = farm;
  accounts.Farmer = road->farmer.address;
  accounts.Identity = road->identity;
  accounts.Bank = road->farm.Bank;
  accounts.Vault = road->vault.address;
  accounts.GemBank = bankProgram;
  // The player's own wallet is both the farmer's identity and the payer for the new account, so
  // one signature covers both roles.
  accounts.Payer = road->identity;
  accounts.FeeAcc = feeWallet;
  accounts.SystemProgram = chain::programs::System;
  auto instruction = GemFarmProgram::InitFarmer(accounts, GemFarmPDAHelper::FarmProgramm);
  if (!instruction) {
    Log::Error("The farmer instruction could not be built: " + instruction.Error());
    co_return FarmerCheck::Failed;
  }
  Log::Info("No farmer account yet for " + road->identity.ToBase58() + "; creating it first");
  std::vector<chain::TransactionInstruction> instructions;
  instructions.push_back(std::move(instruction).Value());
  // No value also covers a confirmation that did not arrive in time. The farmer may still appear
  // after Failed is returned, and the next call then finds it and sends nothing.
  const bool made = (co_await SendAndConfirm(std::move(instructions), "Farmer created")).has_value();
  co_return made ? FarmerCheck::Exists : FarmerCheck::Failed;
}

// The shared frame of the staking actions. `build` turns the addresses into one instruction, and
// `what` becomes the log text. The parameters are taken by value because the coroutine still needs
// them after its waits, when the caller's temporaries may be gone.
core::Task<std::optional<chain::Signature>> StakingService::OnRoad(
    std::string what, bool ensureFarmer,
    std::function<core::Result<chain::TransactionInstruction>(const Road&)> build) {
  if (!FarmAddress) {
    Notice(NoFarmNotice);
    co_return std::nullopt;
  }
  const chain::PublicKey farm = *FarmAddress;
  // Creating the farmer is a transaction of its own, confirmed before the action is built. A new
  // player's first stake therefore sends two transactions. The farm is read afterwards, so its
  // data does not age during that wait.
  if (ensureFarmer && !co_await EnsureFarmerAsync()) co_return std::nullopt;
  chain::WalletBase* wallet = LoggedInWallet();
  if (!wallet) co_return std::nullopt;
  auto road = co_await ReadRoad(*wallet, farm);
  if (!road) co_return std::nullopt;
  // The builder runs without waiting, so the references it takes into the road stay valid. Its
  // failure is logged under the action's name but not shown to the player.
  auto instruction = build(*road);
  if (!instruction) {
    Log::Error(what + ": the instruction could not be built: " + instruction.Error());
    co_return std::nullopt;
  }
  std::vector<chain::TransactionInstruction> instructions;
  instructions.push_back(std::move(instruction).Value());
  co_return co_await SendAndConfirm(std::move(instructions), std::move(what));
}

// `tokenAccount` is the account that holds the NFT now, which need not be the wallet's associated
// token account for that mint.
core::Task<std::optional<chain::Signature>> StakingService::StakeAsync(chain::PublicKey mint,
                                                                       chain::PublicKey tokenAccount) {
  // The service's fields are copied into the lambda because it runs only after several waits, so
  // it does not reach back into the service.
  co_return co_await OnRoad(
      "NFT staked", true,
      [bank = BankProgrammId, fee = FeeWallet, mint, tokenAccount](const Road& road) -> GemFarmProgram::Instruction {
        const chain::PublicKey& vault = road.vault.address;
        // The box and the receipt depend on vault and mint, so each wallet has its own pair per
        // NFT mint. WithdrawAsync derives them with the same seeds; a change here must be made
        // there too.
        auto box = Derive({Seed("gem_box"), vault.View(), mint.View()}, bank);
        auto receipt = Derive({Seed("gem_deposit_receipt"), vault.View(), mint.View()}, bank);
        // The rarity address uses the bank instead of the vault, so it is the same for every
        // wallet staking this mint in this bank.
        auto rarity = Derive({Seed("gem_rarity"), road.farm.Bank.View(), mint.View()}, bank);
        if (!box || !receipt || !rarity) return core::Fail("no gem box address");
        FlashDepositAccounts accounts;
        accounts.Farm = road.farmAddress;
        accounts.FarmAuthority = road.farmAuthority.address;
        accounts.Farmer = road.farmer.address;
        accounts.Identity = road.identity;
        accounts.Bank = road.farm.Bank;
        accounts.Vault = vault;
        accounts.VaultAuthority = road.vaultAuthority.address;
        accounts.GemBox = box->address;
        accounts.GemDepositReceipt = receipt->address;
        accounts.GemSource = tokenAccount;
        accounts.GemMint = mint;
        accounts.GemRarity = rarity->address;
        accounts.TokenProgram = chain::programs::Token;
        accounts.SystemProgram = chain::programs::System;
        accounts.Rent = RentSysvar;
        accounts.GemBank = bank;
        accounts.FeeAcc = fee;
        // The bumps go in the order farmer, vault authority, rarity. They are plain small numbers,
        // so a swapped pair would still compile and name the wrong bump to the program. The 1 is
        // the amount: a single NFT.
        return GemFarmProgram::FlashDeposit(accounts, road.farmer.bump, road.vaultAuthority.bump, rarity->bump, 1,
                                            GemFarmPDAHelper::FarmProgramm);
      });
}

// One instruction pays out both rewards of the farm, so the accounts for A and B must all be found
// before it can be built.
core::Task<std::optional<chain::Signature>> StakingService::ClaimAsync() {
  co_return co_await OnRoad("Rewards claimed", true, [](const Road& road) -> GemFarmProgram::Instruction {
    const FarmReward& a = road.farm.RewardA;
    const FarmReward& b = road.farm.RewardB;
    // The destinations are derived from the wallet and the reward mint, so rewards land in the
    // wallet's associated token accounts.
    auto destinationA = AssociatedTokenAccount(road.identity, a.RewardMint);
    auto destinationB = AssociatedTokenAccount(road.identity, b.RewardMint);
    // The pots' addresses are already in the farm record. They are derived again here only because
    // the record's address comes without the bump the instruction needs.
    auto pot = [&road](const chain::PublicKey& mint) {
      return Derive({Seed("reward_pot"), road.farmAddress.View(), mint.View()}, GemFarmPDAHelper::FarmProgramm);
    };
    auto potA = pot(a.RewardMint);
    auto potB = pot(b.RewardMint);
    if (!destinationA || !destinationB || !potA || !potB) return core::Fail("no reward account address");
    ClaimAccounts accounts;
    accounts.Farm = road.farmAddress;
    accounts.FarmAuthority = road.farmAuthority.address;
    accounts.Farmer = road.farmer.address;
    accounts.Identity = road.identity;
    accounts.RewardAPot = a.RewardPot;
    accounts.RewardAMint = a.RewardMint;
    accounts.RewardADestination = *destinationA;
    accounts.RewardBPot = b.RewardPot;
    accounts.RewardBMint = b.RewardMint;
    accounts.RewardBDestination = *destinationB;
    accounts.TokenProgram = chain::programs::Token;
    accounts.AssociatedTokenProgram = AssociatedTokenProgram;
    accounts.SystemProgram = chain::programs::System;
    accounts.Rent = RentSysvar;
    // The bumps follow the order farm authority, farmer, pot A, pot B. The two pot bumps must stay
    // matched to the A and B accounts above.
    return GemFarmProgram::Claim(accounts, road.farmAuthority.bump, road.farmer.bump, potA->bump, potB->bump,
                                 GemFarmPDAHelper::FarmProgramm);
  });
}

// The accounts name no mint and no gem box, so this does not bring an NFT back to the wallet;
// WithdrawAsync does that, one mint at a time.
core::Task<std::optional<chain::Signature>> StakingService::UnstakeAsync() {
  co_return co_await OnRoad("Unstaked", true,
                            [bank = BankProgrammId, fee = FeeWallet](const Road& road) -> GemFarmProgram::Instruction {
                              UnstakeAccounts accounts;
                              accounts.Farm = road.farmAddress;
                              accounts.FarmAuthority = road.farmAuthority.address;
                              accounts.FarmTreasury = road.treasury.address;
                              accounts.Farmer = road.farmer.address;
                              accounts.Identity = road.identity;
                              accounts.Bank = road.farm.Bank;
                              accounts.Vault = road.vault.address;
                              accounts.GemBank = bank;
                              accounts.FeeAcc = fee;
                              accounts.SystemProgram = chain::programs::System;
                              // Here the treasury's bump sits between those of the farm authority
                              // and the farmer, unlike in ClaimAsync, where the farmer's comes
                              // second.
                              return GemFarmProgram::Unstake(accounts, road.farmAuthority.bump, road.treasury.bump,
                                                             road.farmer.bump, false, GemFarmPDAHelper::FarmProgramm);
                            });
}

core::Task<std::optional<chain::Signature>> StakingService::WithdrawAsync(chain::PublicKey mint) {
  // No farmer is ensured, because none of the accounts below is the farmer. This instruction goes
  // to the gem bank and not to the farm program.
  co_return co_await OnRoad(
      "NFT withdrawn", false, [bank = BankProgrammId, mint](const Road& road) -> GemFarmProgram::Instruction {
        const chain::PublicKey& vault = road.vault.address;
        auto box = Derive({Seed("gem_box"), vault.View(), mint.View()}, bank);
        auto receipt = Derive({Seed("gem_deposit_receipt"), vault.View(), mint.View()}, bank);
        // The NFT goes to the wallet's associated token account for the mint, even if it was
        // staked from another token account.
        auto destination = AssociatedTokenAccount(road.identity, mint);
        if (!box || !receipt || !destination) return core::Fail("no gem box address");
        // The gem bank's withdraw_gem: SHA-256("global:withdraw_gem")[0..8], three bumps, the amount (u64).
        chain::TransactionInstruction withdraw;
        withdraw.programId = bank;
        withdraw.data = {0xE7, 0x19, 0x27, 0x0D, 0x6C, 0xD1, 0x62, 0x13};
        // The data is 19 bytes: 8 of discriminator, 3 bumps and 8 of amount. The amount is
        // little-endian, so 1, 0, 0, 0, 0, 0, 0, 0 reads as one NFT.
        withdraw.data.insert(withdraw.data.end(),
                             {road.vaultAuthority.bump, box->bump, receipt->bump, 1, 0, 0, 0, 0, 0, 0, 0});
        // The program reads accounts by position, so the order is fixed and the wallet stays
        // listed twice. The flags are signer, then writable. Derived addresses have no private
        // key, so only the wallet's entries are signers.
        withdraw.accounts = {
            {road.farm.Bank, false, false},
            {vault, false, true},
            {road.identity, true, true},
            {road.vaultAuthority.address, false, false},
            {box->address, false, true},
            {receipt->address, false, true},
            {*destination, false, true},
            {mint, false, false},
            {road.identity, true, true},
            {chain::programs::Token, false, false},
            {AssociatedTokenProgram, false, false},
            {chain::programs::System, false, false},
            {RentSysvar, false, false},
        };
        return withdraw;
      });
}

// Finds the NFTs by asking the node which token accounts the vault authority owns, so nothing has
// to be remembered from earlier sessions. With no boxes to empty the result is true.
core::Task<bool> StakingService::WithdrawAllAsync() {
  if (!FarmAddress) {
    Notice(NoFarmNotice);
    co_return false;
  }
  chain::WalletBase* wallet = LoggedInWallet();
  if (!wallet) co_return false;
  auto road = co_await ReadRoad(*wallet, *FarmAddress);
  if (!road) co_return false;
  wallet = LoggedInWallet();
  if (!wallet) co_return false;
  auto boxes = co_await wallet->ActiveRpcClient().GetTokenAccountsByOwner(
      road->vaultAuthority.address, chain::programs::Token, chain::Commitment::Confirmed);
  if (!boxes) {
    Notice(boxes.reason);
    co_return false;
  }
  bool all = true;
  for (const chain::TokenAccount& box : boxes.result->value) {
    auto mint = chain::PublicKey::FromBase58(box.Info.mint);
    // The amount is a decimal string, hence the text comparison. An emptied box can remain on the
    // chain, and withdrawing one NFT from it could not succeed. A skipped box does not turn the
    // result false.
    if (!mint || box.Info.tokenAmount.amount == "0") continue;
    // The withdrawal stands on the left of && so that it is still tried after an earlier one
    // failed; with `all` first, one failure would skip the rest. Each mint is a separate
    // transaction, waited for before the next: three NFTs mean three transactions.
    all = (co_await WithdrawAsync(*mint)).has_value() && all;
  }
  co_return all;
}

// Sends the instructions as one transaction and yields its signature once it is confirmed. No
// value after the wait means that confirmation was not seen in time, not that the transaction
// failed; it may still land.
core::Task<std::optional<chain::Signature>> StakingService::SendAndConfirm(
    std::vector<chain::TransactionInstruction> instructions, std::string what) {
  // The block hash is fetched only now, with the instructions ready, because a hash is accepted
  // for a short time only.
  auto draft = co_await CreateEmptyTransaction();
  if (!draft) co_return std::nullopt;
  draft->instructions = std::move(instructions);
  auto transaction = draft->Compile();
  if (!transaction) {
    Log::Error(what + ": the transaction could not be made: " + transaction.Error());
    co_return std::nullopt;
  }
  chain::WalletBase* wallet = LoggedInWallet();
  if (!wallet) co_return std::nullopt;
  auto sent = co_await wallet->SignAndSendTransaction(std::move(transaction).Value());
  if (!sent) {
    Notice(sent.Error());
    co_return std::nullopt;
  }
  auto transactions = ServiceFactory::Instance().Resolve<TransactionService>();
  // Without the service nothing can report confirmation, so a transaction that was merely sent
  // counts as done.
  if (!transactions) co_return sent.Value();
  // The transaction service follows it (and tells the player); its callback says it got there.
  auto reached = std::make_shared<bool>(false);
  // The callback shares ownership of the flag because it may fire after the time limit, when this
  // coroutine and its locals are gone.
  transactions->CheckSignatureStatus(
      sent.Value().ToBase58(),
      [reached, what] {
        *reached = true;
        Log::Info(what + ".");
      },
      TransactionService::TransactionResult::confirmed);
  // The flag is checked every 0.1 seconds for up to 60, about 600 times, and the main loop keeps
  // running in between. The delay is what lets the callback be delivered.
  const double until = core::MainLoop::Main().Now() + ConfirmWaitSeconds;
  while (!*reached && core::MainLoop::Main().Now() < until) co_await core::MainLoop::Main().Delay(0.1);
  if (!*reached) co_return std::nullopt;
  co_return sent.Value();
}

// Makes the refresh transaction without signing or sending it. The farm needs no reading here,
// since the instruction names only the farm, the farmer and the wallet.
core::Task<std::optional<chain::Transaction>> StakingService::BuildRefreshFarmTransaction(chain::PublicKey farm) {
  auto draft = co_await CreateEmptyTransaction();
  if (!draft) co_return std::nullopt;
  // The draft's fee payer is the wallet account's key, read when the block hash came.
  const chain::PublicKey identity = draft->feePayer;
  std::uint8_t bump = 0;
  // The farmer is derived from the same key that pays the fee, so the two cannot differ even if
  // the player switches wallets during the wait. The helper also fills in `bump`, which the
  // instruction needs.
  const auto farmer = GemFarmPDAHelper::FindFarmerPDA(identity, farm, bump);
  if (!farmer) co_return std::nullopt;  // logged by the helper
  RefreshFarmerAccounts accounts;
  accounts.Farm = farm;
  accounts.Farmer = *farmer;
  accounts.Identity = identity;
  auto instruction = GemFarmProgram::RefreshFarmer(accounts, bump, GemFarmPDAHelper::FarmProgramm);
  if (!instruction) {
    Log::Error("The refresh instruction could not be built: " + instruction.Error());
    co_return std::nullopt;
  }
  draft->instructions.push_back(std::move(instruction).Value());
  auto transaction = draft->Compile();
  if (!transaction) {
    Log::Error("The refresh transaction could not be made: " + transaction.Error());
    co_return std::nullopt;
  }
  co_return std::move(transaction).Value();
}

// Starts a transaction with its fee payer and block hash but no instructions. The callers add
// those and then compile it.
core::Task<std::optional<StakingService::TransactionDraft>> StakingService::CreateEmptyTransaction() {
  chain::WalletBase* wallet = LoggedInWallet();
  if (!wallet) {
    Log::Warning("No wallet is logged in; no transaction is made");
    co_return std::nullopt;
  }
  // Read before waiting: the wallet object is not owned here.
  const chain::PublicKey feePayer = wallet->Account()->PublicKey;
  auto rpc = wallet->SharedRpcClient();
  // A finalized block cannot be dropped in a fork, so its hash stays known to the nodes. The price
  // is that it is already a little old, which shortens the time left for sending.
  auto blockHash = co_await rpc->GetRecentBlockhash(chain::Commitment::Finalized);
  if (!blockHash) {
    Log::Info("No block hash: " + blockHash.reason);
    Notice("Block hash null. Connected to internet?");
    co_return std::nullopt;
  }
  TransactionDraft draft{blockHash.result->value.blockhash, feePayer, {}};
  co_return draft;
}

}  // namespace vantry::gemfarm
