#include "app/HighscoreScene.h"

#include "app/NodeChoice.h"
#include "app/Settings.h"
#include "chain/PublicKey.h"
#include "core/Log.h"
#include "highscore/HighscoreService.h"

namespace vantry::app {

void BuildHighscoreService(engine::Scene& scene, engine::GameObject& services, const Settings& settings) {
  HighscoreService& highscores = scene.CreateObject("HighscoreService", &services).AddComponent<HighscoreService>();
  // The default receiver is the dev node's demo owner: on a public cluster there is none until one is set.
  if (!NodeChoice::From(settings).DevelopmentDefaults()) highscores.HighscoreSubmitFeePubkey.reset();
  const std::string receiver = settings.Get("highscore-fee-receiver");
  if (!receiver.empty()) {
    if (auto key = chain::PublicKey::FromBase58(receiver)) {
      highscores.HighscoreSubmitFeePubkey = *key;
    } else {
      core::Log::Warning("highscore-fee-receiver is not a base58 public key: '" + receiver.substr(0, 64) +
                         "'; the default receiver is used");
    }
  }
}

}  // namespace vantry::app
