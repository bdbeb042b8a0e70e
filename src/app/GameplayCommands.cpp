/*
 * Lets the automation driver read the running flight as JSON and steer it. AddGameplayCommands
 * copies the scene pointers and queues a hook in the scene handles; once a driver runs the hook,
 * it owns one handler per command. The state and sprite handlers only read, while autopilot flips
 * a switch and select replaces callbacks in GameLinks before raising a selection message. State
 * asks those same GameLinks for the selected mint, so a selection made here shows up in its next
 * answer.
 */
#include "app/GameplayCommands.h"

#include <nlohmann/json.hpp>
#include <string>

#include "app/AutomationDriver.h"
#include "app/GameScene.h"
#include "app/GameplayParts.h"
#include "chain/Sha256.h"
#include "core/Bytes.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/PreferenceStore.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "game/Artwork.h"
#include "game/Autopilot.h"
#include "game/EndlessPipeGenerator.h"
#include "game/GameLinks.h"
#include "game/GameMode.h"
#include "game/GameSaver.h"
#include "game/Pipe.h"
#include "game/PlayerController.h"
#include "game/PlayerDeathController.h"
#include "game/ScreenController.h"
#include "game/StartScreen.h"
#include "nft/VantryNft.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"

namespace vantry::app {

using namespace engine;
using json = nlohmann::ordered_json;
using World = GameplayParts::World;
using Screens = GameplayParts::Screens;

namespace {

// Gives the current screen's name, or an empty string when the controller has no current screen or
// that screen's object is inactive.
std::string ActiveScreenName(const Screens& s) {
  GameObject* current = s.controller->currentScreen;
  return current && current->ActiveSelf() ? current->Name() : "";
}

json State(const World& w, const Screens& s) {
  GameMode* mode = s.start->gameMode;
  json gaps = json::array();
  for (const PipeGroup& pair : w.generator->PipeList())
    gaps.push_back({{"x", pair.XPosition()},
                    {"bottom", pair.bottomPipe->TopPosition().y},
                    {"top", pair.topPipe->TopPosition().y}});
  Vec2 at = w.player->Object().WorldPosition();
  // The selection may be null, for which the answer carries a JSON null as selectedMint instead of
  // leaving the key out. In the same way the stored best falls back to 0 when the preference is
  // absent.
  auto nft = GameLinks::Main().Selected();
  return json{{"ok", true},
              {"score", mode->Score()},
              {"timeScale", Time::TimeScale()},
              {"player",
               {{"x", at.x},
                {"y", at.y},
                {"vx", w.player->Velocity().x},
                {"vy", w.player->Velocity().y},
                {"tilt", w.player->Tilt()}}},
              {"controllerEnabled", w.player->enabled},
              {"dead", w.death->PlayerIsDead()},
              {"pipes", w.generator->PipeList().size()},
              {"best", Application::Preferences().GetInt(GameSaver::HighestScoreKey, 0)},
              {"selectedMint", nft ? json(nft->MetaplexData.mint) : json(nullptr)},
              {"screen", ActiveScreenName(s)},
              {"flaps", w.autopilot->Flaps()},
              {"gaps", gaps}};
}

// A stand-in for a selection made on the NFT list (which another part of the game builds): an NFT with
// the given mint and a recoloured bird as its image, announced as the NFT service would announce it.
json Sprite(const World& w) {
  // A missing renderer and a renderer without a texture both end as null here and get the same
  // answer. The shared pointer is a copy, so the texture stays alive while its pixels are hashed.
  const std::shared_ptr<Texture> texture = w.player->spriteRenderer ? w.player->spriteRenderer->texture : nullptr;
  if (!texture) return json{{"ok", true}, {"width", nullptr}, {"fallback", false}};
  const auto& pixels = texture->Pixels();
  // The fallback flag compares pointers, not pixels: another texture with identical content would
  // give the same hash but report false.
  return json{{"ok", true},
              {"width", texture->Width()},
              {"height", texture->Height()},
              {"rgbaSha256", core::ToHex(chain::Sha256::Hash(core::ByteView(pixels.data(), pixels.size())))},
              {"fallback", texture == w.player->fallbackSprite}};
}

// Mint must be present and a string, or nothing is changed and an error is returned. A missing
// special counts as false; it picks the bird's gold body colour over the green one and decides
// what IsGlimmetNft answers.
json Select(const json& c, MessageRouter* router) {
  if (!c.contains("mint") || !c["mint"].is_string())
    return json{{"ok", false}, {"error", "select needs a text \"mint\""}};
  std::string mint = c["mint"];
  bool special = c.value("special", false);
  NftMetadata metadata;
  metadata.mint = mint;
  metadata.nftImage = NftImage{};
  metadata.nftImage->file = Artwork::Character(80, special ? Color{1.0f, 0.72f, 0.16f, 1} : Color{0.2f, 0.75f, 0.6f, 1},
                                               Color{1, 0.95f, 0.8f, 1});
  auto nft = std::make_shared<VantryNft>(std::move(metadata));
  GameLinks& links = GameLinks::Main();
  // The lambda owns a share of the NFT, which keeps it alive until the next selection replaces the
  // callback.
  links.SelectedNft = [nft] { return nft; };
  links.IsGlimmetNft = [mint, special](const VantryNft& n) { return special && n.MetaplexData.mint == mint; };
  // Raised after both links are replaced, so a receiver that asks GameLinks already finds the new
  // NFT. Without a router the links still change, but nothing is announced.
  if (router) router->RaiseMessage(NftSelectedMessage(nft));
  return json{{"ok", true}, {"mint", mint}, {"special", special}};
}

}  // namespace

void AddGameplayCommands(SceneHandles& handles, const GameplayParts& parts) {
  MessageRouter* router = handles.router;
  const World w = parts.world;
  const Screens s = parts.screens;
  // The hook runs after this function has returned, so it holds its own copies of the pointer
  // structs; a reference to the caller's parts would dangle by then.
  handles.automationHooks.push_back([w, s, router](AutomationDriver& driver) {
    driver.AddCommand("state", [w, s](const json&) { return State(w, s); });
    driver.AddCommand("autopilot", [w](const json& c) {
      if (!c.contains("on") || !c["on"].is_boolean())
        return json{{"ok", false}, {"error", "autopilot needs a boolean \"on\""}};
      w.autopilot->on = c["on"].get<bool>();
      return json{{"ok", true}, {"on", w.autopilot->on}};
    });
    driver.AddCommand("select", [router](const json& c) { return Select(c, router); });
    driver.AddCommand("sprite", [w](const json&) { return Sprite(w); });
  });
}

}  // namespace vantry::app
