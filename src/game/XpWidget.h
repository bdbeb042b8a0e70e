#pragma once
// XpWidget: the experience total (the sum of all known highscores), the level it reaches and the progress
// towards the next one. Level i (counting from 0) spans 5 × 2^i points: level 1 shows 0–5, level 2 5–15,
// level 3 15–35, and so on. Whenever a highscore is loaded it counts up visibly to the current total, one
// value per 0.04 s of scaled game time (25 a second; the beat is kept on average across frames of any
// length, and never runs faster). Main thread only.

#include <cstdint>

#include "engine/Component.h"

namespace vantry::engine {
class Slider;
class Text;
}  // namespace vantry::engine

namespace vantry {

struct NewHighscoreLoadedMessage;
struct NftLoadingFinishedMessage;

class XpWidget : public engine::Component {
 public:
  static constexpr const char* XpPreferenceKey = "TestXp4";  // the game-over screen adds every run's score
  static constexpr float StepSeconds = 0.04f;

  engine::Slider* XPSlider = nullptr;
  engine::Text* XpText = nullptr;     // "<points into the level> / <width of the level>"
  engine::Text* LevelText = nullptr;  // the level number, from 1
  bool AnimateAtStart = true;         // true: count up from 0 at start; false: start at the total

  // The total at which the zero-based level `currentLevel` ends: (2^(level+1) − 1) × 5.
  static std::uint64_t GetNextLevelXp(int currentLevel);
  // The zero-based level of `xp`: floor(log2(xp / 5 + 1)).
  static int LevelOf(std::uint64_t xp);

  void Start() override;
  void AnimateXp();
  // Routine: counts from the value shown so far up to `newXp` (the first argument is not used).
  engine::Routine AnimateXpRoutine(std::uint32_t xp, std::uint32_t newXp);
  void SetData(std::uint32_t xp);
  void OnNewHighscoreLoadedMessage(const NewHighscoreLoadedMessage& message);
  void OnNftLoadingFinishedMessage(const NftLoadingFinishedMessage& message);

  std::uint32_t ShownXp() const { return _shownXp; }

 private:
  engine::RoutineId _animationRoutine = 0;
  std::uint32_t _shownXp = 0;
};

}  // namespace vantry
