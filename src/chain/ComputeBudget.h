#pragma once
// ComputeBudget: the compute-unit limit and price a transaction carries in front of its own instructions,
// planned against the node it is sent to: the limit from a simulation of the transaction plus a margin,
// the price fixed or from the recent prices paid for the accounts it writes.
//
// Thread: main thread (Plan awaits the RPC client).

#include <cstdint>
#include <optional>
#include <vector>

#include "chain/Lamports.h"
#include "chain/Message.h"
#include "chain/PriorityFeeSettings.h"
#include "chain/Transaction.h"
#include "chain/TransactionInstruction.h"
#include "core/Result.h"
#include "core/Task.h"

namespace vantry::chain {

class RpcClient;

struct ComputeBudget {
  std::uint32_t unitLimit = 0;
  std::uint64_t microLamportsPerUnit = 0;
  // Whether the limit comes from a simulation; when the simulation failed (an empty wallet, a node that
  // cannot simulate) it is the runtime's default for the transaction's instructions.
  bool simulated = false;

  // What the price costs on top of the signature fees: price times limit, rounded up to a lamport.
  Lamports PriorityFee() const;
  // SetComputeUnitLimit, then SetComputeUnitPrice.
  std::vector<TransactionInstruction> Instructions() const;
  // The unsigned `transaction` compiled again with the two instructions in front, same fee payer and
  // blockhash. Fails when it is signed already (the signatures would no longer match) or carries Compute
  // Budget instructions of its own (the runtime refuses a transaction that sets one twice).
  [[nodiscard]] core::Result<Transaction> Apply(const Transaction& transaction) const;

  // A transaction and the budget it carries (defined below).
  struct Budgeted;
  // `transaction` with `planned` in front, or else with the budget Plan makes for it; as it was when the
  // settings are Off or no budget can be added (told to the log). A planned budget whose limit did not
  // come from a simulation is planned again (the wallet may have been funded since).
  static core::Task<Budgeted> AddTo(RpcClient& rpc, PriorityFeeSettings settings, Transaction transaction,
                                    std::optional<ComputeBudget> planned = std::nullopt);

  // The budget for `transaction` (unsigned) under `settings`; none when they are Off. Asks the node for
  // the recent prices (Auto) and simulates the transaction with the largest limit; a request that fails
  // is logged and planned around (price 0, the default limit), never an error.
  static core::Task<std::optional<ComputeBudget>> Plan(RpcClient& rpc, PriorityFeeSettings settings,
                                                       Transaction transaction);

  // The nearest-rank `percentile` (0..100) of `prices`; 0 when there are none.
  static std::uint64_t Percentile(std::vector<std::uint64_t> prices, double percentile);
  // `unitsConsumed` plus `margin` of it, rounded up, at most ComputeBudgetProgram::MaxUnits.
  static std::uint32_t LimitFor(std::uint64_t unitsConsumed, double margin);
  // What the runtime allows a message that sets no limit: per instruction 3000 units for a builtin
  // program, 200000 for any other, at most MaxUnits.
  static std::uint32_t DefaultUnitLimit(const Message& message);
};

// A transaction and the budget it carries (none: as it was given).
struct ComputeBudget::Budgeted {
  Transaction transaction;
  std::optional<ComputeBudget> budget;
};

}  // namespace vantry::chain
