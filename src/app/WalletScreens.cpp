#include "app/WalletScreens.h"

#include "app/NodeChoice.h"
#include "app/Recipes.h"
#include "app/Settings.h"
#include "app/ShellTuning.h"
#include "chain/StreamingRpcClient.h"
#include "engine/ModalPanel.h"
#include "engine/Widgets.h"
#include "game/Artwork.h"
#include "wallet/ReceiveScreen.h"
#include "wallet/WalletHolder.h"
#include "wallet/WalletScreenSet.h"

namespace vantry::app {

using namespace engine;
using namespace shell;

namespace {

WalletScreen& MakeOverview(Scene& scene, GameObject& panel, WalletHolder& holder, WalletScreenSet& set) {
  GameObject& root = Node(scene, &panel, "WalletOverviewScreen", {0, 0}, tuning::PanelSize);
  auto& screen = root.AddComponent<WalletScreen>();
  Caption(scene, &root, "WalletTitle", "Wallet", {0, 340}, {540, 70}, 50, colors::Ink, true);
  // A round lamp in a dark socket; WalletHolder tints the light green or red.
  CardPanel(scene, &root, "SubscriptionLampSocket", {-150, 240}, {52, 52}, colors::Ink)
      .GetComponent<Image>()
      ->raycastTarget = false;
  GameObject& lamp = Node(scene, &root, "SubscriptionLamp", {-150, 240}, {44, 44});
  Image& light = lamp.AddComponent<Image>();
  light.texture = Artwork::Dot(44);
  light.color = {1, 0, 0, 1};
  Button& indicator = lamp.AddComponent<Button>();
  indicator.interactable = false;  // a lamp, not a control
  indicator.dimWhenDisabled = false;
  holder.subscriptionImage = lamp.GetComponent<Button>();
  holder.subscription_txt =
      &Caption(scene, &root, "SubscriptionText", "Not Subscribed", {40, 240}, {320, 44}, 28, colors::Ink, true);
  Caption(scene, &root, "WalletHint", "The lamp shows whether the node's websocket is watching your account.", {0, 150},
          {520, 90}, 22, colors::Edge);
  FaceButton(scene, &root, "ReceiveButton", "Receive", {0, 0}, {360, 96}, colors::Go).AddListener([&set] {
    set.ShowScreen("receive_screen");
  });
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
  Image& qr = Node(scene, &root, "QrCodeImage", {0, 110}, {tuning::QrEdge, tuning::QrEdge}).AddComponent<Image>();
  qr.raycastTarget = false;
  screen.qrCode_img = &qr;
  screen.publicKey_txt = &Caption(scene, &root, "PublicKeyText", "", {0, -92}, {570, 60}, 18, colors::Ink, true);
  screen.airdrop_btn = &FaceButton(scene, &root, "AirdropButton", "Airdrop 1 SOL", {0, -190}, {360, 90}, colors::Go);
  screen.close_btn = &FaceButton(scene, &root, "ReceiveCloseButton", "Back", {0, -300}, {240, 76});
  return screen;
}

}  // namespace

void BuildWalletPanel(Scene& scene, GameObject& connectedRoot, const Settings& settings) {
  GameObject& holderObject = Node(scene, &connectedRoot, "WalletHolder", {0, 0}, {720, 1280});
  auto& holder = holderObject.AddComponent<WalletHolder>();
  holder.toggleWallet_btn = &FaceButton(scene, &holderObject, "WalletButton", "Wallet", {292, 600}, {124, 52});
  GameObject& panel = CardPanel(scene, &holderObject, "WalletPanel", {0, -40}, tuning::PanelSize);
  holder.wallet = &panel;
  // Modal: nothing of the page (the farm button included) is drawn over it or pressed through it.
  panel.AddComponent<ModalPanel>().onBackdropPressed = [&panel] { panel.SetActive(false); };
  auto& set = panel.AddComponent<WalletScreenSet>();
  WalletScreen& overview = MakeOverview(scene, panel, holder, set);
  ReceiveScreen& receive = MakeReceive(scene, panel, set);
  set.screens = {{"wallet_screen", &overview}, {"receive_screen", &receive}};
  const NodeChoice node = NodeChoice::From(settings);  // its warnings are logged with the chain services
  if (!node.ws.empty()) {
    chain::StreamingSettings streaming;
    streaming.websocket.headers = node.headers;
    holder.streaming = std::make_shared<chain::StreamingRpcClient>(node.ws, streaming);
  }
}

}  // namespace vantry::app
