// The course: placement of pairs, the upkeep's one-change-per-frame rule, strict removal, reset, gaps,
// and the ground's leap-frog.
#include <gtest/gtest.h>

#include "GameTestScene.h"
#include "engine/Random.h"
#include "game/EndlessPipeGenerator.h"
#include "game/Ground.h"
#include "game/GroundParallax.h"
#include "game/Pipe.h"
#include "game/PipeGroupDestroyer.h"
#include "game/PipeGroupSpawner.h"
#include "game/PlayerController.h"

namespace vantry {
namespace {

using engine::GameObject;
using engine::Scene;

// A pipe 4 units long whose anchor is its end facing the gap.
engine::Template PipeRecipe(float anchorY) {
  // The offset is captured by value because the spawner keeps the recipe long after this call. A
  // bottom pipe uses +2, its upper end; a top pipe uses -2, its lower end.
  return [anchorY](Scene& scene, GameObject* parent) -> GameObject& {
    GameObject& root = scene.CreateObject("Pipe", parent);
    GameObject& anchor = scene.CreateObject("Anchor", &root);
    anchor.transform.localPosition = {0, anchorY};
    root.AddComponent<Pipe>().topAnchor = &anchor;
    return root;
  };
}

// A course of spawner, destroyer and generator with a bare player object that the tests move by
// hand. Nothing spawns until a test calls StartSpawn or SpawnPipe, or uses the spawner directly.
class CourseTest : public testing::GameTestScene {
 protected:
  void SetUp() override {
    GameTestScene::SetUp();
    // A fixed seed makes the random heights the same in each run.
    engine::Random::Seed(7);
    scene.BeginBatch();
    player = &scene.CreateObject("Player");
    GameObject& course = scene.CreateObject("Course");
    course.transform.localPosition = {1, 1};  // pairs are children: world positions must still come out right
    spawner = &course.AddComponent<PipeGroupSpawner>();
    spawner->pipeBottomTemplate = PipeRecipe(2);
    spawner->pipeTopTemplate = PipeRecipe(-2);
    spawner->initialPosition = {5, 0};
    spawner->offsetX = 4;
    // With the anchor 2 above the pipe's centre, the gap's lower edge lies between -1 and 1, and
    // its upper edge between 1.5 and 4.5.
    spawner->minPipeBottomY = -3;
    spawner->maxPipeBottomY = -1;
    spawner->minGapHeight = 2.5f;
    spawner->maxGapHeight = 3.5f;
    destroyer = &course.AddComponent<PipeGroupDestroyer>();
    destroyer->player = player;
    destroyer->minDistanceToDestroy = 3;
    generator = &course.AddComponent<EndlessPipeGenerator>();
    // As many pairs as the minimum, so right after a start the upkeep has nothing to create and is
    // free to remove.
    generator->spawnOnInit = 3;
    generator->minPipesOnScreen = 3;
    generator->spawner = spawner;
    generator->destroyer = destroyer;
    scene.EndBatch();
  }
  // In list order, which is oldest pair first.
  std::vector<float> Xs() const {
    std::vector<float> xs;
    for (auto& pair : generator->PipeList()) xs.push_back(pair.XPosition());
    return xs;
  }

  GameObject* player = nullptr;
  PipeGroupSpawner* spawner = nullptr;
  PipeGroupDestroyer* destroyer = nullptr;
  EndlessPipeGenerator* generator = nullptr;
};

TEST_F(CourseTest, AStartPlacesItsPairsOffsetApartAndTheUpkeepContinuesTheRow) {
  generator->StartSpawn();
  EXPECT_EQ(Xs(), (std::vector<float>{5, 9, 13}));
  // Raising the minimum above the three existing pairs makes the next frame add one, at 13 + 4 =
  // 17.
  generator->minPipesOnScreen = 4;
  Frame();
  EXPECT_EQ(Xs(), (std::vector<float>{5, 9, 13, 17}));
}

TEST_F(CourseTest, BelowTheMinimumTheUpkeepCreatesOnePairPerFrameAndRemovesNothing) {
  generator->StartSpawn();
  generator->minPipesOnScreen = 6;
  player->transform.localPosition = {100, 0};  // every pair could go
  for (std::size_t expected : {4u, 5u, 6u}) {
    Frame();
    EXPECT_EQ(generator->PipeList().size(), expected);
    EXPECT_EQ(generator->PipeList().front().XPosition(), 5) << "nothing removed while creating";
  }
  // Six pairs meet the minimum, so this frame may remove. That leaves five, below the minimum
  // again: creating and removing never share a frame.
  Frame();
  EXPECT_EQ(generator->PipeList().front().XPosition(), 9) << "then the oldest goes, one per frame";
  EXPECT_EQ(generator->PipeList().size(), 5u);
}

TEST_F(CourseTest, APairExactlyTheDistanceBehindStaysAndGoesOnceStrictlyFarther) {
  generator->StartSpawn();
  player->transform.localPosition = {8, 0};  // exactly 3 behind the first pair
  // 8 - 5 is exactly the distance of 3, and the comparison is strict; 8.01 is the first position
  // tried that lets the pair go.
  Frame();
  EXPECT_EQ(Xs().front(), 5);
  player->transform.localPosition = {8.01f, 0};
  Frame();  // removal of the first; the upkeep then refills in the next frame
  EXPECT_EQ(Xs(), (std::vector<float>{9, 13}));
  PipeGroup ahead = generator->PipeList().front();
  EXPECT_FALSE(destroyer->CanDestroy(ahead)) << "a pair ahead of the character never goes";
}

TEST_F(CourseTest, AfterAResetTheFirstPairIsAtTheInitialXAgain) {
  generator->StartSpawn();
  // Eight pairs move the next place to 5 + 8 * 4 = 37, so a reset that cleared only the list would
  // be noticed.
  for (int i = 0; i < 5; ++i) generator->SpawnPipe();
  generator->Reset();
  EXPECT_TRUE(generator->PipeList().empty());
  EXPECT_FALSE(generator->UpkeepOn());
  // The list is empty at once, but the pipe objects are looked for only after a frame has run.
  Frame();
  EXPECT_EQ(scene.FindAll("Pipe", false).size(), 0u) << "the pipes are destroyed with the list";
  generator->StartSpawn();
  EXPECT_EQ(Xs().front(), 5);
}

TEST_F(CourseTest, TheTopAnchorIsAlwaysExactlyTheGapAboveTheBottomAnchorWithinTheBounds) {
  for (int i = 0; i < 200; ++i) {
    PipeGroup pair = spawner->SpawnPipes();
    engine::Vec2 bottom = pair.bottomPipe->TopPosition(), top = pair.topPipe->TopPosition();
    EXPECT_FLOAT_EQ(top.x, bottom.x);
    // The gap is recovered by subtracting two world positions, so rounding gets a small tolerance.
    EXPECT_GE(top.y - bottom.y, 2.5f - 1e-4f);
    EXPECT_LE(top.y - bottom.y, 3.5f + 1e-4f);
    // The bounds hold for the pipe's world position; its local y is 1 lower because the course
    // sits at y 1.
    float bottomY = pair.bottomPipe->Object().WorldPosition().y;
    EXPECT_GE(bottomY, -3.0f);
    EXPECT_LE(bottomY, -1.0f);
  }
}

TEST_F(CourseTest, TheSameSeedGivesTheSameCourse) {
  // Both the random sequence and the spawner start over inside the lambda. The top anchor's height
  // depends on the bottom height and on the gap, so one number covers both random choices.
  auto heights = [&] {
    engine::Random::Seed(42);
    spawner->Reset();
    std::vector<float> ys;
    for (int i = 0; i < 5; ++i) ys.push_back(spawner->SpawnPipes().topPipe->TopPosition().y);
    return ys;
  };
  EXPECT_EQ(heights(), heights());
}

TEST_F(CourseTest, AnchoredPlacementKeepsTheAnchorOffset) {
  GameObject& root = scene.Instantiate(PipeRecipe(-2), nullptr);
  Pipe* pipe = root.GetComponent<Pipe>();
  // The anchor is 2 below the root, so bringing the anchor to y 4 puts the root at y 6.
  pipe->SetPositionTopAnchored({3, 4});
  EXPECT_EQ(pipe->TopPosition(), (engine::Vec2{3, 4}));
  EXPECT_EQ(root.WorldPosition(), (engine::Vec2{3, 6}));
}

class GroundParallaxTest : public testing::GameTestScene {};

TEST_F(GroundParallaxTest, ASegmentPassedByMoreThanTheToleranceLeapsAheadAndResetPutsBothBack) {
  scene.BeginBatch();
  GameObject& left = scene.CreateObject("Left");
  GameObject& right = scene.CreateObject("Right");
  right.transform.localPosition = {10, 0};
  GameObject& p = scene.CreateObject("Player");
  auto& controller = p.AddComponent<PlayerController>();
  // Disabled so that the controller does not move the player; the test sets each position itself.
  controller.enabled = false;
  auto& parallax = scene.CreateObject("Parallax").AddComponent<GroundParallax>();
  parallax.groundLeft = &left.AddComponent<Ground>();
  parallax.groundRight = &right.AddComponent<Ground>();
  parallax.player = &controller;
  parallax.tolerance = 2;
  scene.EndBatch();
  Frame();
  p.transform.localPosition = {2, 0};  // exactly the tolerance
  Frame();
  EXPECT_EQ(left.WorldPosition().x, 0);
  // The segments are 10 apart, so the left one leaps two spacings, from 0 to 20, and lands one
  // spacing beyond the right one.
  p.transform.localPosition = {2.1f, 0};
  Frame();
  EXPECT_EQ(left.WorldPosition().x, 20);
  // 12.5 is 2.5 past the right segment at 10. Now that one leaps by 20, to 30, and the segments
  // have swapped places again.
  p.transform.localPosition = {12.5f, 0};
  Frame();
  EXPECT_EQ(right.WorldPosition().x, 30);
  parallax.Reset();
  EXPECT_EQ(left.WorldPosition().x, 0);
  EXPECT_EQ(right.WorldPosition().x, 10);
}

}  // namespace
}  // namespace vantry
