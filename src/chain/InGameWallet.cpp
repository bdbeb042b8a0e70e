/*
 * Opens, creates, reveals and deletes a wallet whose recovery phrase lives in one encrypted
 * storage file, and signs with the key derived from it. Login and CreateAccount get the contents
 * through Keystore and both end in Unlock, which fills the key and the account together; LogOut
 * empties both. Signing therefore needs one of those two to have succeeded first.
 */
#include "chain/InGameWallet.h"

#include "chain/MnemonicKeypair.h"

namespace vantry::chain {

InGameWallet::InGameWallet(std::shared_ptr<RpcClient> rpc, Cluster cluster, core::Storage& storage,
                           std::string keystoreFile, KeystoreCost cost)
    : WalletBase(std::move(rpc), cluster), _storage(storage), _file(std::move(keystoreFile)), _cost(cost) {}

// Both members are assigned only after the derivation has succeeded, so a failure leaves an
// earlier login as it was.
core::Result<WalletAccount> InGameWallet::Unlock(const KeystoreContents& contents) {
  auto keypair = KeypairFromMnemonic(contents.mnemonic, contents.path);
  if (!keypair) return core::Fail(keypair.Error());
  _keypair = std::move(keypair).Value();
  _account = WalletAccount{_keypair->PublicKey()};
  return *_account;
}

core::Task<core::Result<std::optional<WalletAccount>>> InGameWallet::Login(std::string password) {
  // No keystore counts as success with an empty optional, which lets the caller tell "no wallet
  // yet" from a wrong password.
  if (!Keystore::Exists(_storage, _file)) co_return std::optional<WalletAccount>();
  // Tasks are named, not temporaries inside co_await: g++ 12 destroys those twice.
  auto loading = Keystore::LoadInBackground(_storage, _file, std::move(password));
  auto contents = co_await loading;
  if (!contents) co_return core::Fail("The wallet could not be opened: " + contents.Error());
  auto account = Unlock(contents.Value());
  if (!account) co_return core::Fail(account.Error());
  co_return std::optional<WalletAccount>(account.Value());
}

core::Task<core::Result<WalletAccount>> InGameWallet::CreateAccount(std::string password) {
  auto path = DerivationPath::Parse(DerivationPath::SolanaDefault);
  if (!path) co_return core::Fail(path.Error());
  KeystoreContents contents{Mnemonic::Generate(), path.Value()};
  // The task gets a copy of the contents, because Unlock still needs them after the await.
  // Unlocking waits for the file, so an account whose phrase could not be stored never becomes
  // active.
  auto creating = Keystore::CreateInBackground(_storage, _file, contents, std::move(password), _cost);
  if (auto created = co_await creating; !created)
    co_return core::Fail("The wallet could not be created: " + created.Error());
  co_return Unlock(contents);
}

void InGameWallet::LogOut() {
  _keypair.reset();
  _account.reset();
}

// Reads the file again, since the wallet keeps only the derived key and not the phrase. The
// current login is neither needed nor changed.
core::Task<core::Result<Mnemonic>> InGameWallet::RecoveryPhrase(std::string password) const {
  auto contents = co_await Keystore::LoadInBackground(_storage, _file, std::move(password));
  if (!contents) co_return core::Fail("The recovery phrase could not be opened: " + contents.Error());
  co_return std::move(contents).Value().mnemonic;
}

core::Status InGameWallet::DeleteKeystore() {
  if (auto removed = _storage.Remove(_file); !removed)
    return core::Fail("The wallet could not be deleted: " + removed.Error());
  if (auto flushed = _storage.Flush(); !flushed)
    return core::Fail("The wallet's deletion may not last: " + flushed.Error());
  // Last on purpose: if the removal or the flush fails, a logged-in wallet keeps its key and can
  // still sign.
  LogOut();
  return core::Success();
}

core::Task<core::Result<Transaction>> InGameWallet::SignTransaction(Transaction transaction) {
  if (!_keypair) co_return core::Fail("no account is logged in");
  if (auto signedOk = transaction.Sign(*_keypair); !signedOk) co_return core::Fail(signedOk.Error());
  co_return transaction;
}

}  // namespace vantry::chain
