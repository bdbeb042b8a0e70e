/*
 * Looks up the medal for a score and switches the image's object on or off to match.
 */
#include "game/MedalHud.h"

#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "game/MedalParamatersHandler.h"

namespace vantry {

void MedalHud::HandleScore(std::int32_t score) {
  const Medal* medal = medalHandler ? medalHandler->GetMedalWithScore(score) : nullptr;
  if (!renderer) return;
  // Without a medal the old texture stays, unseen, since the object is hidden next.
  if (medal) renderer->texture = medal->Renderer;
  renderer->Object().SetActive(medal != nullptr);
}

}  // namespace vantry
