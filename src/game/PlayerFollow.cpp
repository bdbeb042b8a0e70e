/*
 * Does two independent jobs: it copies the followed object's x, plus an offset, late in the frame,
 * and it switches backgrounds when a score message arrives.
 */
#include "game/PlayerFollow.h"

#include "engine/GameObject.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"

namespace vantry {

int PlayerFollow::BackgroundIndexFor(int score) {
  if (score <= 10) return 0;
  if (score <= 25) return 1;
  if (score <= 50) return 2;
  if (score <= 100) return 3;
  return 4;
}

void PlayerFollow::Start() {
  // The subscription below is still made, so backgrounds change even without a followed object.
  if (!objectToFollow) enabled = false;
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>())
    router->AddHandler(Handler<ScoreChangedMessage>::Bind(this, &PlayerFollow::OnScoreChangedMessage));
}

void PlayerFollow::LateUpdate() {
  if (!objectToFollow) return;
  engine::Vec2 own = Object().WorldPosition();
  Object().SetWorldPosition({objectToFollow->WorldPosition().x + xOffset, own.y});
}

void PlayerFollow::OnScoreChangedMessage(const ScoreChangedMessage& message) {
  // Hides the first five entries before showing one, so the previous background cannot stay up;
  // later entries are untouched.
  for (std::size_t i = 0; i < Backgrounds.size() && i < 5; ++i)
    if (Backgrounds[i]) Backgrounds[i]->SetActive(false);
  auto chosen = static_cast<std::size_t>(BackgroundIndexFor(message.NewScore));
  // A score of 60 picks index 3; with only three entries, nothing is shown.
  if (chosen < Backgrounds.size() && Backgrounds[chosen]) Backgrounds[chosen]->SetActive(true);
}

}  // namespace vantry
