/*
 * Supplies the shared part of a wallet: refusals for optional abilities, the sign-and-send path,
 * and account requests over the RPC client. SignAndSendTransaction adds the compute budget, then
 * either hands over to SendInWallet or signs through the virtual SignTransaction and sends through
 * _rpc.
 */
#include "chain/WalletBase.h"

#include <utility>

namespace vantry::chain {

core::Status WalletBase::OpenInWalletBrowser(const std::string& /*url*/) {
  return core::Fail(KindName() + " has no browser of its own");
}

// A kind whose SendsItself returns true has to override this as well, or its
// SignAndSendTransaction ends in this failure.
core::Task<core::Result<Signature>> WalletBase::SendInWallet(Transaction /*transaction*/, SendOptions /*options*/) {
  co_return core::Fail(KindName() + " does not send transactions itself");
}

core::Task<core::Result<Signature>> WalletBase::SignAndSendTransaction(Transaction transaction, SendOptions options) {
  // The budget goes in before signing because a signature covers the message bytes, and
  // instructions added later would invalidate it.
  auto budgeting = WithComputeBudget(std::move(transaction));
  auto budgeted = co_await budgeting;
  if (SendsItself()) co_return co_await SendInWallet(std::move(budgeted.transaction), options);
  auto signedTx = co_await SignTransaction(std::move(budgeted.transaction));
  if (!signedTx) co_return core::Fail(signedTx.Error());
  auto sent = co_await _rpc->SendTransaction(signedTx.Value(), options);
  if (!sent) co_return core::Fail(sent.reason);
  co_return *sent.result;
}

core::Task<ComputeBudget::Budgeted> WalletBase::WithComputeBudget(Transaction transaction,
                                                                  std::optional<ComputeBudget> planned) {
  auto adding = ComputeBudget::AddTo(*_rpc, _priorityFees, std::move(transaction), planned);
  co_return co_await adding;
}

core::Task<core::Result<Lamports>> WalletBase::GetBalance() {
  // Checked before the request because the call below dereferences _account, which LogOut empties.
  if (!_account) co_return core::Fail("no account is logged in");
  auto balance = co_await _rpc->GetBalance(_account->PublicKey);
  if (!balance) co_return core::Fail(balance.reason);
  co_return balance.result->value;
}

core::Task<core::Result<Signature>> WalletBase::RequestAirdrop(Lamports amount) {
  if (!_account) co_return core::Fail("no account is logged in");
  auto airdrop = co_await _rpc->RequestAirdrop(_account->PublicKey, amount);
  if (!airdrop) co_return core::Fail(airdrop.reason);
  co_return *airdrop.result;
}

}  // namespace vantry::chain
