#include "app/GameplayScene.h"

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "app/AutomationDriver.h"
#include "app/GameOverLayout.h"
#include "app/Recipes.h"
#include "app/Settings.h"
#include "core/Log.h"
#include "engine/Animator.h"
#include "engine/Application.h"
#include "engine/AudioSource.h"
#include "engine/BoxTrigger.h"
#include "engine/CameraShake.h"
#include "engine/ParticleEmitter.h"
#include "engine/PreferenceStore.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/Widgets.h"
#include "game/Artwork.h"
#include "game/AudioFX.h"
#include "game/AudioHandler.h"
#include "game/Autopilot.h"
#include "game/DeathTrigger.h"
#include "game/EndlessPipeGenerator.h"
#include "game/FadeScreen.h"
#include "game/GameLinks.h"
#include "game/GameMode.h"
#include "game/GameOverScreen.h"
#include "game/GameSaver.h"
#include "game/Ground.h"
#include "game/GroundParallax.h"
#include "game/HoverBob.h"
#include "game/InGameHudScreen.h"
#include "game/MedalHud.h"
#include "game/MedalParamatersHandler.h"
#include "game/PauseScreen.h"
#include "game/Pipe.h"
#include "game/PipeGroupDestroyer.h"
#include "game/PipeGroupSpawner.h"
#include "game/PlayerAnimationController.h"
#include "game/PlayerAudio.h"
#include "game/PlayerController.h"
#include "game/PlayerDeathController.h"
#include "game/PlayerFollow.h"
#include "game/PlayerInputs.h"
#include "game/ScoreCollisor.h"
#include "game/ScoreIncrementTrigger.h"
#include "game/ScreenController.h"
#include "game/SimpleRotate.h"
#include "game/StartScreen.h"
#include "game/TradingParticlesController.h"
#include "game/WaitingScreen.h"
#include "game/XpWidget.h"
#include "nft/VantryNft.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"

namespace vantry::app {

using namespace engine;
using json = nlohmann::ordered_json;

// Contents: tuning values · art · world (rig, ground, course, character) · interface (screens, fade) ·
// assembly · automation commands.
//
// Trigger arrangement (the engine reports a contact to the moving side's components first, then to the
// other side's, each side in the order its components were added):
// - A pipe's Pipe component sits on the pipe's root, next to its anchor; its collider is a child "Body"
//   that carries a DeathTrigger and no Pipe. A pipe contact therefore reaches DeathTrigger →
//   PlayerDeathController::Die → GameMode::GameOver once; the death controller's own Pipe check (which
//   would kill without ending the run) never sees a scene pipe.
// - A ground segment carries its DeathTrigger before its Ground: a living character that lands is first
//   killed with GameOver, then landed; a dead one falling onto it is only landed.
// - Each bottom pipe carries one tall, thin score area just past its far edge, so the character crosses it
//   once per pair, and only alive (a dead character no longer moves forward).

namespace {

// ---------------------------------------------------------------- tuning values

namespace tuning {
constexpr float CameraHalfHeight = 6.4f;  // world units; the camera's orthographic size
constexpr float CameraLead = 1.2f;        // the rig sits this far ahead of the character
constexpr float ViewWidth = 7.2f;         // world units at 9:16

// The run: a flap lifts about 1.05 units over 0.31 s; pairs 4.2 apart pass every 1.4 s.
PlayerParameters Running() {
  PlayerParameters p;
  p.FlapSpeed = 6.6f;
  p.ForwardSpeed = 3.0f;
  p.Gravity = 21;
  p.FallingRotationAngle = -75;
  p.FallingRotationSpeed = 300;
  p.FlapRotation = 24;
  return p;
}
// Waiting: the controller is off, so only the type's defaults matter.
PlayerParameters Waiting() { return PlayerParameters{}; }
// After death: a heavier straight drop with the nose turning fully down.
PlayerParameters GameOver() {
  PlayerParameters p;
  p.FlapSpeed = 0;
  p.Gravity = 26;
  p.FallingRotationAngle = -90;
  p.FallingRotationSpeed = 520;
  p.FlapRotation = 24;
  return p;
}

constexpr float PipeLength = 20;   // world units: long enough that nobody flies over or under a pair
constexpr float PipeWidth = 1.3f;  // world units (the cap; the body is a little narrower)
constexpr float PipeHitWidth = 1.18f;
constexpr float FirstPipeX = 7;
constexpr float PipeSpacing = 4.2f;
// The bottom pipe's own y (its centre); its anchor, the top of the pipe, is half a length higher: -3.2..1.2.
constexpr float MinBottomY = -3.2f - PipeLength / 2, MaxBottomY = 1.2f - PipeLength / 2;
constexpr float MinGap = 3.0f, MaxGap = 3.7f;
constexpr float DestroyBehind = 4.5f;                                 // off screen to the left
constexpr float GroundY = -5.6f, GroundWidth = 12, GroundHeight = 2;  // top at -4.6
constexpr float GroundTolerance = 9;
constexpr float PlayerHitSize = 0.6f;
constexpr float WaitBeforeRun = 1.0f;  // seconds on the "get ready" screen
}  // namespace tuning

namespace colors {
constexpr Color Ink{0.10f, 0.08f, 0.18f, 1};
constexpr Color Cream{1.0f, 0.97f, 0.88f, 1};
constexpr Color Gold{1.0f, 0.82f, 0.25f, 1};
constexpr Color Go{0.30f, 0.80f, 0.42f, 1};
constexpr Color Violet{0.50f, 0.36f, 0.92f, 1};
constexpr Color PanelFill{0.99f, 0.93f, 0.78f, 1};
constexpr Color PanelEdge{0.42f, 0.28f, 0.18f, 1};
constexpr Color Bull{0.22f, 0.78f, 0.45f, 1};
constexpr Color Bear{0.92f, 0.32f, 0.36f, 1};
}  // namespace colors

// ---------------------------------------------------------------- art

struct Art {
  std::shared_ptr<Texture> character, pipeBottom, pipeTop, ground, dot, pause, star;
  std::shared_ptr<Texture> backgrounds[5];
  std::shared_ptr<Texture> medals[4];
};

Art DrawArt() {
  Art a;
  a.character = Artwork::Character(80, {0.42f, 0.36f, 0.95f, 1}, {0.75f, 0.92f, 1.0f, 1});
  a.pipeBottom = Artwork::Pipe(130, 2000, true, colors::Bull);  // 100 texels per unit: 1.3 × 20
  a.pipeTop = Artwork::Pipe(130, 2000, false, colors::Bear);
  a.ground = Artwork::Ground(600, 100);
  a.dot = Artwork::Dot(16);
  a.pause = Artwork::PauseIcon(64);
  a.star = Artwork::Star(64, colors::Gold);
  for (int i = 0; i < 5; ++i) a.backgrounds[i] = Artwork::Background(i, 360, 640);
  for (int i = 0; i < 4; ++i) a.medals[i] = Artwork::Medal(i, 128);
  return a;
}

// ---------------------------------------------------------------- interface helpers

GameObject& Node(Scene& scene, GameObject* parent, const std::string& name, Vec2 at, Vec2 size) {
  GameObject& o = scene.CreateObject(name, parent);
  o.transform.localPosition = at;
  o.transform.size = size;
  return o;
}

Image& Picture(Scene& scene, GameObject* parent, const std::string& name, std::shared_ptr<Texture> texture, Vec2 at,
               Vec2 size) {
  Image& image = Node(scene, parent, name, at, size).AddComponent<Image>();
  image.texture = std::move(texture);
  image.raycastTarget = false;
  return image;
}

Text& Caption(Scene& scene, GameObject* parent, const std::string& name, const std::string& text, Vec2 at, Vec2 size,
              int fontSize, Color color, bool bold = true) {
  Text& t = Label(scene, parent, name, text, at, size, fontSize);
  t.color = color;
  t.bold = bold;
  return t;
}

// A caption with a dark drop shadow, for text over the sky.
Text& ShadowedCaption(Scene& scene, GameObject* parent, const std::string& name, const std::string& text, Vec2 at,
                      Vec2 size, int fontSize, Color color) {
  Text& t = Caption(scene, parent, name, text, at, size, fontSize, color);
  t.shadowOffset = {3.0f + static_cast<float>(fontSize) / 40, -4.0f - static_cast<float>(fontSize) / 40};
  t.shadowColor = {0.1f, 0.08f, 0.18f, 0.75f};
  return t;
}

Button& FaceButton(Scene& scene, GameObject* parent, const std::string& name, const std::string& caption, Vec2 at,
                   Vec2 size, Color color, AudioFX* click) {
  GameObject& o = Node(scene, parent, name, at, size);
  o.AddComponent<Image>().texture = Artwork::ButtonFace(static_cast<int>(size.x), static_cast<int>(size.y), color);
  Button& b = o.AddComponent<Button>();
  if (!caption.empty())
    Caption(scene, &o, name + "Text", caption, {0, 4}, {size.x - 24, size.y - 16}, static_cast<int>(size.y * 0.36f),
            colors::Cream);
  if (click) b.AddListener([click] { click->PlayAudio(); });
  return b;
}

GameObject& Screen(Scene& scene, GameObject& canvas, const std::string& name) {
  return Node(scene, &canvas, name, {0, 0}, {720, 1280});
}

// ---------------------------------------------------------------- world

struct World {
  PlayerFollow* rig = nullptr;
  std::vector<GameObject*> backgrounds;
  GameObject* ambient = nullptr;
  Ground* groundLeft = nullptr;
  Ground* groundRight = nullptr;
  GroundParallax* parallax = nullptr;
  EndlessPipeGenerator* generator = nullptr;
  PlayerController* player = nullptr;
  PlayerDeathController* death = nullptr;
  ScoreCollisor* collisor = nullptr;
  Autopilot* autopilot = nullptr;
};

void MakeRig(Scene& scene, const Art& art, World& w) {
  GameObject& rig = scene.CreateObject("CameraRig");
  rig.transform.localPosition = {tuning::CameraLead, 0};
  w.rig = &rig.AddComponent<PlayerFollow>();
  w.rig->xOffset = tuning::CameraLead;
  // The shell's camera moves under the rig and gets the shake.
  if (GameObject* camera = scene.Find("MainCamera")) {
    camera->SetParent(&rig);
    camera->transform.localPosition = {0, 0};
    camera->AddComponent<CameraShake>();
    if (auto* c = camera->GetComponent<Camera>()) c->orthographicSize = tuning::CameraHalfHeight;
  }
  for (int i = 0; i < 5; ++i) {
    GameObject& bg = scene.CreateObject("Background" + std::to_string(i), &rig);
    SpriteRenderer& s = bg.AddComponent<SpriteRenderer>();
    s.texture = art.backgrounds[i];
    s.pixelsPerUnit = 50;  // 360 × 640 texels fill the 7.2 × 12.8 view
    s.sortingOrder = -100;
    bg.SetActive(i == 0);
    w.backgrounds.push_back(&bg);
  }
  // Ambient sparkles drifting up over the whole view.
  GameObject& ambient = scene.CreateObject("AmbientParticles", &rig);
  ParticleEmitter& e = ambient.AddComponent<ParticleEmitter>();
  e.rateOverTime = 5;
  e.emitBoxSize = {tuning::ViewWidth + 2, tuning::CameraHalfHeight * 2};
  e.startVelocity = {-0.6f, 0.35f};
  e.velocitySpread = 0.15f;
  e.lifetime = 4;
  e.startSize = 0.1f;
  e.endSizeFactor = 0.5f;
  e.startColor = {1, 1, 1, 0.55f};
  e.texture = art.dot;
  e.sortingOrder = -50;
  w.ambient = &ambient;
}

Ground& MakeGround(Scene& scene, const Art& art, const std::string& name, float x) {
  GameObject& g = scene.CreateObject(name);
  g.transform.localPosition = {x, tuning::GroundY};
  SpriteRenderer& s = g.AddComponent<SpriteRenderer>();
  s.texture = art.ground;
  s.pixelsPerUnit = 50;
  s.sortingOrder = 20;
  g.AddComponent<BoxTrigger>().size = {tuning::GroundWidth, tuning::GroundHeight};
  g.AddComponent<DeathTrigger>();  // before Ground: see the trigger arrangement above
  return g.AddComponent<Ground>();
}

// One pipe: the Pipe and its anchor on the root, the fatal collider on the child "Body".
GameObject& MakePipe(Scene& scene, GameObject* parent, const std::string& name, std::shared_ptr<Texture> texture,
                     bool bottom) {
  GameObject& root = scene.CreateObject(name, parent);
  float end = bottom ? tuning::PipeLength / 2 : -tuning::PipeLength / 2;
  GameObject& anchor = scene.CreateObject("Anchor", &root);
  anchor.transform.localPosition = {0, end};
  root.AddComponent<Pipe>().topAnchor = &anchor;
  GameObject& body = scene.CreateObject("Body", &root);
  body.AddComponent<BoxTrigger>().size = {tuning::PipeHitWidth, tuning::PipeLength};
  body.AddComponent<DeathTrigger>();
  SpriteRenderer& s = root.AddComponent<SpriteRenderer>();
  s.texture = std::move(texture);
  s.pixelsPerUnit = 100;
  s.sortingOrder = 0;
  if (bottom) {
    GameObject& score = scene.CreateObject("ScoreArea", &root);
    score.transform.localPosition = {tuning::PipeWidth / 2 + 0.25f, end};
    score.AddComponent<BoxTrigger>().size = {0.1f, 40};
    score.AddComponent<ScoreIncrementTrigger>();
  }
  return root;
}

void MakeCourse(Scene& scene, const Art& art, World& w) {
  GameObject& course = scene.CreateObject("PipeCourse");
  auto& spawner = course.AddComponent<PipeGroupSpawner>();
  std::shared_ptr<Texture> bottom = art.pipeBottom, top = art.pipeTop;
  spawner.pipeBottomTemplate = [bottom](Scene& s, GameObject* parent) -> GameObject& {
    return MakePipe(s, parent, "PipeBottom", bottom, true);
  };
  spawner.pipeTopTemplate = [top](Scene& s, GameObject* parent) -> GameObject& {
    return MakePipe(s, parent, "PipeTop", top, false);
  };
  spawner.initialPosition = {tuning::FirstPipeX, 0};
  spawner.offsetX = tuning::PipeSpacing;
  spawner.minPipeBottomY = tuning::MinBottomY;
  spawner.maxPipeBottomY = tuning::MaxBottomY;
  spawner.minGapHeight = tuning::MinGap;
  spawner.maxGapHeight = tuning::MaxGap;
  auto& destroyer = course.AddComponent<PipeGroupDestroyer>();
  destroyer.minDistanceToDestroy = tuning::DestroyBehind;
  w.generator = &course.AddComponent<EndlessPipeGenerator>();
  w.generator->spawnOnInit = 3;
  w.generator->minPipesOnScreen = 4;
  w.generator->spawner = &spawner;
  w.generator->destroyer = &destroyer;
}

ParticleEmitter& MakeEmitter(Scene& scene, GameObject& parent, const std::string& name, Vec2 at) {
  GameObject& o = scene.CreateObject(name, &parent);
  o.transform.localPosition = at;
  return o.AddComponent<ParticleEmitter>();
}

void MakePlayer(Scene& scene, const Art& art, World& w) {
  GameObject& player = scene.CreateObject("Player");
  player.AddComponent<KinematicBody>();
  player.AddComponent<BoxTrigger>().size = {tuning::PlayerHitSize, tuning::PlayerHitSize};
  auto& inputs = player.AddComponent<PlayerInputs>();
  auto& audio = player.AddComponent<PlayerAudio>();
  audio.flapAudio = {"flap"};
  audio.dieAudio = {"die"};
  audio.hitGroundAudio = {"hit"};
  auto& controller = player.AddComponent<PlayerController>();
  auto& death = player.AddComponent<PlayerDeathController>();
  auto& animation = player.AddComponent<PlayerAnimationController>();
  auto& collisor = player.AddComponent<ScoreCollisor>();
  collisor.audioOnIncrement = {"score"};

  GameObject& visual = scene.CreateObject("PlayerSprite", &player);
  SpriteRenderer& sprite = visual.AddComponent<SpriteRenderer>();
  sprite.texture = art.character;
  sprite.sortingOrder = 10;
  Animator& animator = player.AddComponent<Animator>();
  animator.target = &visual;
  visual.AddComponent<HoverBob>().player = &controller;
  int vy = PlayerAnimationKeys::VelocityYId();
  animator.scaleMotions.push_back({vy, -9, 6.6f, {1.07f, 0.93f}, {0.92f, 1.1f}});

  ParticleEmitter& trail = MakeEmitter(scene, player, "TradeGraphTrail", {-0.25f, 0});
  trail.rateOverDistance = 9;
  trail.lifetime = 1.1f;
  trail.startSize = 0.16f;
  trail.endSizeFactor = 0.6f;
  trail.sortingOrder = 5;
  auto& colours = trail.Object().AddComponent<TradingParticlesController>();
  colours.ParticleSystem = &trail;
  colours.UpColor = colors::Bull;
  colours.DownColor = colors::Bear;

  ParticleEmitter& fire = MakeEmitter(scene, player, "FireSpray", {-0.32f, -0.12f});
  fire.rateOverDistance = 40;  // saved by the controller at creation, restored on each flap
  fire.lifetime = 0.35f;
  fire.startVelocity = {-1.8f, -1.2f};
  fire.velocitySpread = 0.7f;
  fire.startSize = 0.2f;
  fire.endSizeFactor = 0.2f;
  fire.startColor = {1.0f, 0.62f, 0.16f, 1};
  fire.texture = art.dot;
  fire.sortingOrder = 9;

  controller.input = &inputs;
  controller.audio = &audio;
  controller.spriteRenderer = &sprite;
  controller.fireParticles = &fire;
  controller.tradeGraphParticles = &trail.Object();
  controller.fallbackSprite = art.character;
  GameLinks::Main().FallbackSprite = art.character;
  death.playerController = &controller;
  death.playerInputs = &inputs;
  death.playerAnimation = &animation;
  animation.anim = &animator;
  animation.player = &controller;
  w.player = &controller;
  w.death = &death;
  w.collisor = &collisor;
}

// ---------------------------------------------------------------- interface

struct Screens {
  ScreenController* controller = nullptr;
  StartScreen* start = nullptr;
  WaitingScreen* waiting = nullptr;
  InGameHudScreen* hud = nullptr;
  PauseScreen* pause = nullptr;
  GameOverScreen* gameOver = nullptr;
  FadeScreen* fade = nullptr;
  AudioFX* click = nullptr;
  Button* play = nullptr;
  Button* pauseButton = nullptr;
  Button* resume = nullptr;
  Button* restart = nullptr;
  Button* quit = nullptr;
};

void MakeStartScreen(Scene& scene, GameObject& canvas, const Art& art, Screens& s) {
  GameObject& screen = Screen(scene, canvas, "StartScreen");
  s.start = &screen.AddComponent<StartScreen>();
  ShadowedCaption(scene, &screen, "TitleText", "VANTRY", {0, 400}, {700, 150}, 124, colors::Gold);
  ShadowedCaption(scene, &screen, "SubtitleText", "Fly your NFT through the market", {0, 300}, {660, 50}, 32,
                  colors::Cream);
  GameObject& selected = Node(scene, &screen, "NftSelected", {0, 210}, {660, 50});
  ShadowedCaption(scene, &selected, "NftSelectedText", "Flying with your NFT", {0, 0}, {660, 50}, 32, colors::Cream);
  GameObject& unselected = Node(scene, &screen, "NftUnselected", {0, 210}, {660, 50});
  ShadowedCaption(scene, &unselected, "NftUnselectedText", "No NFT selected - flying the house bird", {0, 0}, {660, 50},
                  28, colors::Cream);
  s.start->NftSelectedRoot = &selected;
  s.start->NftUnselectedRoot = &unselected;

  // Experience: level badge, points into the level, progress bar.
  GameObject& xp = Picture(scene, &screen, "XpPanel",
                           Artwork::Panel(560, 150, 28, colors::PanelFill, colors::PanelEdge), {0, -250}, {560, 150})
                       .Object();
  auto& widget = xp.AddComponent<XpWidget>();
  Picture(scene, &xp, "LevelBadge", art.star, {-200, 4}, {118, 118});
  widget.LevelText = &Caption(scene, &xp, "LevelText", "1", {-200, 0}, {90, 60}, 40, colors::Ink);
  Caption(scene, &xp, "LevelCaption", "LEVEL", {40, 36}, {360, 40}, 26, colors::PanelEdge);
  widget.XpText = &Caption(scene, &xp, "XpText", "0 / 5", {40, -2}, {360, 40}, 30, colors::Ink);
  GameObject& bar = Node(scene, &xp, "XpSlider", {40, -42}, {340, 22});
  Slider& slider = bar.AddComponent<Slider>();
  slider.color = {0.80f, 0.70f, 0.55f, 1};
  slider.fillColor = colors::Bull;
  slider.raycastTarget = false;
  widget.XPSlider = &slider;

  s.play = &FaceButton(scene, &screen, "StartGameButton", "PLAY", {0, -440}, {380, 130}, colors::Go, s.click);
}

void MakeWaitingScreen(Scene& scene, GameObject& canvas, const Art& art, Screens& s) {
  GameObject& screen = Screen(scene, canvas, "WaitingScreen");
  s.waiting = &screen.AddComponent<WaitingScreen>();
  s.waiting->timeToWait = tuning::WaitBeforeRun;
  ShadowedCaption(scene, &screen, "GetReadyText", "Get ready!", {0, 380}, {680, 110}, 88, colors::Gold);
  Image& spinner = Picture(scene, &screen, "Spinner", art.star, {0, 250}, {72, 72});
  spinner.Object().AddComponent<SimpleRotate>().speed = 6;
  ShadowedCaption(scene, &screen, "TapHintText", "Tap or press space to flap", {0, -330}, {680, 50}, 32, colors::Cream);
}

void MakeHud(Scene& scene, GameObject& canvas, const Art& art, Screens& s) {
  GameObject& screen = Screen(scene, canvas, "InGameHudScreen");
  s.hud = &screen.AddComponent<InGameHudScreen>();
  s.hud->scoreText = &ShadowedCaption(scene, &screen, "ScoreText", "0", {0, 500}, {400, 140}, 120, colors::Cream);
  s.pauseButton = &FaceButton(scene, &screen, "PauseButton", "", {285, 565}, {104, 104}, colors::Violet, s.click);
  Picture(scene, &s.pauseButton->Object(), "PauseIcon", art.pause, {0, 4}, {64, 64});
}

void MakePauseScreen(Scene& scene, GameObject& canvas, Screens& s) {
  GameObject& screen = Screen(scene, canvas, "PauseScreen");
  s.pause = &screen.AddComponent<PauseScreen>();
  Image& dim = Screen(scene, screen, "PauseDim").AddComponent<Image>();
  dim.color = {0.05f, 0.04f, 0.12f, 0.55f};  // also keeps taps off the world's buttons
  GameObject& panel = Picture(scene, &screen, "PausePanel",
                              Artwork::Panel(560, 420, 32, colors::PanelFill, colors::PanelEdge), {0, 40}, {560, 420})
                          .Object();
  Caption(scene, &panel, "PausedText", "Paused", {0, 110}, {500, 100}, 72, colors::Ink);
  Caption(scene, &panel, "PausedHint", "Everything holds still.", {0, 30}, {500, 50}, 28, colors::PanelEdge, false);
  s.resume = &FaceButton(scene, &panel, "ResumeButton", "RESUME", {0, -90}, {360, 120}, colors::Go, s.click);
}

void MakeGameOverScreen(Scene& scene, GameObject& canvas, Screens& s) {
  GameOverParts parts = BuildGameOverScreen(scene, canvas, s.click);
  s.gameOver = parts.screen;
  s.restart = parts.restart;
  s.quit = parts.quit;
}

void MakeFade(Scene& scene, GameObject& canvas, Screens& s) {
  GameObject& o = Screen(scene, canvas, "FadeScreen");
  Image& image = o.AddComponent<Image>();
  image.color = {0, 0, 0, 1};
  image.raycastTarget = false;  // a fade never swallows taps, even one left behind by a stopped routine
  image.enabled = false;
  s.fade = &o.AddComponent<FadeScreen>();
  s.fade->fadeImage = &image;
}

// ---------------------------------------------------------------- assembly

AudioHandler& MakeAudio(Scene& scene) {
  GameObject& audio = scene.CreateObject("Audio");
  AudioSource& music = scene.CreateObject("MusicSource", &audio).AddComponent<AudioSource>();
  music.clip = {"music"};
  music.volume = 0.35f;
  music.playOnStart = true;
  AudioSource& sfx = scene.CreateObject("SfxSource", &audio).AddComponent<AudioSource>();
  sfx.volume = 0.8f;
  AudioHandler& handler = audio.AddComponent<AudioHandler>();
  handler.mainAudio = &music;
  handler.sfxAudio = &sfx;
  return handler;
}

void Wire(GameMode& mode, World& w, Screens& s, GameSaver& saver, AudioHandler& audio) {
  mode.playerController = w.player;
  mode.playerDeathController = w.death;
  mode.pipeGenerator = w.generator;
  mode.screenController = s.controller;
  mode.gameSaver = &saver;
  mode.audioHandler = &audio;
  mode.groundParallax = w.parallax;
  mode.particleEffect = w.ambient;
  mode.fadeScreen = s.fade;
  mode.gameWaitingParameters = tuning::Waiting();
  mode.gameRunningParameters = tuning::Running();
  mode.gameOverParameters = tuning::GameOver();
  w.death->gameMode = &mode;
  w.collisor->gameMode = &mode;
  w.generator->destroyer->player = &w.player->Object();
  w.rig->objectToFollow = &w.player->Object();
  w.rig->Backgrounds = w.backgrounds;
  s.start->gameMode = s.waiting->gameMode = s.hud->gameMode = s.pause->gameMode = s.gameOver->gameMode = &mode;
  s.gameOver->fadeScreen = s.fade;
  s.play->AddListener([start = s.start] { start->StartGame(); });
  s.pauseButton->AddListener([hud = s.hud] { hud->PauseGame(); });
  s.resume->AddListener([pause = s.pause] { pause->ResumeGame(); });
  s.restart->AddListener([over = s.gameOver] { over->Restart(); });
  s.quit->AddListener([over = s.gameOver] { over->Quit(); });
}

std::uint32_t SeedFrom(const Settings& settings) {
  std::string text = settings.Get("seed");
  if (!text.empty()) {
    try {
      std::size_t used = 0;
      unsigned long value = std::stoul(text, &used);
      if (used == text.size() && value <= 0xffffffffUL) return static_cast<std::uint32_t>(value);
    } catch (const std::exception&) {
    }
    core::Log::Warning("The seed '" + text + "' is not a whole number from 0 to 4294967295; using a fresh one");
  }
  return std::random_device{}();
}

// ---------------------------------------------------------------- automation commands

std::string ActiveScreenName(const Screens& s) {
  GameObject* current = s.controller->currentScreen;
  return current && current->ActiveSelf() ? current->Name() : "";
}

json State(const World& w, const Screens& s) {
  GameMode* mode = s.start->gameMode;
  json gaps = json::array();
  for (const PipeGroup& pair : w.generator->PipeList())
    gaps.push_back({{"x", pair.XPosition()},
                    {"bottom", pair.bottomPipe->TopPosition().y},
                    {"top", pair.topPipe->TopPosition().y}});
  Vec2 at = w.player->Object().WorldPosition();
  auto nft = GameLinks::Main().Selected();
  return json{{"ok", true},
              {"score", mode->Score()},
              {"timeScale", Time::TimeScale()},
              {"player",
               {{"x", at.x},
                {"y", at.y},
                {"vx", w.player->Velocity().x},
                {"vy", w.player->Velocity().y},
                {"tilt", w.player->Tilt()}}},
              {"controllerEnabled", w.player->enabled},
              {"dead", w.death->PlayerIsDead()},
              {"pipes", w.generator->PipeList().size()},
              {"best", Application::Preferences().GetInt(GameSaver::HighestScoreKey, 0)},
              {"selectedMint", nft ? json(nft->MetaplexData.mint) : json(nullptr)},
              {"screen", ActiveScreenName(s)},
              {"flaps", w.autopilot->Flaps()},
              {"gaps", gaps}};
}

// A stand-in for a selection made on the NFT list (which another part of the game builds): an NFT with
// the given mint and a recoloured bird as its image, announced as the NFT service would announce it.
json Select(const json& c, MessageRouter* router) {
  if (!c.contains("mint") || !c["mint"].is_string())
    return json{{"ok", false}, {"error", "select needs a text \"mint\""}};
  std::string mint = c["mint"];
  bool special = c.value("special", false);
  NftMetadata metadata;
  metadata.mint = mint;
  metadata.nftImage = NftImage{};
  metadata.nftImage->file = Artwork::Character(80, special ? Color{1.0f, 0.72f, 0.16f, 1} : Color{0.2f, 0.75f, 0.6f, 1},
                                               Color{1, 0.95f, 0.8f, 1});
  auto nft = std::make_shared<VantryNft>(std::move(metadata));
  GameLinks& links = GameLinks::Main();
  links.SelectedNft = [nft] { return nft; };
  links.IsGlimmetNft = [mint, special](const VantryNft& n) { return special && n.MetaplexData.mint == mint; };
  if (router) router->RaiseMessage(NftSelectedMessage(nft));
  return json{{"ok", true}, {"mint", mint}, {"special", special}};
}

void AddCommands(SceneHandles& handles, World w, Screens s) {
  MessageRouter* router = handles.router;
  handles.automationHooks.push_back([w, s, router](AutomationDriver& driver) {
    driver.AddCommand("state", [w, s](const json&) { return State(w, s); });
    driver.AddCommand("autopilot", [w](const json& c) {
      if (!c.contains("on") || !c["on"].is_boolean())
        return json{{"ok", false}, {"error", "autopilot needs a boolean \"on\""}};
      w.autopilot->on = c["on"].get<bool>();
      return json{{"ok", true}, {"on", w.autopilot->on}};
    });
    driver.AddCommand("select", [router](const json& c) { return Select(c, router); });
  });
}

}  // namespace

void BuildGameplay(Scene& scene, GameObject& canvas, const Settings& settings, SceneHandles& handles) {
  std::uint32_t seed = SeedFrom(settings);
  Random::Seed(seed);
  core::Log::Info("Course seed " + std::to_string(seed));
  Art art = DrawArt();
  World w;
  Screens s;

  // Creation order matters: the autopilot before the character (it presses keys for the same frame), the
  // screen controller and the fade before the game mode (they must be ready when it is created).
  GameObject& pilot = scene.CreateObject("Autopilot");
  w.autopilot = &pilot.AddComponent<Autopilot>();
  w.autopilot->on = settings.Get("autopilot") == "true";
  MakeRig(scene, art, w);
  w.groundLeft = &MakeGround(scene, art, "GroundLeft", 0);
  w.groundRight = &MakeGround(scene, art, "GroundRight", tuning::GroundWidth);
  MakeCourse(scene, art, w);
  MakePlayer(scene, art, w);
  GameObject& parallax = scene.CreateObject("GroundParallax");
  w.parallax = &parallax.AddComponent<GroundParallax>();
  w.parallax->groundLeft = w.groundLeft;
  w.parallax->groundRight = w.groundRight;
  w.parallax->player = w.player;
  w.parallax->tolerance = tuning::GroundTolerance;
  w.autopilot->player = w.player;
  w.autopilot->generator = w.generator;

  AudioHandler& audio = MakeAudio(scene);
  GameObject& ui = Node(scene, &canvas, "GameScreens", {0, 0}, {720, 1280});
  s.click = &ui.AddComponent<AudioFX>();
  s.click->clip = {"click"};
  MakeStartScreen(scene, ui, art, s);
  MakeWaitingScreen(scene, ui, art, s);
  MakeHud(scene, ui, art, s);
  MakePauseScreen(scene, ui, s);
  MakeGameOverScreen(scene, ui, s);
  MakeFade(scene, ui, s);
  s.controller = &ui.AddComponent<ScreenController>();
  for (Component* screen : std::initializer_list<Component*>{s.start, s.waiting, s.hud, s.pause, s.gameOver})
    s.controller->screens.push_back(&screen->Object());

  GameObject& conductor = scene.CreateObject("GameMode");
  GameSaver& saver = conductor.AddComponent<GameSaver>();
  GameMode& mode = conductor.AddComponent<GameMode>();
  Wire(mode, w, s, saver, audio);
  s.gameOver->gameSaver = &saver;
  w.autopilot->screens = s.controller;
  w.autopilot->gameMode = &mode;
  AddCommands(handles, w, s);
}

}  // namespace vantry::app
