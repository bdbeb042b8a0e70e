#pragma once
// ScoreCollisor: on the character; turns a crossed score area into a point and the score sound.

#include "engine/AudioSource.h"
#include "engine/Component.h"

namespace vantry {

class GameMode;

class ScoreCollisor : public engine::Component {
 public:
  GameMode* gameMode = nullptr;
  engine::AudioClip audioOnIncrement;

  void IncrementScore();
};

}  // namespace vantry
