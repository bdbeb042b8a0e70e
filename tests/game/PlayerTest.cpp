// The character: its per-frame step, flap, fire, death and input lock, and the trigger arrangement that
// turns every fatal contact into exactly one game over.
#include <gtest/gtest.h>

#include "GameTestScene.h"
#include "engine/BoxTrigger.h"
#include "engine/ParticleEmitter.h"
#include "game/DeathTrigger.h"
#include "game/GameMode.h"
#include "game/GameOverScreen.h"
#include "game/Ground.h"
#include "game/Pipe.h"
#include "game/PlayerController.h"
#include "game/PlayerDeathController.h"
#include "game/PlayerInputs.h"
#include "game/ScreenController.h"

namespace vantry {
namespace {

using engine::BoxTrigger;
using engine::GameObject;

// Counts the times its object became active.
class EnableCounter : public engine::Component {
 public:
  void OnEnable() override { ++count; }
  int count = 0;
};

class PlayerTest : public testing::GameTestScene {
 protected:
  // The character at the origin with its input, fire and death controller, wired to a game mode whose
  // only screen is a game-over screen that counts its appearances.
  void Build(const PlayerParameters& params) {
    parameters = params;
    scene.BeginBatch();
    GameObject& screens = scene.CreateObject("Screens");
    GameObject& over = scene.CreateObject("GameOverScreen", &screens);
    over.AddComponent<GameOverScreen>();
    gameOvers = &over.AddComponent<EnableCounter>();
    auto& controllerOfScreens = screens.AddComponent<ScreenController>();
    controllerOfScreens.screens = {&over};

    GameObject& p = scene.CreateObject("Player");
    p.AddComponent<engine::KinematicBody>();
    p.AddComponent<BoxTrigger>().size = {0.5f, 0.5f};
    inputs = &p.AddComponent<PlayerInputs>();
    player = &p.AddComponent<PlayerController>();
    death = &p.AddComponent<PlayerDeathController>();
    GameObject& fireObject = scene.CreateObject("Fire", &p);
    fire = &fireObject.AddComponent<engine::ParticleEmitter>();
    fire->rateOverDistance = 40;
    player->input = inputs;
    player->fireParticles = fire;
    player->MovementParameters = &parameters;
    death->playerController = player;
    death->playerInputs = inputs;

    GameObject& conductor = scene.CreateObject("GameMode");
    mode = &conductor.AddComponent<GameMode>();
    mode->playerController = player;
    mode->playerDeathController = death;
    mode->screenController = &controllerOfScreens;
    death->gameMode = mode;
    scene.EndBatch();
    player->MovementParameters = &parameters;  // the game mode installed its waiting set at creation
    player->enabled = true;
  }
  // A pipe as the scene builds it: Pipe on the root, the fatal collider on a child.
  GameObject& ScenePipe(engine::Vec2 at) {
    scene.BeginBatch();
    GameObject& root = scene.CreateObject("Pipe");
    root.transform.localPosition = at;
    root.AddComponent<Pipe>();
    GameObject& body = scene.CreateObject("Body", &root);
    body.AddComponent<BoxTrigger>();
    body.AddComponent<DeathTrigger>();
    scene.EndBatch();
    return root;
  }
  GameObject& SceneGround(engine::Vec2 at) {
    scene.BeginBatch();
    GameObject& g = scene.CreateObject("Ground");
    g.transform.localPosition = at;
    g.AddComponent<BoxTrigger>().size = {20, 1};
    g.AddComponent<DeathTrigger>();
    g.AddComponent<Ground>();
    scene.EndBatch();
    return g;
  }
  void MoveTo(engine::Vec2 at) { player->Object().transform.localPosition = at; }

  PlayerParameters parameters;
  PlayerController* player = nullptr;
  PlayerInputs* inputs = nullptr;
  PlayerDeathController* death = nullptr;
  engine::ParticleEmitter* fire = nullptr;
  GameMode* mode = nullptr;
  EnableCounter* gameOvers = nullptr;
};

TEST_F(PlayerTest, GravityTakesItsShareEachStepAndTheTiltHoldsWhileRising) {
  PlayerParameters p;
  p.Gravity = 10;
  p.FlapRotation = 20;
  p.FallingRotationSpeed = 100;
  p.FallingRotationAngle = -90;
  Build(p);
  player->Flap();  // vertical speed 2.5, tilt 20
  for (float expected : {2.3f, 2.1f, 1.9f}) {
    Frame(0.02f);
    EXPECT_NEAR(player->Velocity().y, expected, 1e-5);
    EXPECT_FLOAT_EQ(player->Tilt(), 20);
  }
}

TEST_F(PlayerTest, FallRotationTestsTheLowerBoundFirstThenClampsToTheFlapTilt) {
  struct Case {
    float flapTilt, lowest, speed, laterFlapRotation, expected;
  };
  // Each case: a flap with `flapTilt` and no speed, then one 0.1 s step with `laterFlapRotation` in force.
  for (const Case& c : {Case{30, -90, 100, 40, 20},    // plain turn: 30 − 0.1 × 100
                        Case{30, -90, 1000, 40, -70},  // 30 − 100 = −70, above the lower bound
                        Case{30, -60, 1000, 40, -60},  // clamped at the lower bound
                        Case{30, -90, 0, 10, 10},      // above the flap tilt: clamped down to it
                        Case{30, 50, 0, 10, 50}}) {    // crossed bounds: the lower one wins
    SetUp();
    PlayerParameters p;
    p.FlapSpeed = 0;
    p.FlapRotation = c.flapTilt;
    p.FallingRotationAngle = c.lowest;
    p.FallingRotationSpeed = c.speed;
    Build(p);
    player->Flap();
    parameters.FlapRotation = c.laterFlapRotation;
    Frame(0.1f);
    EXPECT_NEAR(player->Tilt(), c.expected, 1e-4) << c.speed << " " << c.lowest << " " << c.laterFlapRotation;
  }
}

TEST_F(PlayerTest, AFlapWinsOverThatFramesGravityAndMovesUpByItsSpeed) {
  PlayerParameters p;
  p.FlapSpeed = 3;
  p.Gravity = 50;
  p.ForwardSpeed = 2;
  Build(p);
  Frame(0.1f);  // falling at 5
  float y = player->Object().WorldPosition().y;
  Frame(0.1f, /*tap=*/true);
  EXPECT_FLOAT_EQ(player->Velocity().y, 3);
  EXPECT_NEAR(player->Object().WorldPosition().y - y, 0.3f, 1e-5);
  EXPECT_NEAR(player->Object().WorldPosition().x, 0.4f, 1e-5);
}

TEST_F(PlayerTest, FireSpraysUntilPointTwoSecondsAfterTheLastFlap) {
  Build(PlayerParameters{});
  EXPECT_EQ(fire->rateOverDistance, 0) << "no fire before the first flap";
  player->Flap();
  EXPECT_EQ(fire->rateOverDistance, 40);
  for (int i = 0; i < 10; ++i) Frame(0.01f);
  player->Flap();  // 0.1 s after the first
  for (int i = 0; i < 19; ++i) Frame(0.01f);
  EXPECT_EQ(fire->rateOverDistance, 40) << "0.19 s after the second flap";
  Frame(0.01f);
  Frame(0.01f);
  EXPECT_EQ(fire->rateOverDistance, 0);
}

TEST_F(PlayerTest, TapUpIsFalseInEveryFrameWhileInputIsLocked) {
  Build(PlayerParameters{});
  inputs->EnableInputs(false);
  for (int i = 0; i < 5; ++i) {
    Frame(0.01f, true);
    EXPECT_FALSE(inputs->TapUp());
  }
  inputs->EnableInputs(true);
  engine::Input::PressPointer({1, 1});
  EXPECT_TRUE(inputs->TapUp());
}

TEST_F(PlayerTest, EveryFatalContactEndsTheRunExactlyOnce) {
  PlayerParameters p;
  p.Gravity = 0;
  Build(p);
  auto& first = ScenePipe({3, 0});
  ScenePipe({3, 2});
  SceneGround({0, -5});
  Frame();
  MoveTo({3, 0});  // into the first pipe
  Frame();
  EXPECT_TRUE(death->PlayerIsDead());
  EXPECT_TRUE(player->IsDead());
  EXPECT_EQ(gameOvers->count, 1);
  EXPECT_EQ(player->MovementParameters, &mode->gameOverParameters);
  MoveTo({3, 2});  // a second pipe while dead
  Frame();
  MoveTo({3, -4.8f});  // and the ground
  Frame();
  EXPECT_EQ(gameOvers->count, 1) << "a second contact after death changes nothing";
  EXPECT_FALSE(player->enabled) << "landing stops the controller";
  (void)first;
}

TEST_F(PlayerTest, LandingAliveAlsoEndsTheRunOnce) {
  Build(PlayerParameters{});
  SceneGround({0, -5});
  Frame();
  MoveTo({0, -4.6f});
  Frame();
  EXPECT_EQ(gameOvers->count, 1);
  EXPECT_TRUE(death->PlayerIsDead());
  EXPECT_FALSE(player->enabled);
}

TEST_F(PlayerTest, TheOwnPipeCheckKillsWithoutEndingTheRun) {
  Build(PlayerParameters{});
  scene.BeginBatch();
  GameObject& bare = scene.CreateObject("BarePipe");
  bare.transform.localPosition = {5, 0};
  bare.AddComponent<Pipe>();
  bare.AddComponent<BoxTrigger>();
  scene.EndBatch();
  MoveTo({5, 0});
  Frame();
  EXPECT_TRUE(death->PlayerIsDead());
  EXPECT_EQ(gameOvers->count, 0);
  EXPECT_TRUE(inputs->InputsDisabled());
  death->Reset();
  EXPECT_FALSE(death->PlayerIsDead());
  EXPECT_FALSE(inputs->InputsDisabled());
}

TEST_F(PlayerTest, ResetReturnsToTheOriginAliveButKeepsTheVelocity) {
  PlayerParameters p;
  p.ForwardSpeed = 2;
  p.FlapRotation = 15;
  Build(p);
  player->Flap();
  Frames(10);
  player->Die();
  player->Reset();
  EXPECT_EQ(player->Object().WorldPosition(), (engine::Vec2{0, 0}));
  EXPECT_FALSE(player->IsDead());
  EXPECT_EQ(player->Object().transform.localRotation, 0);
  EXPECT_EQ(player->Velocity().x, 0) << "death stopped it; reset does not touch the velocity";
}

}  // namespace
}  // namespace vantry
