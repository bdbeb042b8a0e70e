#include "gemfarm/StakingService.h"

#include <string>
#include <utility>

#include "chain/Commitment.h"
#include "chain/WalletBase.h"
#include "core/Log.h"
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

void Notice(const std::string& text) {
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>()) router->RaiseMessage(ShowBlimpMessage(text));
}

// The wallet every chain access goes through, when someone is logged in with it; null otherwise.
chain::WalletBase* LoggedInWallet() {
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>();
  chain::WalletBase* wallet = holder ? holder->BaseWallet : nullptr;
  return wallet && wallet->Account() ? wallet : nullptr;
}

}  // namespace

core::Result<chain::Transaction> StakingService::TransactionDraft::Compile() const {
  return chain::Transaction::Create(feePayer, instructions, recentBlockhash);
}

void StakingService::Awake() { ServiceFactory::Instance().RegisterSingleton<StakingService>(this); }

void StakingService::RefreshFarm() { core::StartDetached(RefreshFarmAsync()); }

core::Task<std::optional<chain::Signature>> StakingService::RefreshFarmAsync() {
  auto transaction = co_await BuildRefreshFarmTransaction();
  if (!transaction) co_return std::nullopt;  // told already (notice or log line)
  // Looked up again: the wallet may have changed while the block hash was on its way.
  chain::WalletBase* wallet = LoggedInWallet();
  if (!wallet) {
    Log::Warning("No wallet is logged in; the farm is not refreshed");
    co_return std::nullopt;
  }
  auto sent = co_await wallet->SignAndSendTransaction(std::move(*transaction));
  if (!sent) {
    Notice(sent.Error());
    co_return std::nullopt;
  }
  auto transactions = ServiceFactory::Instance().Resolve<TransactionService>();
  if (!transactions) {
    Log::Warning("No transaction service; the refresh " + sent.Value().ToBase58() + " is not followed");
    co_return sent.Value();
  }
  transactions->CheckSignatureStatus(
      sent.Value().ToBase58(), [] { Log::Info("Farm refreshed successfully."); },
      TransactionService::TransactionResult::confirmed);
  co_return sent.Value();
}

core::Task<std::optional<chain::Transaction>> StakingService::BuildRefreshFarmTransaction() {
  auto draft = co_await CreateEmptyTransaction();
  if (!draft) co_return std::nullopt;
  // The draft's fee payer is the wallet account's key, read when the block hash came.
  const chain::PublicKey identity = draft->feePayer;
  std::uint8_t bump = 0;
  const auto farmer = GemFarmPDAHelper::FindFarmerPDA(identity, bump);
  if (!farmer) co_return std::nullopt;  // logged by the helper
  RefreshFarmerAccounts accounts;
  accounts.Farm = GemFarmPDAHelper::Farm;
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

core::Task<std::optional<StakingService::TransactionDraft>> StakingService::CreateEmptyTransaction() {
  chain::WalletBase* wallet = LoggedInWallet();
  if (!wallet) {
    Log::Warning("No wallet is logged in; no transaction is made");
    co_return std::nullopt;
  }
  // Read before waiting: the wallet object is not owned here.
  const chain::PublicKey feePayer = wallet->Account()->PublicKey;
  auto rpc = wallet->SharedRpcClient();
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
