#pragma once
// BlimpSystem: shows a short notice (a "blimp") for every ShowBlimpMessage and for every error or
// exception line logged on the main thread. Each notice is made from a template under BlimpRoot, lives
// 2.5 seconds of scaled game time (so it stays while the game is paused) and is then destroyed. There is
// no queue, limit or de-duplication. Does not register in the service registry.

#include <functional>
#include <string>

#include "core/Log.h"
#include "engine/Component.h"
#include "engine/Scene.h"

namespace vantry {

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
  // Told of every notice shown, with its text (automation keeps a history with it). Optional.
  std::function<void(const std::string&)> onSpawned;

  // Subscribes to ShowBlimpMessage and receives the log.
  void Start() override;
  // Stops receiving the log (a freed receiver would otherwise be called).
  void OnDestroy() override;

  void OnShowBlimpMessage(const ShowBlimpMessage& message);
  void OnLogMessage(const std::string& condition, const std::string& stacktrace, core::LogLevel type);
  void SpawnBlimp(const std::string& message);

 private:
  engine::Routine DestroyDelayed(engine::GameObject* go);
  core::Log::ReceiverId _logReceiver = 0;
};

using ShowBlimpMessage = BlimpSystem::ShowBlimpMessage;

}  // namespace vantry
