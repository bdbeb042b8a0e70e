/*
 * Adds the highscore service object and settles its two optional keys in order: the component's
 * own defaults, cleared when the node choice has no development defaults, then overridden by
 * settings that parse as base58.
 */
#include "app/HighscoreScene.h"

#include <utility>

#include "app/NodeChoice.h"
#include "app/Settings.h"
#include "chain/PublicKey.h"
#include "core/Log.h"
#include "highscore/HighscoreService.h"

namespace vantry::app {

void BuildHighscoreService(engine::Scene& scene, engine::GameObject& services, const Settings& settings) {
  HighscoreService& highscores = scene.CreateObject("HighscoreService", &services).AddComponent<HighscoreService>();
  // The default program and receiver are the dev node's: on a public cluster there are none until set.
  if (!NodeChoice::From(settings).DevelopmentDefaults()) {
    highscores.ProgramPublicKey.reset();
    highscores.HighscoreSubmitFeePubkey.reset();
  }
  // Each key is paired with the address of its field, so one body fills both. A value that does
  // not parse leaves the field as the step above left it: empty on a public cluster, the default
  // otherwise.
  for (auto [key, field] : {std::pair{"highscore-program", &highscores.ProgramPublicKey},
                            std::pair{"highscore-fee-receiver", &highscores.HighscoreSubmitFeePubkey}}) {
    const std::string value = settings.Get(key);
    if (value.empty()) continue;
    if (auto parsed = chain::PublicKey::FromBase58(value))
      *field = *parsed;
    else
      core::Log::Warning(std::string(key) + " is not a base58 public key: '" + value.substr(0, 64) +
                         "'; the cluster's default is used");
  }
}

}  // namespace vantry::app
