/*
 * Keeps the two content blocks in step with the current NFT selection; startup and both messages
 * run the same refresh, which reads the selection afresh instead of taking it from the message.
 */
#include "game/StartScreen.h"

#include "engine/GameObject.h"
#include "game/GameLinks.h"
#include "game/GameMode.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"

namespace vantry {

void StartScreen::Start() {
  UpdateContent();
  // Without a router the screen still shows the state found at startup, but no message refreshes
  // it later.
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>()) {
    router->AddHandler(Handler<NftSelectedMessage>::Bind(this, &StartScreen::OnNftSelectedMessage));
    router->AddHandler(Handler<NftLoadingFinishedMessage>::Bind(this, &StartScreen::OnNftLoadingFinishedMessage));
  }
}

void StartScreen::StartGame() {
  if (gameMode) gameMode->StartWaiting();
}

void StartScreen::UpdateContent() {
  bool selected = GameLinks::Main().Selected() != nullptr;
  if (NftSelectedRoot) NftSelectedRoot->SetActive(selected);
  if (NftUnselectedRoot) NftUnselectedRoot->SetActive(!selected);
}

void StartScreen::OnNftSelectedMessage(const NftSelectedMessage&) { UpdateContent(); }
void StartScreen::OnNftLoadingFinishedMessage(const NftLoadingFinishedMessage&) { UpdateContent(); }

}  // namespace vantry
