#include "app/GameScene.h"

#include "app/ChainScene.h"
#include "app/GameplayScene.h"
#include "app/HighscoreScene.h"
#include "app/NftScreens.h"
#include "app/Recipes.h"
#include "app/Settings.h"
#include "app/StakingScene.h"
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
  BuildStakingScene(scene, *handles.router->Object().Parent(), canvas);
  handles.blimps = &MakeNotices(scene, canvas, handles.blimpRoot);
  scene.EndBatch();
  return handles;
}

}  // namespace vantry::app
