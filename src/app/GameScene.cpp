#include "app/GameScene.h"

#include "app/ChainScene.h"
#include "app/GameplayScene.h"
#include "app/HighscoreScene.h"
#include "app/NftScreens.h"
#include "app/Recipes.h"
#include "app/Settings.h"
#include "app/ShellTuning.h"
#include "app/StakingScene.h"
#include "engine/Application.h"
#include "engine/ModalPanel.h"
#include "engine/Sprite.h"
#include "engine/Widgets.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/ServiceFactory.h"
#include "shell/NoticePlacement.h"
#include "shell/PagedView.h"
#include "shell/TabBarComponent.h"

namespace vantry::app {

using namespace engine;

namespace {

MessageRouter& MakeServices(Scene& scene) {
  GameObject& services = scene.CreateObject("Services");
  return scene.CreateObject("MessageRouter", &services).AddComponent<MessageRouter>();
}

void MakeWorld(Scene& scene) {
  GameObject& camera = scene.CreateObject("MainCamera");
  Camera& c = camera.AddComponent<Camera>();
  c.orthographicSize = 6.4f;
  c.backgroundColor = {0.36f, 0.74f, 0.93f, 1};
}

// The notice area: its own canvas above the others, below the in-game score and pause button and above the
// tab bar, moved off open modal panels and the game-over results; the newest notice on top, and a count of
// the waiting ones below.
BlimpSystem& MakeNotices(Scene& scene, GameObject*& root) {
  GameObject& layer = scene.CreateObject("NoticeCanvas");
  layer.AddComponent<Canvas>().sortingOrder = 10;
  GameObject& system = scene.CreateObject("BlimpSystem", &layer);
  constexpr float top = 420, bottom = -80;
  root = &scene.CreateObject("BlimpRoot", &system);
  root->transform.localPosition = {0, (top + bottom) / 2};
  root->transform.size = {680, top - bottom};
  auto& layout = root->AddComponent<VerticalLayout>();
  layout.spacing = 8;
  layout.lastOnTop = true;
  BlimpSystem& blimps = system.AddComponent<BlimpSystem>();
  Text& queued = Label(scene, root, "NoticesQueuedText", "", {0, 0}, {320, 34}, 22);
  queued.shadowOffset = {2, -2};
  blimps.QueuedText = &queued;
  blimps.TextBlimpTemplate = TextBlimpRecipe;
  blimps.BlimpRoot = root;
  auto& placement = system.AddComponent<NoticePlacement>();
  placement.area = root;
  placement.home = {bottom, top};
  placement.lowest = shell::tuning::TabBarY + shell::tuning::TabBarHeight / 2 + placement.margin;
  placement.onPlaced = [&blimps] { blimps.Trim(); };
  return blimps;
}

// What the notices move off while it is shown: every modal panel, the game-over title and results (the
// title's lower edge lies in the notices' home band), and everything on the login screen: its title, its
// texts and its buttons, those the page adds for the wallets it finds included.
void KeepNoticesClear(Scene& scene, NoticePlacement& placement) {
  for (auto& o : scene.Objects())
    if (o->GetComponent<ModalPanel>()) placement.keepClear.push_back(o.get());
  for (const char* name : {"GameOverTitle", "StatsPanel", "GameOverNftCard", "CostCaption", "SubmitHighscoreButton",
                           "RestartButton", "QuitButton"})
    for (GameObject* o : scene.FindAll(name, false)) placement.keepClear.push_back(o);
  for (GameObject* o : scene.FindAll("NotConnectedRoot", false)) placement.keepChildrenClear.push_back(o);
}

}  // namespace

SceneHandles BuildGameScene(Scene& scene, const Settings& settings) {
  ServiceFactory::Instance().SetScene(&scene);
  SceneHandles handles;
  scene.BeginBatch();
  handles.router = &MakeServices(scene);
  BuildChainServices(scene, *handles.router->Object().Parent(), settings, handles);
  BuildHighscoreService(scene, *handles.router->Object().Parent(), settings);
  MakeWorld(scene);
  GameObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  handles.canvas = &canvas;
  BuildGameplay(scene, canvas, settings, handles);
  BuildNftScreens(scene, canvas, settings, handles);
  BuildStakingScene(scene, *handles.router->Object().Parent(), canvas, settings);
  handles.blimps = &MakeNotices(scene, handles.blimpRoot);
  KeepNoticesClear(scene, *handles.blimps->Object().GetComponent<NoticePlacement>());
  // A run paused because the player went to another page must not hold that page's notices.
  handles.blimps->ClockRunsWhilePaused = [] {
    auto tabs = ServiceFactory::Instance().Resolve<TabBarComponent>(true);
    return tabs && tabs->PagedView && tabs->PagedView->CurrentPage() != shell::tuning::GamePage;
  };
  scene.EndBatch();
  return handles;
}

}  // namespace vantry::app
