#pragma once
// BlimpSystem: shows a short notice (a "blimp") for every ShowBlimpMessage and for every error or
// exception line logged on the main thread. Each notice is made from a template under BlimpRoot and lives
// 2.5 seconds of scaled game time (so it stays while the game is paused) from the moment it is shown;
// then it is destroyed.
//
// The notice area: at most MaxVisible notices are on screen at once, stacked by BlimpRoot's layout with
// the newest on top, and no more than fit in BlimpRoot's height (one always shows); further ones wait in
// order, hidden, and each is shown when a place frees up. At most
// MaxWaiting wait: in a flood the oldest waiting one is dropped (to the log), so the screen shows the
// first and the latest news and is clear again within two lifetimes. While some wait, QueuedText
// (optional) says how many. A text of several lines (a node's error with its
// logs) is shown as its first line; the whole text goes to the log. Does not register in the service
// registry.

#include <deque>
#include <functional>
#include <string>

#include "core/Log.h"
#include "engine/Component.h"
#include "engine/Scene.h"

namespace vantry {

namespace engine {
class Text;
}

class BlimpSystem : public engine::Component {
 public:
  // The text of an on-screen notice.
  struct ShowBlimpMessage {
    explicit ShowBlimpMessage(std::string blimpText) : BlimpText(std::move(blimpText)) {}
    std::string BlimpText;
  };

  static constexpr float LifetimeSeconds = 2.5f;

  // The template of one notice: an object carrying a TextBlimp. Set by the scene.
  engine::Template TextBlimpTemplate;
  // Where notices are created; its layout arranges them. Set by the scene.
  engine::GameObject* BlimpRoot = nullptr;
  // How many notices are on screen at most.
  int MaxVisible = 3;
  int MaxWaiting = 3;
  // Shows "+N more" while notices wait; its object is hidden when none do. Optional, set by the scene.
  engine::Text* QueuedText = nullptr;
  // When set and true, a notice's lifetime also runs while the game is paused (time scale 0): the player
  // is looking at a page where the paused game is not shown. Optional, set by the scene.
  std::function<bool()> ClockRunsWhilePaused;
  // Told of every notice shown, with its whole text (automation keeps a history with it). Optional.
  std::function<void(const std::string&)> onSpawned;

  // Subscribes to ShowBlimpMessage and receives the log.
  void Start() override;
  // Stops receiving the log (a freed receiver would otherwise be called).
  void OnDestroy() override;

  void OnShowBlimpMessage(const ShowBlimpMessage& message);
  void OnLogMessage(const std::string& condition, const std::string& stacktrace, core::LogLevel type);
  void SpawnBlimp(const std::string& message);
  // After BlimpRoot shrank: hides the oldest notices on screen until the rest fit (one always stays). They
  // were seen already; each still ends at its own time. The one left, when still too tall, is set in a
  // smaller type to fit; after BlimpRoot grew, a notice set small grows back.
  void Trim();
  // Notices waiting for a place on screen.
  std::size_t QueuedCount() const { return _queued.size(); }

 private:
  void Spawn(const std::string& message, bool fromLog);
  void Show(engine::GameObject* notice);
  // Whether `notice` has room below the notices on screen (it always has when none is).
  bool Fits(const engine::GameObject& notice) const;
  void UpdateQueuedText();
  engine::Routine DestroyDelayed(engine::GameObject* go);
  core::Log::ReceiverId _logReceiver = 0;
  int _visible = 0;
  std::deque<engine::GameObject*> _queued;
};

using ShowBlimpMessage = BlimpSystem::ShowBlimpMessage;

}  // namespace vantry
