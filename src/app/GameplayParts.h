#pragma once
// GameplayParts: the objects of the flying game that BuildGameplay wires together and its automation
// commands read — the world (rig, ground, course, character, autopilot) and the screens with their
// buttons. Pointers into the scene, valid for the scene's life. Main thread only.

#include <vector>

namespace vantry::engine {
class Button;
class GameObject;
}  // namespace vantry::engine

namespace vantry {
class AudioFX;
class Autopilot;
class EndlessPipeGenerator;
class FadeScreen;
class GameOverScreen;
class Ground;
class GroundParallax;
class InGameHudScreen;
class PauseScreen;
class PlayerController;
class PlayerDeathController;
class PlayerFollow;
class ScoreCollisor;
class ScreenController;
class StartScreen;
class WaitingScreen;
}  // namespace vantry

namespace vantry::app {

struct GameplayParts {
  // The world: camera rig, backgrounds and ambient particles, the two ground segments, the course, the
  // character and the autopilot.
  struct World {
    PlayerFollow* rig = nullptr;
    std::vector<engine::GameObject*> backgrounds;
    engine::GameObject* ambient = nullptr;
    Ground* groundLeft = nullptr;
    Ground* groundRight = nullptr;
    GroundParallax* parallax = nullptr;
    EndlessPipeGenerator* generator = nullptr;
    PlayerController* player = nullptr;
    PlayerDeathController* death = nullptr;
    ScoreCollisor* collisor = nullptr;
    Autopilot* autopilot = nullptr;
  };
  // The five screens, the fade overlay, the click sound and the buttons that Wire connects.
  struct Screens {
    ScreenController* controller = nullptr;
    StartScreen* start = nullptr;
    WaitingScreen* waiting = nullptr;
    InGameHudScreen* hud = nullptr;
    PauseScreen* pause = nullptr;
    GameOverScreen* gameOver = nullptr;
    FadeScreen* fade = nullptr;
    AudioFX* click = nullptr;
    engine::Button* play = nullptr;
    engine::Button* pauseButton = nullptr;
    engine::Button* resume = nullptr;
    engine::Button* restart = nullptr;
    engine::Button* quit = nullptr;
  };

  World world;
  Screens screens;
};

}  // namespace vantry::app
