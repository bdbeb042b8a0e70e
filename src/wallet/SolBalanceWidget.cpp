/*
 * Reads the balance through the wallet holder and writes it to the text. The first read decides
 * whether the polling routine starts; poll and message handler both go through RequestSol, which
 * starts another read without waiting for it.
 */
#include "wallet/SolBalanceWidget.h"

#include <cstdio>

#include "chain/WalletBase.h"
#include "engine/Widgets.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"
#include "wallet/WalletHolderService.h"

namespace vantry {

void SolBalanceWidget::Start() {
  // Added before the first read, so a widget that started without a wallet still gets its text
  // from a later balance message.
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>())
    router->AddHandler(Handler<SolBalanceChangedMessage>::Bind(this, &SolBalanceWidget::OnSolBalanceChangedMessage));
  core::StartDetached(StartUp());
}

core::Task<void> SolBalanceWidget::StartUp() {
  bool shown = co_await RequestSolBalance();
  // Without a first balance (nobody logged in yet) only the message refreshes the text.
  if (shown && Object().ActiveInHierarchy()) StartRoutine(PollSolBalance());
}

core::Task<bool> SolBalanceWidget::RequestSolBalance() {
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>();
  if (!holder || !holder->BaseWallet) co_return false;
  auto balance = co_await holder->BaseWallet->GetBalance();
  if (!balance) co_return false;
  if (SolBalance) SolBalance->text = Format(balance->ToSol());
  co_return true;
}

// Drops the result: a poll or message has no use for it, as a failed read changes nothing.
core::Task<void> SolBalanceWidget::RequestSol() { (void)co_await RequestSolBalance(); }

engine::Routine SolBalanceWidget::PollSolBalance() {
  for (;;) {
    co_await engine::WaitSeconds{PollSeconds};
    // Detached, so a slow node does not hold up the next wait.
    core::StartDetached(RequestSol());
  }
}

void SolBalanceWidget::OnSolBalanceChangedMessage(const SolBalanceChangedMessage& /*message*/) {
  core::StartDetached(RequestSol());
}

std::string SolBalanceWidget::Format(double sol) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f sol", sol);
  return text;
}

}  // namespace vantry
