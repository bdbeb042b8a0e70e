/*
 * Decides which wallet is current and runs the logins and log outs around it. BaseWallet is a
 * plain pointer into one of the three shared pointers, so whichever owns the current wallet must
 * outlive its use. Login and LoginWith set it, and EndSession clears it and tells the rest of the
 * game; LogOut and DeleteInGameWallet do their own work on the wallet first and then go through
 * EndSession.
 */
#include "wallet/WalletHolderService.h"

#include "chain/InGameWallet.h"
#include "core/Log.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"
#include "wallet/TransactionService.h"

namespace vantry {

using core::Log;

void WalletHolderService::Awake() { ServiceFactory::Instance().RegisterSingleton<WalletHolderService>(this); }

core::Task<core::Result<chain::WalletAccount>> WalletHolderService::Login(bool devNetLogin) {
  if (devNetLogin) {
    if (!InGameWallet) co_return core::Fail("no in-app wallet is set up");
    // Made current before the login is awaited, so BaseWallet can be set while there is no account
    // yet. Readers have to test Account() as well, as TryGetPhantomPublicKey does.
    BaseWallet = InGameWallet.get();
    auto login = co_await BaseWallet->Login(Password);
    if (!login) co_return core::Fail(login.Error());
    // Two failures are told apart: an error ends the login above, while a login that worked but
    // found no account leads to creating one.
    if (!login.Value()) {
      // Stored under the same password the next login will use (an account created without it could
      // not be opened again when the password setting is not empty).
      auto created = co_await BaseWallet->CreateAccount(Password);
      if (!created) co_return core::Fail(created.Error());
    }
    auto balance = co_await BaseWallet->GetBalance();
    if (!balance) co_return core::Fail(balance.Error());
    // Only a balance of exactly zero asks for the airdrop; an account holding 1 lamport goes
    // without.
    if (balance.Value() == chain::Lamports()) {
      ServiceFactory::Instance().Resolve<MessageRouter>()->RaiseMessage(ShowBlimpMessage("Requesting airdrop"));
      auto airdrop = co_await BaseWallet->RequestAirdrop(chain::Lamports::FromSol(1));
      if (!airdrop) co_return core::Fail(airdrop.Error());
      // Returns at once, so the login yields its account without waiting for the airdrop to be
      // finalized. The balance message follows later from the callback.
      ServiceFactory::Instance().Resolve<TransactionService>()->CheckSignatureStatus(
          airdrop.Value().ToBase58(),
          [] { ServiceFactory::Instance().Resolve<MessageRouter>()->RaiseMessage(SolBalanceChangedMessage{}); },
          TransactionService::TransactionResult::finalized, TransactionService::FollowOnly());
    }
  } else {
    if (!DeeplinkWallet) co_return core::Fail("no deep-link wallet is set up");
    BaseWallet = DeeplinkWallet.get();
    Log::Info(BaseWallet->ActiveRpcClient().LoggedAddress());
    auto login = co_await BaseWallet->Login(Password);
    if (!login) co_return core::Fail(login.Error());
    if (!login.Value()) co_return core::Fail("The wallet app did not return an account");
  }
  const auto& account = BaseWallet->Account();
  if (!account) co_return core::Fail("no account after login");
  Log::Info("Logged in: " + account->PublicKey.ToBase58());
  co_return *account;
}

core::Task<core::Result<chain::WalletAccount>> WalletHolderService::LoginWith(
    std::shared_ptr<chain::WalletBase> wallet) {
  if (!wallet) co_return core::Fail("no wallet was chosen");
  auto login = co_await wallet->Login(Password);
  // A login without an account is turned into a failure, so the next line handles both cases.
  if (login && !login.Value()) login = core::Fail("The wallet did not name an account");
  if (!login) co_return core::Fail(login.Error());
  // Reached only after success. The previous chosen wallet may be released here, and BaseWallet is
  // pointed at the new one in the next statement, with no wait between them.
  ChosenWallet = std::move(wallet);
  BaseWallet = ChosenWallet.get();
  Log::Info("Logged in with " + BaseWallet->KindName() + ": " + BaseWallet->Account()->PublicKey.ToBase58());
  co_return *BaseWallet->Account();
}

void WalletHolderService::EndSession() {
  // Cleared before ChosenWallet is let go, which may free the wallet it points to, and before the
  // message, so that handlers already find nobody logged in.
  BaseWallet = nullptr;
  ChosenWallet.reset();
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>(true))
    router->RaiseMessage(WalletLoggedOutMessage{});
}

void WalletHolderService::LogOut() {
  if (BaseWallet) {
    Log::Info("Logged out of " + BaseWallet->KindName());
    // Must come before EndSession, after which the wallet can no longer be reached from here. With
    // nobody logged in this is skipped, but the message and the notice still go out.
    BaseWallet->LogOut();
  }
  EndSession();
  ShowMessage("Logged out. The wallet stays on this device.");
}

chain::InGameWallet* WalletHolderService::CurrentInGameWallet() const {
  if (!InGameWallet || BaseWallet != InGameWallet.get()) return nullptr;
  // Gives null as well when the wallet set by the scene is of another class.
  return dynamic_cast<chain::InGameWallet*>(InGameWallet.get());
}

core::Status WalletHolderService::DeleteInGameWallet() {
  chain::InGameWallet* wallet = CurrentInGameWallet();
  if (!wallet) return core::Fail("the in-app wallet is not the one logged in");
  // A failed deletion returns before EndSession, so the player keeps the session.
  if (auto deleted = wallet->DeleteKeystore(); !deleted) return deleted;
  Log::Info("The in-app wallet's keystore was deleted");
  EndSession();
  ShowMessage("The in-app wallet was deleted from this device.");
  return core::Success();
}

bool WalletHolderService::TryGetPhantomPublicKey(std::string& phantomPublicKey) const {
  if (BaseWallet && BaseWallet->Account()) {
    phantomPublicKey = BaseWallet->Account()->PublicKey.ToBase58();
    return true;
  }
  // Emptied so that a caller reusing its string does not keep an earlier key.
  phantomPublicKey.clear();
  return false;
}

void WalletHolderService::ShowMessage(const std::string& message) {
  ServiceFactory::Instance().Resolve<MessageRouter>()->RaiseMessage(ShowBlimpMessage(message));
}

}  // namespace vantry
