#include "app/HighscoreScene.h"

#include "app/Settings.h"
#include "chain/PublicKey.h"
#include "core/Log.h"
#include "game/GameLinks.h"
#include "highscore/HighscoreService.h"
#include "services/ServiceFactory.h"

namespace vantry::app {

void BuildHighscoreService(engine::Scene& scene, engine::GameObject& services, const Settings& settings) {
  HighscoreService& highscores = scene.CreateObject("HighscoreService", &services).AddComponent<HighscoreService>();
  const std::string receiver = settings.Get("highscore-fee-receiver");
  if (!receiver.empty()) {
    if (auto key = chain::PublicKey::FromBase58(receiver)) {
      highscores.HighscoreSubmitFeePubkey = *key;
    } else {
      core::Log::Warning("highscore-fee-receiver is not a base58 public key: '" + receiver.substr(0, 64) +
                         "'; the default receiver is used");
    }
  }
  // Resolved on every call: the link outlives the scene, the service does not.
  GameLinks::Main().GetTotalScore = [] {
    auto service = ServiceFactory::Instance().Resolve<HighscoreService>(true);
    return service ? service->GetTotalScore() : 0u;
  };
}

}  // namespace vantry::app
