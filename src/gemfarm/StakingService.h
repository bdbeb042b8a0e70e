#pragma once
// StakingService: lets the logged-in player act on the one gem farm of the game (GemFarmPDAHelper::Farm).
// RefreshFarm builds a transaction of one RefreshFarmer instruction for the player's farmer account, has
// the current wallet sign it (as fee payer only: no account of the instruction signs) and send it, and
// follows the signature to confirmed, when "Farm refreshed successfully." goes to the log. Failures are
// told as notices: "Block hash null. Connected to internet?" without a block hash, the wallet's reason
// when the send fails.
//
// Registers itself in the service registry when created. Main thread only; every wait resumes there.
// Each RefreshFarm runs on its own and keeps no state; the wallet is looked up anew for every build.
// The tasks touch no member after they first wait, so they run safely on if the service goes away.

#include <optional>
#include <vector>

#include "chain/Blockhash.h"
#include "chain/PublicKey.h"
#include "chain/Transaction.h"
#include "chain/TransactionInstruction.h"
#include "core/Result.h"
#include "core/Task.h"
#include "engine/Component.h"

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

  // The gem bank program that holds the farm's vaults. Kept for callers; nothing here reads it.
  chain::PublicKey BankProgrammId = chain::PublicKey::Literal("bankHHdqMuaaST4qQk6mkzxGeKPHWmqdgor6Gs8r88m");

  void Awake() override;

  // Starts a refresh and returns at once (a button's handler).
  void RefreshFarm();
  // The refresh as a task: completes once the transaction was sent (or the attempt ended with a notice or
  // log line) and yields the signature that is being followed; none when nothing was sent. Does not wait
  // for the confirmation.
  core::Task<std::optional<chain::Signature>> RefreshFarmAsync();

  // The refresh transaction, unsigned: one RefreshFarmer instruction (farm and farmer writable, the
  // wallet's key read-only; 9 data bytes) with the wallet's key as fee payer. None when there is no block
  // hash (the notice is shown), nobody is logged in, or no farmer address is found (logged).
  static core::Task<std::optional<chain::Transaction>> BuildRefreshFarmTransaction();
  // A draft with the node's recent block hash (finalized) and the wallet's key as fee payer, no
  // instructions. Without a block hash: the notice "Block hash null. Connected to internet?" and none.
  static core::Task<std::optional<TransactionDraft>> CreateEmptyTransaction();
};

}  // namespace vantry::gemfarm
