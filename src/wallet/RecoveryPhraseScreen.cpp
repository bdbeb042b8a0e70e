/*
 * Opens the in-app wallet's keystore with the typed password and swaps the asking part of the
 * screen for the phrase. The button and the field's submit both lead to Reveal, a detached task
 * that lets one opening run at a time and, once resumed, checks that the screen still exists and
 * is active. Wipe leads back to the question and runs on enabling, disabling and loss of focus.
 */
#include "wallet/RecoveryPhraseScreen.h"

#include <algorithm>

#include "chain/InGameWallet.h"
#include "core/Log.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/TextField.h"
#include "engine/Widgets.h"
#include "services/ServiceFactory.h"
#include "wallet/WalletHolderService.h"

namespace vantry {

void RecoveryPhraseScreen::Awake() {
  if (show_btn) show_btn->AddListener([this] { core::StartDetached(Reveal()); });
  if (password_field) password_field->onSubmit = [this] { core::StartDetached(Reveal()); };
  if (screenSet) screenSet->ShowOnPress(back_btn, "wallet_screen");
  // The phrase goes before the window or page is hidden from the player, and the question comes back.
  _focusListener = engine::Application::AddFocusListener([this](bool focused) {
    if (focused) return;
    Wipe();
    if (password_field && password_field->Object().ActiveInHierarchy()) password_field->Focus();
  });
}

void RecoveryPhraseScreen::OnDestroy() {
  // The listener captures this screen, so it must go before the screen does; 0 means none was
  // added.
  if (_focusListener) engine::Application::RemoveFocusListener(_focusListener);
  _focusListener = 0;
}

void RecoveryPhraseScreen::OnEnable() {
  Wipe();
  if (error_txt) error_txt->text.clear();
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>(true);
  // Without a password there is nothing to type: the field is hidden, and Reveal then passes an
  // empty password.
  const bool asksPassword = holder && !holder->Password.empty();
  if (password_field) {
    password_field->Object().SetActive(asksPassword);
    if (asksPassword) password_field->Focus();
  }
}

void RecoveryPhraseScreen::OnDisable() { Wipe(); }

bool RecoveryPhraseScreen::PhraseShown() const { return phrase_txt && !phrase_txt->text.empty(); }

void RecoveryPhraseScreen::Wipe() {
  if (phrase_txt) {
    // Overwritten before clearing, since clear() alone only sets the length and leaves the
    // characters in the buffer.
    std::fill(phrase_txt->text.begin(), phrase_txt->text.end(), '\0');
    phrase_txt->text.clear();
  }
  if (asking) asking->SetActive(true);
  if (showing) showing->SetActive(false);
}

core::Task<void> RecoveryPhraseScreen::Reveal() {
  if (_opening) co_return;
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>(true);
  chain::InGameWallet* wallet = holder ? holder->CurrentInGameWallet() : nullptr;
  if (!wallet) {
    core::Log::Error("The recovery phrase belongs to the in-app wallet, which is not logged in");
    co_return;
  }
  std::string password = password_field && password_field->Object().ActiveSelf() ? password_field->Value() : "";
  // Emptied before the wait, so the typed password does not stay in the field whatever the
  // outcome.
  if (password_field) password_field->Clear();
  _opening = true;
  const std::weak_ptr<void> life = LifeToken();
  auto opening = wallet->RecoveryPhrase(std::move(password));
  auto phrase = co_await opening;
  // The screen was destroyed during the wait: no member may be touched, not even _opening.
  if (life.expired()) co_return;
  _opening = false;
  if (!phrase) {
    // The reason names the keystore's state (wrong password or damaged), never the password.
    core::Log::Warning(phrase.Error());
    if (error_txt) error_txt->text = "Wrong password (or a damaged keystore).";
    co_return;
  }
  // The screen may have been left while the keystore was opened: then nothing is shown.
  if (!Object().ActiveInHierarchy()) co_return;
  if (error_txt) error_txt->text.clear();
  if (phrase_txt) phrase_txt->text = phrase->Phrase();
  if (asking) asking->SetActive(false);
  if (showing) showing->SetActive(true);
}

}  // namespace vantry
