/*
 * Builds the wallet panel as four screens of equal size stacked in the same place, and registers
 * them by name in one WalletScreenSet on the panel. Each builder creates a screen's nodes and
 * stores pointers to its controls in the screen component; a few buttons get their listener right
 * here. The set has to exist before the screens, since each keeps its address, and it is filled
 * only once all four are made. The websocket client is created last, from the node settings, and
 * handed to the WalletHolder.
 */
#include "app/WalletScreens.h"

#include "app/NodeChoice.h"
#include "app/Recipes.h"
#include "app/Settings.h"
#include "app/ShellTuning.h"
#include "chain/StreamingRpcClient.h"
#include "engine/ModalPanel.h"
#include "engine/TextField.h"
#include "engine/Widgets.h"
#include "game/Artwork.h"
#include "wallet/DeleteWalletScreen.h"
#include "wallet/ReceiveScreen.h"
#include "wallet/RecoveryPhraseScreen.h"
#include "wallet/WalletHolder.h"
#include "wallet/WalletOverviewScreen.h"
#include "wallet/WalletScreenSet.h"

namespace vantry::app {

using namespace engine;
using namespace shell;

namespace {

// Fills two components: the screen gets its buttons, while the holder gets the lamp and its text,
// because the connection state belongs to the holder. The listeners capture `set` and `panel` by
// reference, which works because both belong to the panel that these buttons sit under.
WalletOverviewScreen& MakeOverview(Scene& scene, GameObject& panel, WalletHolder& holder, WalletScreenSet& set) {
  GameObject& root = Node(scene, &panel, "WalletOverviewScreen", {0, 0}, tuning::PanelSize);
  auto& screen = root.AddComponent<WalletOverviewScreen>();
  screen.screenSet = &set;
  Caption(scene, &root, "WalletTitle", "Wallet", {0, 340}, {540, 70}, 50, colors::Ink, true);
  // A round lamp in a dark socket; WalletHolder tints the light green or red.
  CardPanel(scene, &root, "SubscriptionLampSocket", {-150, 240}, {52, 52}, colors::Ink)
      .GetComponent<Image>()
      ->raycastTarget = false;
  // At 44 units in a 52-unit socket with the same centre, the lamp leaves a dark rim of 4 units
  // all round.
  GameObject& lamp = Node(scene, &root, "SubscriptionLamp", {-150, 240}, {44, 44});
  Image& light = lamp.AddComponent<Image>();
  light.texture = Artwork::Dot(44);
  // Starts red to agree with the initial "Not Subscribed" text.
  light.color = {1, 0, 0, 1};
  Button& indicator = lamp.AddComponent<Button>();
  indicator.interactable = false;  // a lamp, not a control
  // Being non-interactable must not dim the lamp, as its colour is the information it gives.
  indicator.dimWhenDisabled = false;
  // The holder is given the lamp's Button component here, not its Image.
  holder.subscriptionImage = lamp.GetComponent<Button>();
  holder.subscription_txt =
      &Caption(scene, &root, "SubscriptionText", "Not Subscribed", {40, 240}, {320, 44}, 28, colors::Ink, true);
  Caption(scene, &root, "WalletHint", "The lamp shows whether the node's websocket is watching your account.", {0, 150},
          {520, 90}, 22, colors::Edge);
  // The name must equal a key of `set.screens`. That list is still empty at this point;
  // BuildWalletPanel fills it before a press can use it.
  FaceButton(scene, &root, "ReceiveButton", "Receive", {0, 30}, {360, 96}, colors::Go).AddListener([&set] {
    set.ShowScreen("receive_screen");
  });
  // The in-app wallet's own (hidden for the other wallets), and the log out.
  screen.recoveryPhrase_btn = &FaceButton(scene, &root, "RecoveryPhraseButton", "Recovery phrase", {0, -80}, {360, 80});
  // This button and the delete button share a row: 250 wide and centred at -140 and 140, they
  // leave a gap of 30 between them. Like the recovery phrase button, they get no listener here,
  // just a pointer in the screen.
  screen.logOut_btn = &FaceButton(scene, &root, "LogOutButton", "Log out", {-140, -185}, {250, 76});
  screen.delete_btn =
      &FaceButton(scene, &root, "DeleteWalletButton", "Delete wallet", {140, -185}, {250, 76}, colors::Danger);
  // Closing only deactivates the panel, as a press on the backdrop does, so its screens and their
  // wiring remain for the next opening.
  FaceButton(scene, &root, "CloseWalletButton", "Close", {0, -300}, {240, 76}).AddListener([&panel] {
    panel.SetActive(false);
  });
  return screen;
}

ReceiveScreen& MakeReceive(Scene& scene, GameObject& panel, WalletScreenSet& set) {
  GameObject& root = Node(scene, &panel, "ReceiveScreen", {0, 0}, tuning::PanelSize);
  auto& screen = root.AddComponent<ReceiveScreen>();
  screen.screenSet = &set;
  Caption(scene, &root, "ReceiveTitle", "Receive SOL", {0, 340}, {540, 70}, 46, colors::Ink, true);
  // The code is centred at y 110 and 320 high, so it ends at -50, and the key text below starts at
  // -62. A QrEdge above 344 would run into that text.
  Image& qr = Node(scene, &root, "QrCodeImage", {0, 110}, {tuning::QrEdge, tuning::QrEdge}).AddComponent<Image>();
  qr.raycastTarget = false;
  screen.qrCode_img = &qr;
  screen.publicKey_txt = &Caption(scene, &root, "PublicKeyText", "", {0, -92}, {570, 60}, 18, colors::Ink, true);
  screen.airdrop_btn = &FaceButton(scene, &root, "AirdropButton", "Airdrop 1 SOL", {0, -190}, {360, 90}, colors::Go);
  screen.close_btn = &FaceButton(scene, &root, "ReceiveCloseButton", "Back", {0, -300}, {240, 76});
  return screen;
}

// Asks for the password (when one is set), then shows the phrase as a secret text.
RecoveryPhraseScreen& MakeRecoveryPhrase(Scene& scene, GameObject& panel, WalletScreenSet& set) {
  GameObject& root = Node(scene, &panel, "RecoveryPhraseScreen", {0, 0}, tuning::PanelSize);
  auto& screen = root.AddComponent<RecoveryPhraseScreen>();
  screen.screenSet = &set;
  Caption(scene, &root, "RecoveryPhraseTitle", "Recovery phrase", {0, 340}, {540, 70}, 46, colors::Ink, true);

  // The screen has two groups filling the same area, this one and "PhraseShowing", and holds a
  // pointer to each so that it can switch between them. The title and the back button hang on the
  // root instead, so they don't depend on which group is active.
  GameObject& asking = Node(scene, &root, "PhraseAsking", {0, 0}, tuning::PanelSize);
  screen.asking = &asking;
  Caption(scene, &asking, "PhraseWarning",
          "Anyone who sees these words can take everything in this wallet. Look at them where nobody else can.",
          {0, 215}, {540, 130}, 24, colors::Ink);
  // The panel, Button and TextField share one object, so the whole card is the field. The 420-wide
  // label inside the 460-wide card leaves a margin of 20 on each side.
  GameObject& field = CardPanel(scene, &asking, "PasswordField", {0, 80}, {460, 80}, colors::Cream);
  field.AddComponent<Button>().dimWhenDisabled = false;
  auto& input = field.AddComponent<TextField>();
  input.placeholder = "Tap to type the password";
  input.label = &Caption(scene, &field, "PasswordFieldText", "", {0, 0}, {420, 60}, 28, colors::Ink);
  screen.password_field = &input;
  screen.show_btn = &FaceButton(scene, &asking, "ShowPhraseButton", "Show phrase", {0, -40}, {360, 90}, colors::Go);
  screen.error_txt = &Caption(scene, &asking, "PhraseErrorText", "", {0, -125}, {540, 50}, 24, colors::Danger, true);

  GameObject& showing = Node(scene, &root, "PhraseShowing", {0, 0}, tuning::PanelSize);
  screen.showing = &showing;
  Text& phrase = Caption(scene, &showing, "RecoveryPhraseText", "", {0, 130}, {540, 250}, 32, colors::Ink, true);
  // Marked while the text is still empty, so the flag is already in place when the words are set.
  phrase.secret = true;
  screen.phrase_txt = &phrase;
  Caption(scene, &showing, "PhraseAdvice",
          "Write the words down in this order and keep them offline. They are the only way back into this wallet "
          "if this device is lost or the wallet is deleted.",
          {0, -90}, {540, 150}, 22, colors::Edge);
  screen.back_btn = &FaceButton(scene, &root, "PhraseBackButton", "Back", {0, -300}, {240, 76});
  return screen;
}

// Says what is lost before "Yes, delete" removes the keystore.
DeleteWalletScreen& MakeDeleteWallet(Scene& scene, GameObject& panel, WalletScreenSet& set) {
  GameObject& root = Node(scene, &panel, "DeleteWalletScreen", {0, 0}, tuning::PanelSize);
  auto& screen = root.AddComponent<DeleteWalletScreen>();
  screen.screenSet = &set;
  Caption(scene, &root, "DeleteWalletTitle", "Delete this wallet?", {0, 340}, {540, 70}, 44, colors::Danger, true);
  Caption(scene, &root, "DeleteWalletText",
          "Its key is removed from this device. This cannot be undone. Without its recovery phrase, the SOL, "
          "tokens and NFTs in it are lost for good: write the phrase down first (Recovery phrase).",
          {0, 150}, {540, 250}, 26, colors::Ink);
  // No listener is attached here: what the confirmation does is left to DeleteWalletScreen.
  screen.confirm_btn =
      &FaceButton(scene, &root, "ConfirmDeleteButton", "Yes, delete", {0, -80}, {360, 90}, colors::Danger);
  screen.back_btn = &FaceButton(scene, &root, "DeleteBackButton", "Back", {0, -300}, {240, 76});
  return screen;
}

}  // namespace

Button& BuildWalletPanel(Scene& scene, GameObject& connectedRoot, const Settings& settings) {
  // The object's name and place matter outside this function: BuildStakingPanel looks up
  // "NftListPage/ConnectedRoot/WalletHolder" to take over the holder's websocket client. Renaming
  // or moving it would leave the staking panel without one.
  GameObject& holderObject = Node(scene, &connectedRoot, "WalletHolder", {0, 0}, {720, 1280});
  auto& holder = holderObject.AddComponent<WalletHolder>();
  // Spans x 230 to 354, and the staking panel's "FarmButton" ends exactly at 230, so widening this
  // button to the left makes the two overlap. The button is a sibling of the panel, not its child,
  // and so stays usable while the panel is inactive.
  holder.toggleWallet_btn = &FaceButton(scene, &holderObject, "WalletButton", "Wallet", {292, 600}, {124, 52});
  GameObject& panel = CardPanel(scene, &holderObject, "WalletPanel", {0, -40}, tuning::PanelSize);
  holder.wallet = &panel;
  // Modal: nothing of the page (the farm button included) is drawn over it or pressed through it.
  panel.AddComponent<ModalPanel>().onBackdropPressed = [&panel] { panel.SetActive(false); };
  auto& set = panel.AddComponent<WalletScreenSet>();
  WalletOverviewScreen& overview = MakeOverview(scene, panel, holder, set);
  ReceiveScreen& receive = MakeReceive(scene, panel, set);
  RecoveryPhraseScreen& phrase = MakeRecoveryPhrase(scene, panel, set);
  DeleteWalletScreen& deletion = MakeDeleteWallet(scene, panel, set);
  // These keys are what ShowScreen is called with, so a renamed key must also change at its
  // callers, such as the receive button in MakeOverview.
  set.screens = {{"wallet_screen", &overview},
                 {"receive_screen", &receive},
                 {"recovery_phrase_screen", &phrase},
                 {"delete_wallet_screen", &deletion}};
  const NodeChoice node = NodeChoice::From(settings);  // its warnings are logged with the chain services
  // With no websocket address no client is made here. Otherwise the client must be in the holder
  // before BuildStakingScene runs, because the staking panel takes its own pointer from there
  // once, while being built.
  if (!node.ws.empty()) {
    chain::StreamingSettings streaming;
    // The headers configured for the node go with the websocket connection too.
    streaming.websocket.headers = node.headers;
    holder.streaming = std::make_shared<chain::StreamingRpcClient>(node.ws, streaming);
  }
  // Safe to dereference, since MakeOverview has set the pointer.
  return *overview.logOut_btn;
}

}  // namespace vantry::app
