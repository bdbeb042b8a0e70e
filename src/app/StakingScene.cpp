#include "app/StakingScene.h"

#include "app/NodeChoice.h"
#include "app/Recipes.h"
#include "app/Settings.h"
#include "app/ShellTuning.h"
#include "core/Log.h"
#include "engine/ModalPanel.h"
#include "engine/Widgets.h"
#include "gemfarm/StakingService.h"
#include "services/ServiceFactory.h"
#include "shell/StakingPanel.h"
#include "wallet/WalletHolder.h"

namespace vantry::app {

using namespace engine;
using namespace shell;

namespace {

// The panel over the wallet page, in the wallet panel's place and look; "FarmButton" beside "Wallet".
void BuildStakingPanel(Scene& scene, GameObject& connectedRoot, const gemfarm::StakingService& service) {
  GameObject& root = Node(scene, &connectedRoot, "StakingRoot", {0, 0}, {720, 1280});
  auto& staking = root.AddComponent<StakingPanel>();
  staking.farmAddress = service.FarmAddress;
  staking.toggle_btn = &FaceButton(scene, &root, "FarmButton", "Farm", {182, 600}, {96, 52});
  GameObject& panel = CardPanel(scene, &root, "StakingPanel", {0, -40}, tuning::PanelSize);
  staking.panel = &panel;
  // Modal, as the wallet panel: nothing of the page is pressed through it or drawn over it.
  panel.AddComponent<ModalPanel>().onBackdropPressed = [&panel] { panel.SetActive(false); };
  Caption(scene, &panel, "StakingTitle", "Gem farm", {0, 350}, {540, 70}, 50, colors::Ink, true);
  staking.farm_txt = &Caption(scene, &panel, "FarmText", "Reading the farm…", {0, 225}, {560, 160}, 22, colors::Ink);
  staking.share_txt = &Caption(scene, &panel, "ShareText", "", {0, 120}, {560, 44}, 24, colors::Ink);
  staking.farmer_txt = &Caption(scene, &panel, "FarmerStateText", "", {0, 60}, {560, 56}, 28, colors::Ink, true);
  staking.rewards_txt = &Caption(scene, &panel, "RewardsText", "", {0, -40}, {560, 110}, 24, colors::Ink);
  staking.stake_btn = &FaceButton(scene, &panel, "StakeButton", "Stake", {-185, -180}, {170, 84}, colors::Go);
  staking.claim_btn = &FaceButton(scene, &panel, "ClaimButton", "Claim", {0, -180}, {170, 84}, colors::Gold);
  staking.unstake_btn = &FaceButton(scene, &panel, "UnstakeButton", "Unstake", {185, -180}, {170, 84});
  staking.close_btn = &FaceButton(scene, &panel, "CloseStakingButton", "Close", {0, -310}, {240, 76});
  // One websocket for the page: the wallet panel's.
  for (GameObject* holder : scene.FindAll("NftListPage/ConnectedRoot/WalletHolder", false)) {
    if (auto* wallet = holder->GetComponent<WalletHolder>()) staking.streaming = wallet->streaming;
  }
}

}  // namespace

void BuildStakingScene(Scene& scene, GameObject& services, GameObject& canvas, const Settings& settings) {
  auto& service = scene.CreateObject("StakingService", &services).AddComponent<gemfarm::StakingService>();
  if (std::string fee = settings.Get("gemfarm-fee-wallet"); !fee.empty()) {
    if (auto key = chain::PublicKey::FromBase58(fee)) {
      service.FeeWallet = *key;
    } else {
      core::Log::Warning("gemfarm-fee-wallet is not a base58 public key: '" + fee.substr(0, 64) +
                         "'; the program's own address is used");
    }
  }
  // The dev node's farm exists only there: on a public cluster there is none until set.
  if (!NodeChoice::From(settings).DevelopmentDefaults()) service.FarmAddress.reset();
  if (std::string farm = settings.Get("gemfarm-farm"); !farm.empty()) {
    if (auto key = chain::PublicKey::FromBase58(farm))
      service.FarmAddress = *key;
    else
      core::Log::Warning("gemfarm-farm is not a base58 public key: '" + farm.substr(0, 64) +
                         "'; the cluster's default is used");
  }
  // On the wallet page (shown once a wallet is connected), in the free third place of its second row of
  // buttons. A scene without that page gets the button in the canvas's top-left corner, clear of the
  // pause button; there it is always shown and, like every tap, a press during a run also flaps.
  const auto walletPage = scene.FindAll("NftListPage/ConnectedRoot", false);
  Button& refresh = walletPage.empty()
                        ? TextButton(scene, &canvas, "RefreshFarmButton", "Refresh farm", {-225, 575}, {250, 72})
                        : FaceButton(scene, walletPage.front(), "RefreshFarmButton", "Refresh farm", {236, 378},
                                     {224, 62});  // the look of the page's other buttons
  // Found at each press: a service whose object is gone resolves to null instead of dangling.
  refresh.AddListener([] {
    if (auto staking = ServiceFactory::Instance().Resolve<gemfarm::StakingService>(true)) staking->RefreshFarm();
  });
  if (!walletPage.empty()) BuildStakingPanel(scene, *walletPage.front(), service);
}

}  // namespace vantry::app
