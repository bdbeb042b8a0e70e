#pragma once
// WalletBase: what the game asks of a wallet, whichever kind it is — the in-app wallet whose keys stay on
// the device, or the deep-link wallet that asks the Phantom app. Every chain access of the game goes
// through the current wallet: its account, its RPC client, its sign and send operations.
//
// Main thread only; tasks resume on the main thread. Errors are values with a reason; nothing here
// throws across the API.

#include <memory>
#include <optional>
#include <string>

#include "chain/Cluster.h"
#include "chain/ComputeBudget.h"
#include "chain/Lamports.h"
#include "chain/PriorityFeeSettings.h"
#include "chain/PublicKey.h"
#include "chain/RpcClient.h"
#include "chain/Signature.h"
#include "chain/Transaction.h"
#include "core/Result.h"
#include "core/Task.h"

namespace vantry::chain {

// The wallet's account as the game sees it.
struct WalletAccount {
  chain::PublicKey PublicKey;
};

class WalletBase {
 public:
  // `rpc`: the node this wallet reads and sends through.
  WalletBase(std::shared_ptr<RpcClient> rpc, Cluster cluster) : _rpc(std::move(rpc)), _cluster(cluster) {}
  virtual ~WalletBase() = default;
  WalletBase(const WalletBase&) = delete;
  WalletBase& operator=(const WalletBase&) = delete;

  // The kind's name for notices ("InGameWallet", "PhantomWallet").
  virtual std::string KindName() const = 0;

  // Logs in: the account, or none when the wallet holds no account yet. Fails when it holds one that
  // cannot be opened (wrong password, damaged keystore) or the wallet app refused.
  virtual core::Task<core::Result<std::optional<WalletAccount>>> Login(std::string password) = 0;
  // Creates a new account, which becomes the wallet's account. Not every kind can (a deep-link wallet's
  // accounts live in the wallet app).
  virtual core::Task<core::Result<WalletAccount>> CreateAccount(std::string password) = 0;
  // Signs `transaction` with the account's key (locally, or in the wallet app) and yields it signed.
  virtual core::Task<core::Result<Transaction>> SignTransaction(Transaction transaction) = 0;
  // Opens `url` in the wallet's own browser (deep-link wallet only; others fail).
  virtual core::Status OpenInWalletBrowser(const std::string& url);
  // Forgets the account (and whatever unlocked it); what the wallet keeps on the device stays, so a later
  // Login finds the same account.
  virtual void LogOut() { _account.reset(); }

  // Whether the wallet only signs what it sends itself (a wallet app offering no signing alone). Then
  // SignTransaction fails and SignAndSendTransaction is the way to its signature; callers that send
  // themselves ask this first.
  virtual bool SendsItself() const { return false; }

  // Signs, then sends through the active RPC client (by default with preflight at the finalized level);
  // yields the signature. The transaction gets its compute budget first (WithComputeBudget). A wallet that
  // SendsItself signs and sends in one step (SendInWallet).
  core::Task<core::Result<Signature>> SignAndSendTransaction(Transaction transaction, SendOptions options = {});
  // Signs and sends `transaction` as it is (its compute budget already in) in the wallet itself; yields the
  // checked signature. Only a wallet that SendsItself does; others fail.
  virtual core::Task<core::Result<Signature>> SendInWallet(Transaction transaction, SendOptions options);
  // The account's balance.
  core::Task<core::Result<Lamports>> GetBalance();
  core::Task<core::Result<Signature>> RequestAirdrop(Lamports amount);

  // How this wallet's transactions pay for compute units; Off (none) unless set.
  void SetPriorityFees(PriorityFeeSettings settings) { _priorityFees = settings; }
  const PriorityFeeSettings& PriorityFees() const { return _priorityFees; }
  // The unsigned `transaction` with the compute budget of PriorityFees() (ComputeBudget::AddTo), planned
  // against the active RPC client unless `planned` is given.
  core::Task<ComputeBudget::Budgeted> WithComputeBudget(Transaction transaction,
                                                        std::optional<ComputeBudget> planned = std::nullopt);

  RpcClient& ActiveRpcClient() { return *_rpc; }
  std::shared_ptr<RpcClient> SharedRpcClient() const { return _rpc; }
  // The account last logged in or created.
  const std::optional<WalletAccount>& Account() const { return _account; }
  Cluster GetCluster() const { return _cluster; }

 protected:
  std::optional<WalletAccount> _account;

 private:
  std::shared_ptr<RpcClient> _rpc;
  Cluster _cluster;
  PriorityFeeSettings _priorityFees;
};

}  // namespace vantry::chain
