#include "services/BlimpSystem.h"

#include "engine/GameObject.h"
#include "services/MessageRouter.h"
#include "services/ServiceFactory.h"
#include "services/TextBlimp.h"

namespace vantry {

void BlimpSystem::Start() {
  ServiceFactory::Instance().Resolve<MessageRouter>()->AddHandler(
      Handler<ShowBlimpMessage>::Bind(this, &BlimpSystem::OnShowBlimpMessage));
  _logReceiver = core::Log::AddReceiver([this](const std::string& condition, const std::string& stacktrace,
                                               core::LogLevel type) { OnLogMessage(condition, stacktrace, type); });
}

void BlimpSystem::OnDestroy() {
  if (_logReceiver) core::Log::RemoveReceiver(_logReceiver);
  _logReceiver = 0;
}

void BlimpSystem::OnShowBlimpMessage(const ShowBlimpMessage& message) { SpawnBlimp(message.BlimpText); }

void BlimpSystem::OnLogMessage(const std::string& condition, const std::string& /*stacktrace*/, core::LogLevel type) {
  if (type == core::LogLevel::Error || type == core::LogLevel::Exception) SpawnBlimp(condition);
}

void BlimpSystem::SpawnBlimp(const std::string& message) {
  if (!TextBlimpTemplate || !BlimpRoot) return;
  engine::GameObject& notice = GetScene().Instantiate(TextBlimpTemplate, BlimpRoot);
  if (auto* blimp = notice.GetComponentInChildren<TextBlimp>()) blimp->SetData(message);
  StartRoutine(DestroyDelayed(&notice));
  if (onSpawned) onSpawned(message);
}

engine::Routine BlimpSystem::DestroyDelayed(engine::GameObject* go) {
  co_await engine::WaitSeconds{LifetimeSeconds};
  go->GetScene().Destroy(*go);
}

}  // namespace vantry
