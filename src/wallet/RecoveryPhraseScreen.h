#pragma once
// RecoveryPhraseScreen: shows the in-app wallet's recovery phrase, once the player has typed the wallet's
// password again (with no password set, once they tap "Show phrase": the second step is the warning). The
// phrase is drawn only on this screen, as a secret text (automation sees a digest of it), never logged;
// it is wiped from the text as soon as the screen is left, the panel closes or the game loses the player's
// attention (the window or page hidden: the app switcher's thumbnail and a glance over the shoulder). A wrong password
// is said on the screen and in the log, without the password. Main thread only.

#include "core/Task.h"
#include "wallet/WalletScreenSet.h"

namespace vantry {

namespace engine {
class Button;
class Text;
class TextField;
}  // namespace engine

class RecoveryPhraseScreen : public WalletScreen {
 public:
  // Editor-set. The asking part (hint, password field, show button, error) and the showing part (phrase
  // and its advice) are shown one at a time.
  engine::GameObject* asking = nullptr;
  engine::GameObject* showing = nullptr;
  engine::TextField* password_field = nullptr;  // hidden when no password is set
  engine::Button* show_btn = nullptr;
  engine::Button* back_btn = nullptr;
  engine::Text* error_txt = nullptr;
  engine::Text* phrase_txt = nullptr;
  WalletScreenSet* screenSet = nullptr;  // the set the back button returns to "wallet_screen" in

  void Awake() override;
  void OnEnable() override;
  // Wipes the phrase.
  void OnDisable() override;
  void OnDestroy() override;
  bool PhraseShown() const;

 private:
  core::Task<void> Reveal();
  void Wipe();
  bool _opening = false;
  int _focusListener = 0;
};

}  // namespace vantry
