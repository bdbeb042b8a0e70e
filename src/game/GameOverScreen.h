#pragma once
// GameOverScreen: the panel shown when a run ends. Each time it is shown it fills in the run's result —
// the score; the best on this device ("HighestScore" as it stood before the run, or the score when that
// is higher) with a badge when the run beat it; the selected NFT's on-chain best with its own badge when
// the run beat that; medal, the NFT's card, the price label of a highscore submission — adds the score
// to the experience total, flashes white and brings its two panels in one after the other. Its submit
// button writes the score to the NFT's highscore account and reads it back; when that fails the button
// is on again, so the run can still be sent. Restart and quit end the game-over phase.
//
// From its first appearance on it also restarts the game whenever an NFT is selected (the router delivers
// to hidden screens too). Main thread only.
//
// @warning The submission resumes into this screen after the network answers; the scene keeps the screen
// for the life of the process.

#include <cstdint>

#include "core/Task.h"
#include "engine/Component.h"

namespace vantry::engine {
class Button;
class CanvasGroup;
class Text;
}  // namespace vantry::engine

namespace vantry {

class AudioFX;
class FadeScreen;
class GameMode;
class GameSaver;
class MedalHud;
struct NewHighscoreLoadedMessage;
struct NftSelectedMessage;

class GameOverScreen : public engine::Component {
 public:
  // Price labels of a submission: writing over an existing highscore, and a first one (which also pays
  // for creating the account). Fixed texts; the amount paid is what the transaction costs.
  static constexpr const char* CostWithHighscore = "0.001 sol";
  static constexpr const char* CostOfFirstHighscore = "0.00191 sol";

  // Editor-set references.
  GameMode* gameMode = nullptr;    // the score; runs the restart
  GameSaver* gameSaver = nullptr;  // the best on this device; may be null (then the run's score is the best)
  MedalHud* medalHud = nullptr;
  engine::Text* scoreText = nullptr;
  engine::Text* highScoreText = nullptr;  // the best on this device
  engine::Text* chainBestText = nullptr;  // the selected NFT's on-chain best ("-" until its account is read)
  engine::Text* costText = nullptr;
  engine::GameObject* newHud = nullptr;       // the run beat the best on this device
  engine::GameObject* newChainHud = nullptr;  // the run beat the NFT's on-chain best
  FadeScreen* fadeScreen = nullptr;           // may be null: no flash
  engine::Button* submitHighscoreButton = nullptr;
  engine::GameObject* nftCard = nullptr;             // the selected NFT's card (filled through GameLinks)
  engine::CanvasGroup* gameOverContainer = nullptr;  // first panel: the title
  engine::CanvasGroup* statsContainer = nullptr;     // second panel: the results and buttons
  float gameOverAnimationTime = 1;                   // seconds of scaled game time, fade-in of the first panel
  float statsAnimationTime = 1;                      // seconds, fade-in of the second panel
  // Set for the next appearance when the run it shows was counted already (the game came back to it after
  // starting again, GameMode::ReturnToGameOver): its experience is not added twice.
  bool runCounted = false;
  float buttonsAnimationDelay = 1;           // seconds between the second panel's start and the buttons sound
  static constexpr float PopSeconds = 0.5f;  // growth of a panel from nothing to full size
  AudioFX* statsMoveAudio = nullptr;
  AudioFX* buttonsMoveAudio = nullptr;

  // Hides the screen and connects the submit button.
  void Awake() override;
  // Subscribes to NftSelectedMessage and NewHighscoreLoadedMessage (first appearance).
  void Start() override;
  // Every game over: fill in, flash, stage.
  void OnEnable() override;

  void UpdateHud();
  engine::Routine ShowUIRoutine();
  engine::Routine AnimateCanvasGroup(engine::CanvasGroup* group, float time);
  // Starts the submission and returns at once; the button stays off until the screen is shown again,
  // unless the submission fails.
  void OnSubmitHighscoreButtonClicked();
  void OnHighscoreLoadedMessage(const NewHighscoreLoadedMessage& message);
  void OnNftSelectedMessage(const NftSelectedMessage& message);
  // The restart button: the game mode's object runs the restart.
  void Restart();
  void Quit();

 private:
  core::Task<void> SubmitHighscore();
  int _appearance = 0;  // counts the screen's appearances, so a late answer leaves a later run alone
  void ShowSelectedNft();
};

}  // namespace vantry
