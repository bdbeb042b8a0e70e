#include "app/GameScene.h"

#include "app/Recipes.h"
#include "app/Settings.h"
#include "engine/Application.h"
#include "engine/Sprite.h"
#include "engine/Widgets.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/ServiceFactory.h"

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

// The start panel: a title and a button that raises a notice, until the game's screens take its place.
void MakeStartPanel(Scene& scene, GameObject& canvas) {
  GameObject& panel = Panel(scene, &canvas, "StartPanel", {0, 0}, {620, 560});
  Label(scene, &panel, "TitleText", "Vantry", {0, 190}, {560, 110}, 72).bold = true;
  Label(scene, &panel, "SubtitleText", "Fly your NFT through the pipes", {0, 100}, {560, 60}, 28);
  Button& notify = TextButton(scene, &panel, "ShowNoticeButton", "Show a notice", {0, -40});
  notify.AddListener([] {
    ServiceFactory::Instance().Resolve<MessageRouter>()->RaiseMessage(ShowBlimpMessage("Hello from the game!"));
  });
  Button& quit = TextButton(scene, &panel, "QuitButton", "Quit", {0, -170});
  quit.AddListener([] { engine::Application::Quit(); });
}

BlimpSystem& MakeNotices(Scene& scene, GameObject& canvas, GameObject*& root) {
  GameObject& system = scene.CreateObject("BlimpSystem", &canvas);
  root = &scene.CreateObject("BlimpRoot", &system);
  root->transform.localPosition = {0, 300};
  root->transform.size = {680, 560};
  root->AddComponent<VerticalLayout>().spacing = 10;
  BlimpSystem& blimps = system.AddComponent<BlimpSystem>();
  blimps.TextBlimpTemplate = TextBlimpRecipe;
  blimps.BlimpRoot = root;
  return blimps;
}

}  // namespace

SceneHandles BuildGameScene(Scene& scene, const Settings& /*settings*/) {
  ServiceFactory::Instance().SetScene(&scene);
  SceneHandles handles;
  scene.BeginBatch();
  handles.router = &MakeServices(scene);
  MakeWorld(scene);
  GameObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  handles.canvas = &canvas;
  MakeStartPanel(scene, canvas);
  handles.blimps = &MakeNotices(scene, canvas, handles.blimpRoot);
  scene.EndBatch();
  return handles;
}

}  // namespace vantry::app
