#pragma once
// PlayerFollow: the camera rig. After all frame updates it follows the character horizontally (height and
// depth stay), and on every score change it shows the one background that belongs to the new score.
//
// Background by score: up to 10 → 0, 11–25 → 1, 26–50 → 2, 51–100 → 3, 101 and up → 4. The scores 25, 50
// and 100 fall between two ranges; each shows the lower of its two neighbours, so every score shows
// exactly one background.

#include <vector>

#include "engine/Component.h"

namespace vantry {

struct ScoreChangedMessage;

class PlayerFollow : public engine::Component {
 public:
  float xOffset = 0;  // world units from the followed object
  engine::GameObject* objectToFollow = nullptr;
  std::vector<engine::GameObject*> Backgrounds;  // at least five, from low scores to high

  // The background index for `score`.
  static int BackgroundIndexFor(int score);

  // Without a followed object the per-frame step switches itself off; subscribes to score changes.
  void Start() override;
  void LateUpdate() override;
  void OnScoreChangedMessage(const ScoreChangedMessage& message);
};

}  // namespace vantry
