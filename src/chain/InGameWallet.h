#pragma once
// InGameWallet: the in-app wallet for the development network. Its key comes from a recovery phrase kept
// in a keystore file in the data folder, encrypted under the player's password (empty by default); it
// signs locally. The phrase and key never leave the process and are never logged.

#include <optional>
#include <string>

#include "chain/Keypair.h"
#include "chain/Keystore.h"
#include "chain/WalletBase.h"
#include "core/Storage.h"

namespace vantry::chain {

class InGameWallet final : public WalletBase {
 public:
  // The keystore is `keystoreFile` of `storage` (the data folder), which must outlive the wallet.
  InGameWallet(std::shared_ptr<RpcClient> rpc, Cluster cluster, core::Storage& storage, std::string keystoreFile,
               KeystoreCost cost = {});

  std::string KindName() const override { return "InGameWallet"; }
  // None when no keystore exists; fails (and leaves the file untouched) when it does not open.
  core::Task<core::Result<std::optional<WalletAccount>>> Login(std::string password) override;
  // A new 12-word phrase from the system's secure generator, stored under `password`. Refuses to replace
  // an existing keystore.
  core::Task<core::Result<WalletAccount>> CreateAccount(std::string password) override;
  core::Task<core::Result<Transaction>> SignTransaction(Transaction transaction) override;
  // Forgets the key and the account; the keystore stays.
  void LogOut() override;

  // The keystore's recovery phrase, opened with `password` (the player types it again to see it) as Login
  // opens it, the key derived off the main thread; fails on a wrong password or a damaged or missing
  // keystore.
  // @warning Secret: show it to the player only, and let it go as soon as it is off the screen.
  core::Task<core::Result<Mnemonic>> RecoveryPhrase(std::string password) const;
  // Removes the keystore (for good: only the recovery phrase brings the wallet back) and logs out.
  [[nodiscard]] core::Status DeleteKeystore();

  const std::string& KeystoreFile() const { return _file; }

 private:
  core::Result<WalletAccount> Unlock(const KeystoreContents& contents);
  core::Storage& _storage;
  std::string _file;
  KeystoreCost _cost;
  std::optional<Keypair> _keypair;
};

}  // namespace vantry::chain
