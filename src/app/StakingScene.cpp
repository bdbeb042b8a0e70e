#include "app/StakingScene.h"

#include "app/Recipes.h"
#include "app/ShellRecipes.h"
#include "engine/Widgets.h"
#include "gemfarm/StakingService.h"
#include "services/ServiceFactory.h"

namespace vantry::app {

using namespace engine;

void BuildStakingScene(Scene& scene, GameObject& services, GameObject& canvas) {
  scene.CreateObject("StakingService", &services).AddComponent<gemfarm::StakingService>();
  // On the wallet page (shown once a wallet is connected), in the free third place of its second row of
  // buttons. A scene without that page gets the button in the canvas's top-left corner, clear of the
  // pause button; there it is always shown and, like every tap, a press during a run also flaps.
  const auto walletPage = scene.FindAll("NftListPage/ConnectedRoot", false);
  Button& refresh = walletPage.empty()
                        ? TextButton(scene, &canvas, "RefreshFarmButton", "Refresh farm", {-225, 575}, {250, 72})
                        : shell::FaceButton(scene, walletPage.front(), "RefreshFarmButton", "Refresh farm", {236, 378},
                                            {224, 62});  // the look of the page's other buttons
  // Found at each press: a service whose object is gone resolves to null instead of dangling.
  refresh.AddListener([] {
    if (auto staking = ServiceFactory::Instance().Resolve<gemfarm::StakingService>(true)) staking->RefreshFarm();
  });
}

}  // namespace vantry::app
