/*
 * Builds the playable part of the scene: textures are drawn in code, world objects and screens are
 * created around them, and a last pass connects everything. The Make functions put the pointers
 * they create into two shared structs, World and Screens, and later steps read them from there, so
 * the call order in BuildGameplay is also the order in which those fields become usable.
 * WireGameMode then ties both structs to the game mode and turns button presses into calls on the
 * screens. Pipes are the exception: only their factories are set up here, and the spawner holds
 * them for making pipes later. The finished structs go to the automation commands.
 */
#include "app/GameplayScene.h"

#include <random>
#include <string>

#include "app/GameOverLayout.h"
#include "app/GameplayCommands.h"
#include "app/GameplayParts.h"
#include "app/GameplayTuning.h"
#include "app/Recipes.h"
#include "app/Settings.h"
#include "core/Log.h"
#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/BoxTrigger.h"
#include "engine/CameraShake.h"
#include "engine/ParticleEmitter.h"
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
using namespace gameplay;
using World = GameplayParts::World;
using Screens = GameplayParts::Screens;

// Contents: art · world (rig, ground, course, character) · interface (screens, fade) · assembly. The tuning
// values are in GameplayTuning.h, the automation commands in GameplayCommands.cpp.
//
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

// ---------------------------------------------------------------- art

struct Art {
  // Holds the textures by shared pointer. The struct itself lives only as long as BuildGameplay
  // runs; components and pipe factories keep their own shares.
  std::shared_ptr<Texture> character, pipeBottom, pipeTop, ground, dot, pause, star;
  // MakeCameraRig reads these by index with the same fixed count of 5 that DrawArt uses to fill
  // them, so a change of size must reach the array and both loops.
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

// ---------------------------------------------------------------- world

void MakeCameraRig(Scene& scene, const Art& art, World& w) {
  // The rig starts at the same horizontal lead that PlayerFollow receives as its offset, so its
  // starting place agrees with a character standing at x = 0. Whatever hangs under the rig, such
  // as the backgrounds and the ambient emitter, travels with the view.
  GameObject& rig = scene.CreateObject("CameraRig");
  rig.transform.localPosition = {tuning::CameraLead, 0};
  w.rig = &rig.AddComponent<PlayerFollow>();
  w.rig->xOffset = tuning::CameraLead;
  // The shell's camera moves under the rig and gets the shake.
  if (GameObject* camera = scene.Find("MainCamera")) {
    // The local position is cleared after the camera gets its new parent, which centres it on the
    // rig. If no MainCamera is found, the rig is still built, but without a camera or shake.
    camera->SetParent(&rig);
    camera->transform.localPosition = {0, 0};
    camera->AddComponent<CameraShake>();
    // Replaces the view height the camera was created with, so the half height in the tuning
    // values is the one that counts for the flight.
    if (auto* c = camera->GetComponent<Camera>()) c->orthographicSize = tuning::CameraHalfHeight;
  }
  for (int i = 0; i < 5; ++i) {
    GameObject& bg = scene.CreateObject("Background" + std::to_string(i), &rig);
    SpriteRenderer& s = bg.AddComponent<SpriteRenderer>();
    s.texture = art.backgrounds[i];
    s.pixelsPerUnit = 50;  // 360 × 640 texels fill the 7.2 × 12.8 view
    s.sortingOrder = -100;
    // Only the first background starts active. All five are collected in order, and WireGameMode
    // passes the list to the rig.
    bg.SetActive(i == 0);
    w.backgrounds.push_back(&bg);
  }
  // Ambient sparkles drifting up over the whole view.
  GameObject& ambient = scene.CreateObject("AmbientParticles", &rig);
  ParticleEmitter& e = ambient.AddComponent<ParticleEmitter>();
  e.rateOverTime = 5;
  // The box is 2 units wider than the view, one on each side. Before the spread, a sparkle drifts
  // 0.6 × 4 = 2.4 units left and 1.4 up in its life, and 5 per second for 4 seconds keeps about 20
  // alive.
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

// Makes one ground segment with its picture, collider and triggers. BuildGameplay calls it twice,
// one ground width apart.
Ground& MakeGround(Scene& scene, const Art& art, const std::string& name, float x) {
  GameObject& g = scene.CreateObject(name);
  g.transform.localPosition = {x, tuning::GroundY};
  SpriteRenderer& s = g.AddComponent<SpriteRenderer>();
  s.texture = art.ground;
  // The 600 × 100 texel picture covers 12 × 2 units at this scale, while the collider takes its
  // size from the tuning values. Change both together, or the visible ground and the deadly one
  // drift apart.
  s.pixelsPerUnit = 50;
  // The world's sorting orders run from backgrounds at -100 and sparkles at -50 over pipes at 0,
  // trail at 5, fire at 9 and character at 10 to the ground at 20. A new sprite has to find its
  // place in this series.
  s.sortingOrder = 20;
  g.AddComponent<BoxTrigger>().size = {tuning::GroundWidth, tuning::GroundHeight};
  g.AddComponent<DeathTrigger>();  // before Ground: see the trigger arrangement above
  return g.AddComponent<Ground>();
}

// One pipe: the Pipe and its anchor on the root, the fatal collider on the child "Body".
GameObject& MakePipe(Scene& scene, GameObject* parent, const std::string& name, std::shared_ptr<Texture> texture,
                     bool bottom) {
  GameObject& root = scene.CreateObject(name, parent);
  // The end that faces the gap, measured from the pipe's centre: the upper end of a bottom pipe,
  // the lower end of a top one. For a length of 20 that is +10 or -10.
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
    // Placed from the pipe's far edge: with a width of 1.3 the centre is at 0.65 + 0.25 = 0.9, and
    // the 0.1 thick area spans 0.85 to 0.95, leaving 0.2 units clear of the pipe.
    score.transform.localPosition = {tuning::PipeWidth / 2 + 0.25f, end};
    // Centred on the gap-facing end, the area reaches 20 units above and below it, so a character
    // passing through the gap at whatever height meets it.
    score.AddComponent<BoxTrigger>().size = {0.1f, 40};
    score.AddComponent<ScoreIncrementTrigger>();
  }
  return root;
}

// Sets up the spawner, the destroyer and the generator that uses both, all on one object. No pipe
// is made in this function itself.
void MakePipeCourse(Scene& scene, const Art& art, World& w) {
  GameObject& course = scene.CreateObject("PipeCourse");
  auto& spawner = course.AddComponent<PipeGroupSpawner>();
  std::shared_ptr<Texture> bottom = art.pipeBottom, top = art.pipeTop;
  // A template here is a function that builds a pipe when called. It captures its texture by value
  // because the call can come after the local Art is gone; the scene and parent come from the
  // caller.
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
  // The destroyer still lacks its player at this point, since the character is created later;
  // WireGameMode fills it in through the generator's pointer.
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

// Creates the character with its collider, input, sound, control, death and scoring parts on the
// root, and its picture and emitters as children. The parts refer to each other, so they are all
// created first and connected at the end.
void MakeCharacter(Scene& scene, const Art& art, World& w) {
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

  // The picture is a child and the animator's target, so squash and stretch scale the sprite alone
  // and leave the box trigger on the root at its fixed size.
  GameObject& visual = scene.CreateObject("PlayerSprite", &player);
  SpriteRenderer& sprite = visual.AddComponent<SpriteRenderer>();
  sprite.texture = art.character;
  sprite.sortingOrder = 10;
  Animator& animator = player.AddComponent<Animator>();
  animator.target = &visual;
  visual.AddComponent<HoverBob>().player = &controller;
  int vy = PlayerAnimationKeys::VelocityYId();
  // Pairs vertical speeds with scales: falling at -9 goes with a wide, flat bird (1.07 × 0.93),
  // rising at 6.6 with a narrow, tall one (0.92 × 1.1).
  animator.scaleMotions.push_back({vy, -9, 6.6f, {1.07f, 0.93f}, {0.92f, 1.1f}});

  ParticleEmitter& trail = MakeEmitter(scene, player, "TradeGraphTrail", {-0.25f, 0});
  // The trail emits by distance travelled, 9 particles per unit, so its density does not depend on
  // flying speed. Its colours come from TradingParticlesController, which gets the same green and
  // red as the pipes.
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

  // Setting these pointers after creation works because the caller builds the scene as one batch,
  // whose creation steps run only when it ends. Outside a batch, components could start with null
  // references.
  controller.input = &inputs;
  controller.audio = &audio;
  controller.spriteRenderer = &sprite;
  controller.fireParticles = &fire;
  controller.tradeGraphParticles = &trail.Object();
  // The controller, GameLinks and the first sprite share this one texture object. The sprite
  // command recognises the fallback by pointer, so drawing a second copy of the same bird would
  // make it report false.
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

void MakeStartScreen(Scene& scene, GameObject& canvas, const Art& art, Screens& s) {
  // Needs the click sound in the Screens struct already, because the play button receives the
  // pointer by value. The same holds for the other screens with buttons.
  GameObject& screen = ScreenRoot(scene, canvas, "StartScreen");
  s.start = &screen.AddComponent<StartScreen>();
  ShadowedCaption(scene, &screen, "TitleText", "VANTRY", {0, 400}, {700, 150}, 124, colors::Gold);
  ShadowedCaption(scene, &screen, "SubtitleText", "Fly your NFT through the market", {0, 300}, {660, 50}, 32,
                  colors::Cream);
  // This line and the unselected one below occupy the same place, so they would overlap if both
  // were shown. Each has its own root, which lets StartScreen switch them separately.
  GameObject& selected = Node(scene, &screen, "NftSelected", {0, 210}, {660, 50});
  ShadowedCaption(scene, &selected, "NftSelectedText", "Flying with your NFT", {0, 0}, {660, 50}, 32, colors::Cream);
  GameObject& unselected = Node(scene, &screen, "NftUnselected", {0, 210}, {660, 50});
  ShadowedCaption(scene, &unselected, "NftUnselectedText", "No NFT selected - flying the house bird", {0, 0}, {660, 50},
                  28, colors::Cream);
  s.start->NftSelectedRoot = &selected;
  s.start->NftUnselectedRoot = &unselected;

  // Experience: level badge, points into the level, progress bar.
  GameObject& xp = Picture(scene, &screen, "XpPanel", Artwork::Panel(560, 150, 28, colors::Card, colors::Edge),
                           {0, -250}, {560, 150})
                       .Object();
  auto& widget = xp.AddComponent<XpWidget>();
  Picture(scene, &xp, "LevelBadge", art.star, {-200, 4}, {118, 118});
  // The texts and the bar are handed to the widget as pointers, and the 1 and 0 / 5 written here
  // are just their first content.
  widget.LevelText = &Caption(scene, &xp, "LevelText", "1", {-200, 0}, {90, 60}, 40, colors::Ink, true);
  Caption(scene, &xp, "LevelCaption", "LEVEL", {40, 36}, {360, 40}, 26, colors::Edge, true);
  widget.XpText = &Caption(scene, &xp, "XpText", "0 / 5", {40, -2}, {360, 40}, 30, colors::Ink, true);
  GameObject& bar = Node(scene, &xp, "XpSlider", {40, -42}, {340, 22});
  Slider& slider = bar.AddComponent<Slider>();
  slider.color = {0.80f, 0.70f, 0.55f, 1};
  slider.fillColor = colors::Bull;
  // The slider is a display: with this off it takes no taps, so the player cannot drag the
  // progress.
  slider.raycastTarget = false;
  widget.XPSlider = &slider;

  s.play = &GameScreenButton(scene, &screen, "StartGameButton", "PLAY", {0, -440}, {380, 130}, colors::Go, s.click);
}

void MakeWaitingScreen(Scene& scene, GameObject& canvas, const Art& art, Screens& s) {
  GameObject& screen = ScreenRoot(scene, canvas, "WaitingScreen");
  s.waiting = &screen.AddComponent<WaitingScreen>();
  s.waiting->timeToWait = tuning::WaitBeforeRun;
  ShadowedCaption(scene, &screen, "GetReadyText", "Get ready!", {0, 380}, {680, 110}, 88, colors::Gold);
  Image& spinner = Picture(scene, &screen, "Spinner", art.star, {0, 250}, {72, 72});
  spinner.Object().AddComponent<SimpleRotate>().speed = 6;
  ShadowedCaption(scene, &screen, "TapHintText", "Tap or press space to flap", {0, -330}, {680, 50}, 32, colors::Cream);
}

void MakeInGameHud(Scene& scene, GameObject& canvas, const Art& art, Screens& s) {
  GameObject& screen = ScreenRoot(scene, canvas, "InGameHudScreen");
  s.hud = &screen.AddComponent<InGameHudScreen>();
  s.hud->scoreText = &ShadowedCaption(scene, &screen, "ScoreText", "0", {0, 500}, {400, 140}, 120, colors::Cream);
  // The button has no caption of its own; the icon is added as its child and therefore moves and
  // hides with it.
  s.pauseButton = &GameScreenButton(scene, &screen, "PauseButton", "", {285, 565}, {104, 104}, colors::Violet, s.click);
  Picture(scene, &s.pauseButton->Object(), "PauseIcon", art.pause, {0, 4}, {64, 64});
}

void MakePauseScreen(Scene& scene, GameObject& canvas, Screens& s) {
  GameObject& screen = ScreenRoot(scene, canvas, "PauseScreen");
  s.pause = &screen.AddComponent<PauseScreen>();
  Image& dim = ScreenRoot(scene, screen, "PauseDim").AddComponent<Image>();
  dim.color = {0.05f, 0.04f, 0.12f, 0.55f};  // also keeps taps off the world's buttons
  GameObject& panel = Picture(scene, &screen, "PausePanel", Artwork::Panel(560, 420, 32, colors::Card, colors::Edge),
                              {0, 40}, {560, 420})
                          .Object();
  Caption(scene, &panel, "PausedText", "Paused", {0, 110}, {500, 100}, 72, colors::Ink, true);
  Caption(scene, &panel, "PausedHint", "Everything holds still.", {0, 30}, {500, 50}, 28, colors::Edge, false);
  s.resume = &GameScreenButton(scene, &panel, "ResumeButton", "RESUME", {0, -90}, {360, 120}, colors::Go, s.click);
}

// The panels are built elsewhere; this only copies the three results into Screens, where
// WireGameMode expects them for the restart and quit listeners.
void MakeGameOverScreen(Scene& scene, GameObject& canvas, Screens& s) {
  GameOverParts parts = BuildGameOverScreen(scene, canvas, s.click);
  s.gameOver = parts.screen;
  s.restart = parts.restart;
  s.quit = parts.quit;
}

// Builds the black overlay, switched off so that nothing is covered at the start. It is not
// entered in the screen controller's list, so it stays apart from the switching between screens;
// the game mode and the game-over screen get it directly.
void MakeFadeScreen(Scene& scene, GameObject& canvas, Screens& s) {
  GameObject& o = ScreenRoot(scene, canvas, "FadeScreen");
  Image& image = o.AddComponent<Image>();
  image.color = {0, 0, 0, 1};
  image.raycastTarget = false;  // a fade never swallows taps, even one left behind by a stopped routine
  image.enabled = false;
  s.fade = &o.AddComponent<FadeScreen>();
  s.fade->fadeImage = &image;
}

// ---------------------------------------------------------------- assembly

AudioHandler& MakeAudioHandler(Scene& scene) {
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

// Connects objects that could not know each other when they were created. Every pointer it follows
// must be set by then, including the screen controller, the parallax and the generator's
// destroyer; a Make step moved behind this call would leave a null to dereference or to store.
void WireGameMode(GameMode& mode, World& w, Screens& s, GameSaver& saver, AudioHandler& audio) {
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
  // Each listener captures the screen pointer itself, not the Screens struct, which is a local of
  // BuildGameplay and gone by the time a button is pressed.
  s.play->AddListener([start = s.start] { start->StartGame(); });
  s.pauseButton->AddListener([hud = s.hud] { hud->PauseGame(); });
  s.resume->AddListener([pause = s.pause] { pause->ResumeGame(); });
  s.restart->AddListener([over = s.gameOver] { over->Restart(); });
  s.quit->AddListener([over = s.gameOver] { over->Quit(); });
}

// Turns the seed setting into a 32-bit number. An empty setting quietly gives a random seed; text
// that fails the checks gives one too, after a warning.
std::uint32_t SeedFrom(const Settings& settings) {
  std::string text = settings.Get("seed");
  if (!text.empty()) {
    try {
      std::size_t used = 0;
      unsigned long value = std::stoul(text, &used);
      // The length check rejects trailing text: for 12ab, stoul returns 12 but has used only 2 of
      // 4 characters. The range check matters where unsigned long has 64 bits, so 5000000000 is
      // refused there; with 32 bits stoul throws instead, and both paths meet at the warning.
      if (used == text.size() && value <= 0xffffffffUL) return static_cast<std::uint32_t>(value);
    } catch (const std::exception&) {
    }
    core::Log::Warning("The seed '" + text + "' is not a whole number from 0 to 4294967295; using a fresh one");
  }
  return std::random_device{}();
}

}  // namespace

// Assembles the flying game inside the caller's creation batch. The handles must already carry the
// router, because the automation commands copy it at the end.
void BuildGameplay(Scene& scene, GameObject& canvas, const Settings& settings, SceneHandles& handles) {
  std::uint32_t seed = SeedFrom(settings);
  // Seeded before the first object is made, and logged even when drawn at random, so the number
  // can be given back as the seed setting to repeat a course.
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
  MakeCameraRig(scene, art, w);
  w.groundLeft = &MakeGround(scene, art, "GroundLeft", 0);
  // One ground width to the right of the first, so the two segments meet edge to edge: with a
  // width of 12 they would span -6 to 6 and 6 to 18.
  w.groundRight = &MakeGround(scene, art, "GroundRight", tuning::GroundWidth);
  MakePipeCourse(scene, art, w);
  MakeCharacter(scene, art, w);
  GameObject& parallax = scene.CreateObject("GroundParallax");
  w.parallax = &parallax.AddComponent<GroundParallax>();
  w.parallax->groundLeft = w.groundLeft;
  w.parallax->groundRight = w.groundRight;
  w.parallax->player = w.player;
  w.parallax->tolerance = tuning::GroundTolerance;
  // Filled in late because the autopilot is created before the character and the course it
  // watches. Its screen controller and game mode follow further down for the same reason.
  w.autopilot->player = w.player;
  w.autopilot->generator = w.generator;

  AudioHandler& audio = MakeAudioHandler(scene);
  GameObject& ui = Node(scene, &canvas, "GameScreens", {0, 0}, {720, 1280});
  // Must come before the screens below. They pass this pointer on to their buttons as it is at
  // that moment, so a later assignment would leave the buttons with null.
  s.click = &ui.AddComponent<AudioFX>();
  s.click->clip = {"click"};
  MakeStartScreen(scene, ui, art, s);
  MakeWaitingScreen(scene, ui, art, s);
  MakeInGameHud(scene, ui, art, s);
  MakePauseScreen(scene, ui, s);
  MakeGameOverScreen(scene, ui, s);
  MakeFadeScreen(scene, ui, s);
  s.controller = &ui.AddComponent<ScreenController>();
  // The controller works with the screens' objects, not their components. A new screen has to be
  // added to this list as well as created, or the controller will not know it.
  for (Component* screen : std::initializer_list<Component*>{s.start, s.waiting, s.hud, s.pause, s.gameOver})
    s.controller->screens.push_back(&screen->Object());

  GameObject& conductor = scene.CreateObject("GameMode");
  // The saver is added ahead of the game mode on the same object, and both the mode and the
  // game-over screen are given this one instance.
  GameSaver& saver = conductor.AddComponent<GameSaver>();
  GameMode& mode = conductor.AddComponent<GameMode>();
  WireGameMode(mode, w, s, saver, audio);
  s.gameOver->gameSaver = &saver;
  w.autopilot->screens = s.controller;
  w.autopilot->gameMode = &mode;
  // Comes last because the structs are copied here: a field assigned after this call would stay
  // null for the commands.
  AddGameplayCommands(handles, GameplayParts{w, s});
}

}  // namespace vantry::app
