#pragma once
// GameMode: the conductor of the flying game. It owns the run's score, switches the character between
// the waiting, running and game-over movement sets, starts and stops the course, asks the screen
// controller for each phase's screen and runs the restart behind a full-screen fade.
//
// The phases are not stored: they are the screen on show, the controller's enabled flag and the
// movement set in force (Start, Waiting, Running, Paused, Dead falling, Game over, Restarting).
// Everything runs on the main thread; routines wait in scaled game time, so a pause holds them too.

#include <cstdint>
#include <memory>

#include "engine/Component.h"
#include "engine/Geometry.h"
#include "game/PlayerParameters.h"

namespace vantry {

class AudioHandler;
class EndlessPipeGenerator;
class FadeScreen;
class GameSaver;
class GroundParallax;
class PlayerController;
class PlayerDeathController;
class ScreenController;
struct NftSelectedMessage;
struct WalletLoggedOutMessage;

class GameMode : public engine::Component {
 public:
  PlayerController* playerController = nullptr;
  PlayerDeathController* playerDeathController = nullptr;
  EndlessPipeGenerator* pipeGenerator = nullptr;
  ScreenController* screenController = nullptr;
  GameSaver* gameSaver = nullptr;
  AudioHandler* audioHandler = nullptr;
  GroundParallax* groundParallax = nullptr;
  engine::GameObject* particleEffect = nullptr;  // ambient effect, off while the restart fade covers
  FadeScreen* fadeScreen = nullptr;
  float fadeTime = 0.05f;  // seconds, every fade the game mode starts
  engine::Color fadeColor{0, 0, 0, 1};
  PlayerParameters gameWaitingParameters;
  PlayerParameters gameRunningParameters;
  PlayerParameters gameOverParameters;

  // Points of the current run; changed only here.
  std::int32_t Score() const { return _score; }

  // Waiting parameters, controller off, audio handler in its slot, fade out of black, start screen; a run
  // pauses itself when the game loses the player's attention (Application focus).
  // The screen controller must have been created (and hidden its screens) before the game mode.
  void Awake() override;
  // Subscribes to NftSelectedMessage and dresses the character in the selected NFT, if any.
  void Start() override;

  void StartWaiting();
  void StartWithDelay(float delay);
  // Routine (run it on this object): waits `delay` seconds, then StartGame.
  engine::Routine StartGameRoutine(float delay);
  void StartGame();
  void IncrementScore();
  void GameOver();
  // Comes back to the game-over screen of a run that ended before the game had to start again (a page that
  // left for the wallet app while the run's score was being sent): `score` as it was, the character in the
  // game-over set. The run's best on this device was stored when it ended, so nothing is stored again.
  void ReturnToGameOver(std::int32_t score);
  void HandleNewScore();
  void RestartGame();
  // Routine (run it on this object): fade in, reset everything behind the cover, start screen, fade out.
  engine::Routine RestartGameRoutine();
  void PauseGame();
  void ResumeGame();
  // A run in progress and not paused: the character flies under the running set.
  bool Running() const;
  // Pauses a run in progress and shows the pause screen; otherwise does nothing. For a lost focus (the
  // window hidden, the page hidden in the browser) and for the player leaving the game's page.
  void PauseIfRunning();
  void OnDestroy() override;
  void QuitGame();
  void OnNftSelectedMessage(const NftSelectedMessage& message);
  // The wallet that flew the run logged out (or its session ended): whatever run is underway, paused or
  // over, is dropped at once, so the next wallet never carries on with it or submits its score.
  void OnWalletLoggedOutMessage(const WalletLoggedOutMessage& message);
  // Drops the run in any phase without the restart's fade: the game's page is not on show when this is
  // called. Stops the pending start and fades, clears the pause, and comes back to the start screen.
  void AbandonRun();

 private:
  // Puts the character, its death, the pipes and the ground back, the score to 0, and shows the start
  // screen: what a restart (behind its fade) and an abandoned run have in common.
  void ResetRun();
  void AnnounceScore();
  std::int32_t _score = 0;
  int _focusListener = 0;
};

}  // namespace vantry
