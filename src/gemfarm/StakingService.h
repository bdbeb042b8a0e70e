#pragma once
// StakingService: lets the logged-in player act on the one gem farm of the game (FarmAddress: the dev
// node's GemFarmPDAHelper::Farm by default, the cluster's farm where one is set; with none, every action
// says so with NoFarmNotice and sends nothing).
// RefreshFarm builds a transaction of one RefreshFarmer instruction for the player's farmer account, has
// the current wallet sign it (as fee payer only: no account of the instruction signs) and send it, and
// follows the signature to confirmed, when "Farm refreshed successfully." goes to the log and "Farm
// refreshed" to the screen. A wallet without a farmer account gets one first: an InitFarmer transaction,
// followed to confirmed, before the refresh (the program refuses to refresh a farmer that does not exist).
// Failures are told as notices: "Block hash null. Connected to internet?" without a block hash; when the
// refresh's send fails, one line (the innermost reason, or "the same refresh was just sent" for a
// duplicate) while the whole reason goes to the log.
//
// The staking road: Stake (FlashDeposit of one NFT: into the farmer's vault, and staking begins), Claim,
// Unstake (the first one starts the cooldown, the one after it ends staking) and Withdraw (the gem bank's
// withdraw_gem: the NFT back to the wallet once the vault is unlocked). Each is one transaction, sent as
// RefreshFarm's is and followed by the transaction service (its notices); each creates the farmer first
// when there is none.
//
// Registers itself in the service registry when created. Main thread only; every wait resumes there.
// Each RefreshFarm runs on its own and keeps no state; the wallet is looked up anew for every build.
// The tasks touch no member after they first wait, so they run safely on if the service goes away.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chain/Blockhash.h"
#include "chain/PublicKey.h"
#include "chain/Transaction.h"
#include "chain/TransactionInstruction.h"
#include "core/Result.h"
#include "core/Task.h"
#include "engine/Component.h"
#include "gemfarm/GemFarmPDAHelper.h"

namespace vantry::gemfarm {

class StakingService : public engine::Component {
 public:
  // A transaction before compilation: what CreateEmptyTransaction makes and the build fills. It has no
  // signatures until it is compiled (Compile) and signed.
  struct TransactionDraft {
    chain::Blockhash recentBlockhash;
    // The wallet account that pays and signs.
    chain::PublicKey feePayer;
    std::vector<chain::TransactionInstruction> instructions;

    // The unsigned legacy transaction; fails when the instructions do not compile.
    [[nodiscard]] core::Result<chain::Transaction> Compile() const;
  };

  // The gem bank program that holds the farm's vaults.
  chain::PublicKey BankProgrammId = chain::PublicKey::Literal("bankHHdqMuaaST4qQk6mkzxGeKPHWmqdgor6Gs8r88m");
  // The program's fee wallet, account FeeAcc of InitFarmer, Stake, Unstake and FlashDeposit. A setting
  // ("gemfarm-fee-wallet"); by default the program's own address.
  chain::PublicKey FeeWallet = chain::PublicKey::Literal("farmL4xeBFVXJqtfxCzU9b28QACM7E2W2ctT6epAjvE");
  // The farm the player stakes in. A setting ("gemfarm-farm"); the dev node's farm on localnet and custom
  // nodes, none on the public clusters (the dev node's farm exists nowhere else).
  std::optional<chain::PublicKey> FarmAddress = GemFarmPDAHelper::Farm;
  // What every action says, and the staking panel shows, when there is no farm.
  static constexpr const char* NoFarmNotice = "There is no gem farm on this cluster (gemfarm-farm).";

  void Awake() override;

  // Starts a refresh and returns at once (a button's handler).
  void RefreshFarm();
  // The refresh as a task: completes once the transaction was sent (or the attempt ended with a notice or
  // log line) and yields the signature that is being followed; none when nothing was sent. Does not wait
  // for the confirmation.
  core::Task<std::optional<chain::Signature>> RefreshFarmAsync();

  // The staking road (see above). Each yields the signature once it reached confirmed; none when the
  // action ended earlier (told by a notice or the transaction service).
  core::Task<std::optional<chain::Signature>> StakeAsync(chain::PublicKey mint, chain::PublicKey tokenAccount);
  core::Task<std::optional<chain::Signature>> ClaimAsync();
  core::Task<std::optional<chain::Signature>> UnstakeAsync();
  core::Task<std::optional<chain::Signature>> WithdrawAsync(chain::PublicKey mint);
  // Withdraws every NFT the wallet's vault holds (its gem boxes: the token accounts of the vault's
  // authority); true when each withdrawal was confirmed.
  core::Task<bool> WithdrawAllAsync();
  // A notice on screen (ShowBlimpMessage), for the staking page's own words.
  static void Notice(const std::string& text);
  // Creates the wallet's farmer account (and its vault) when it has none; true once it exists.
  core::Task<bool> EnsureFarmerAsync();

  // The refresh transaction, unsigned: one RefreshFarmer instruction (`farm` and its farmer writable, the
  // wallet's key read-only; 9 data bytes) with the wallet's key as fee payer. None when there is no block
  // hash (the notice is shown), nobody is logged in, or no farmer address is found (logged).
  static core::Task<std::optional<chain::Transaction>> BuildRefreshFarmTransaction(
      chain::PublicKey farm = GemFarmPDAHelper::Farm);
  // A draft with the node's recent block hash (finalized) and the wallet's key as fee payer, no
  // instructions. Without a block hash: the notice "Block hash null. Connected to internet?" and none.
  static core::Task<std::optional<TransactionDraft>> CreateEmptyTransaction();

  // The farm's and the wallet's addresses of the staking road (StakingService.cpp).
  struct Road;

 private:
  enum class FarmerCheck { Exists, Unknown, Failed };
  // EnsureFarmerAsync's work; with `tell` false a node that cannot be asked is Unknown, not a notice.
  core::Task<FarmerCheck> EnsureFarmer(bool tell);
  // Reads the road (after making the farmer, with `ensureFarmer`), builds one instruction on it and sends it
  // with SendAndConfirm. Touches no member after its first wait (`build` carries what it needs).
  core::Task<std::optional<chain::Signature>> OnRoad(
      std::string what, bool ensureFarmer,
      std::function<core::Result<chain::TransactionInstruction>(const Road&)> build);
  // Signs and sends `instructions` as one transaction from the wallet and waits until the transaction
  // service saw it confirmed (or gave up). `what` names the action in the log.
  static core::Task<std::optional<chain::Signature>> SendAndConfirm(
      std::vector<chain::TransactionInstruction> instructions, std::string what);
};

}  // namespace vantry::gemfarm
