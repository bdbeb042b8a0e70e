#pragma once
// GameOverScreen: the panel shown when a run ends.
//
// @warning This is the minimal panel the game flow needs — the run's score, the local best, the medal,
// the white flash, a pop-in and the restart and quit buttons. The full screen (the NFT card, the on-chain
// highscore and its submission, the cost label, the new-best badge, the experience total and the two-stage
// animation) is built later in this same type; the scene object and its name "GameOverScreen" stay.

#include "engine/Component.h"

namespace vantry::engine {
class CanvasGroup;
class Text;
}  // namespace vantry::engine

namespace vantry {

class AudioFX;
class FadeScreen;
class GameMode;
class GameSaver;
class MedalHud;

class GameOverScreen : public engine::Component {
 public:
  GameMode* gameMode = nullptr;
  GameSaver* gameSaver = nullptr;  // the local best (the full screen will add the on-chain one)
  MedalHud* medalHud = nullptr;
  engine::Text* scoreText = nullptr;
  engine::Text* highScoreText = nullptr;
  FadeScreen* fadeScreen = nullptr;  // may be null: no flash
  engine::CanvasGroup* gameOverContainer = nullptr;
  float gameOverAnimationTime = 0.6f;  // seconds
  AudioFX* statsMoveAudio = nullptr;

  // Every game over: fill in the result, flash, pop the panel in.
  void OnEnable() override;
  void UpdateHud();
  // The restart button: the game mode's object runs the restart.
  void Restart();
  void Quit();

 private:
  engine::Routine ShowUIRoutine();
};

}  // namespace vantry
