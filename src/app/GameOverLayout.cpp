/*
 * Builds the game-over screen as a tree of scene objects and hands the pieces that change to one
 * GameOverScreen component. The title and the results sit in separate containers, each with its
 * own CanvasGroup, so the screen can treat them as two units. Helpers fill the stats panel with
 * the medal on the left and the scores on the right, storing raw pointers in the screen component
 * as they go. Restart and quit are returned to the caller, which has to give them their actions;
 * here they get at most a click sound.
 */
#include "app/GameOverLayout.h"

#include <memory>

#include "app/NftScreens.h"
#include "app/Recipes.h"
#include "app/ShellTuning.h"
#include "engine/Widgets.h"
#include "game/Artwork.h"
#include "game/AudioFX.h"
#include "game/GameOverScreen.h"
#include "game/MedalHud.h"
#include "game/MedalParamatersHandler.h"
#include "game/MedalParameters.h"
#include "shell/NftItemView.h"

namespace vantry::app {

using namespace engine;
using namespace shell;

namespace {

// Returns the button it was given, so a call can wrap the creation of a button in one expression.
// A null `click` means a silent button; otherwise the listener keeps the raw pointer, so the sound
// must live as long as the button can be pressed.
Button& WithClick(Button& button, AudioFX* click) {
  if (click) button.AddListener([click] { click->PlayAudio(); });
  return button;
}

// Links the medal parts in a chain: the shared parameters go to the table component, the table to
// the hud, and the hud to the screen.
void MakeMedal(Scene& scene, GameObject& stats, GameOverScreen& over) {
  Caption(scene, &stats, "MedalCaption", "MEDAL", {-160, 118}, {240, 36}, 26, colors::Edge, true);
  // The empty place a medal goes in, and what earns the first: covered once a medal is won.
  Image& slot = Node(scene, &stats, "MedalSlot", {-160, -16}, {150, 150}).AddComponent<Image>();
  slot.texture = Artwork::Dot(150);
  slot.color = {colors::Edge.r, colors::Edge.g, colors::Edge.b, 0.5f};
  slot.raycastTarget = false;
  // Fixed text, not derived from tuning::MedalStep, so a change to the first threshold has to be
  // made here too.
  Caption(scene, &stats, "MedalSlotText", "10 points for the first", {-160, -16}, {130, 60}, 18, colors::Ink, true);
  // Created after the slot and its text at the same centre, and 170 wide against the slot's 150,
  // so a medal hides both.
  Image& medal = Node(scene, &stats, "MedalImage", {-160, -16}, {170, 170}).AddComponent<Image>();
  medal.raycastTarget = false;
  auto params = std::make_shared<MedalParameters>();
  // Thresholds rise in equal steps: tier 0 needs one MedalStep and tier 3 needs four.
  for (int tier = 0; tier < 4; ++tier)
    params->Medals.push_back(Medal{Artwork::Medal(tier, 128), tuning::MedalStep * (tier + 1)});
  // Called once all four medals are in, so the check sees the full table.
  params->Validate();
  auto& table = stats.AddComponent<MedalParamatersHandler>();
  table.medalHandler = params;
  auto& hud = stats.AddComponent<MedalHud>();
  hud.medalHandler = &table;
  hud.renderer = &medal;
  over.medalHud = &hud;
}

// The run's score, the best on this device and the NFT's best on chain, each best with its own badge.
void MakeResults(Scene& scene, GameObject& stats, GameOverScreen& over) {
  // The score is centred over the two bests: their columns are at x 60 and 220, and the middle is
  // 140.
  Caption(scene, &stats, "ScoreCaption", "SCORE", {140, 118}, {240, 36}, 26, colors::Edge, true);
  over.scoreText = &Caption(scene, &stats, "GameOverScoreText", "0", {140, 70}, {240, 64}, 56, colors::Ink, true);
  Caption(scene, &stats, "BestCaption", "BEST HERE", {60, 12}, {170, 30}, 20, colors::Edge, true);
  over.highScoreText = &Caption(scene, &stats, "BestScoreText", "0", {60, -28}, {170, 52}, 44, colors::Ink, true);
  Caption(scene, &stats, "ChainBestCaption", "ON CHAIN", {220, 12}, {170, 30}, 20, colors::Edge, true);
  over.chainBestText = &Caption(scene, &stats, "ChainBestText", "-", {220, -28}, {170, 52}, 44, colors::Ink, true);
  // Makes a badge and returns its panel. The caption is a child of the panel, so the screen needs
  // only this one pointer to handle the whole badge. At y -82 and 40 high its top is at -62, just
  // below the best score's box, which ends at -54.
  auto badge = [&](const std::string& name, Vec2 at) {
    GameObject& b = CardPanel(scene, &stats, name, at, {150, 40}, colors::Gold);
    b.GetComponent<Image>()->raycastTarget = false;
    Caption(scene, &b, name + "Text", "NEW BEST", {0, 1}, {140, 30}, 20, colors::Ink, true);
    return &b;
  };
  over.newHud = badge("NewHud", {60, -82});
  over.newChainHud = badge("NewChainHud", {220, -82});
  Caption(scene, &stats, "LevelHint", "Your level grows with the scores you submit.", {0, -140}, {580, 30}, 20,
          colors::Edge);
}

}  // namespace

GameOverParts BuildGameOverScreen(Scene& scene, GameObject& parent, AudioFX* click) {
  GameOverParts parts;
  GameObject& screen = Node(scene, &parent, "GameOverScreen", {0, 0}, {720, 1280});
  GameOverScreen& over = screen.AddComponent<GameOverScreen>();
  parts.screen = &over;
  over.gameOverAnimationTime = tuning::GameOverAnimationTime;
  over.statsAnimationTime = tuning::StatsAnimationTime;
  over.buttonsAnimationDelay = tuning::ButtonsAnimationDelay;

  GameObject& title = Node(scene, &screen, "GameOverContainer", {0, 0}, {720, 1280});
  over.gameOverContainer = &title.AddComponent<CanvasGroup>();
  Image& dim = Node(scene, &title, "GameOverDim", {0, 0}, {720, 1280}).AddComponent<Image>();
  dim.color = {0.05f, 0.04f, 0.12f, 0.45f};
  // The dim layer spans the whole screen, so it is kept out of pointer hits.
  dim.raycastTarget = false;
  Text& heading = Caption(scene, &title, "GameOverTitle", "Game Over", {0, 470}, {700, 130}, 100, colors::Gold, true);
  heading.shadowOffset = {5, -6};
  heading.shadowColor = {0.1f, 0.08f, 0.18f, 0.75f};

  GameObject& results = Node(scene, &screen, "StatsContainer", {0, 0}, {720, 1280});
  over.statsContainer = &results.AddComponent<CanvasGroup>();
  // Spans y 55 to 385, which leaves 20 units below the title's box, whose lower edge is at 405.
  GameObject& stats = CardPanel(scene, &results, "StatsPanel", {0, 220}, {620, 330});
  stats.GetComponent<Image>()->raycastTarget = false;
  MakeMedal(scene, stats, over);
  MakeResults(scene, stats, over);

  GameObject& card = NftCardRecipe(scene, &results, tuning::CardWidth);
  card.SetName("GameOverNftCard");
  card.transform.localPosition = {0, -6};
  over.nftCard = &card;
  Caption(scene, &results, "CostCaption", "Writing it on chain costs", {-80, -80}, {380, 40}, 24, colors::Cream);
  over.costText = &Caption(scene, &results, "CostText", GameOverScreen::CostOfFirstHighscore, {170, -80}, {160, 40}, 26,
                           colors::Gold, true);
  // The screen keeps this button itself, unlike restart and quit. The lookup that follows finds
  // the label by the name "SubmitHighscoreButtonText", so renaming the button means updating that
  // lookup too.
  over.submitHighscoreButton = &WithClick(
      FaceButton(scene, &results, "SubmitHighscoreButton", "SUBMIT HIGHSCORE", {0, -160}, {440, 90}, colors::Gold),
      click);
  // Dark on the gold face: cream on yellow cannot be read.
  over.submitHighscoreButton->Object().FindDescendant("SubmitHighscoreButtonText")->GetComponent<Text>()->color =
      colors::Ink;
  parts.restart =
      &WithClick(FaceButton(scene, &results, "RestartButton", "RESTART", {0, -290}, {400, 120}, colors::Go), click);
  parts.quit = &WithClick(FaceButton(scene, &results, "QuitButton", "QUIT", {0, -430}, {300, 96}), click);

  // Two AudioFX components share this object, so a lookup by type could not tell them apart; the
  // screen gets a pointer to each for its own movement.
  auto& whoosh = screen.AddComponent<AudioFX>();
  whoosh.clip = {"whoosh"};
  over.statsMoveAudio = &whoosh;
  auto& chime = screen.AddComponent<AudioFX>();
  chime.clip = {"score"};
  over.buttonsMoveAudio = &chime;
  return parts;
}

}  // namespace vantry::app
