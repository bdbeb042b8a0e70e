#pragma once
// WaitingScreen: the "get ready" screen. Each time it becomes active it has the game mode's object run
// the start routine with its wait, so the run starts even after this screen has been hidden.

#include "engine/Component.h"

namespace vantry {

class GameMode;

class WaitingScreen : public engine::Component {
 public:
  GameMode* gameMode = nullptr;
  float timeToWait = 1;  // seconds of scaled game time

  void OnEnable() override;
};

}  // namespace vantry
