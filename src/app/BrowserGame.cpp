// The game in a web page: the browser build's entry. The page's shell (web/shell.html) passes the
// settings as arguments; this file mounts the persistent folder, builds the same scene as the desktop,
// and hands the frame step to the browser (emscripten_set_main_loop: nothing here blocks or sleeps).
// The page reaches the automation protocol through window.vantry.automation(line).

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include "app/AutomationDriver.h"
#include "app/BrowserWalletBridge.h"
#include "app/GameScene.h"
#include "app/PageDeepLink.h"
#include "app/Recipes.h"
#include "app/Settings.h"
#include "app/ShellTuning.h"
#include "chain/BridgeWallet.h"
#include "core/Coroutine.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "engine/Application.h"
#include "engine/BrowserFileStorage.h"
#include "engine/BrowserStorage.h"
#include "engine/BrowserUrlOpener.h"
#include "engine/Engine.h"
#include "engine/ImageCodec.h"
#include "engine/PreferenceStore.h"
#include "engine/Scene.h"
#include "engine/SdlPlatform.h"
#include "engine/Texture.h"
#include "engine/Widgets.h"
#include "game/Artwork.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/ServiceFactory.h"
#include "shell/NftListScreen.h"
#include "shell/PagedView.h"
#include "shell/TabBarComponent.h"
#include "wallet/WalletHolderService.h"

extern "C" void vantry_keep_sdl_helpers();  // web/library.js

namespace vantry::app {

namespace {

struct Game {
  Settings settings;
  engine::SdlPlatform* platform = nullptr;
  std::unique_ptr<engine::Engine> engine;
  SceneHandles handles;
  std::unique_ptr<AutomationDriver> driver;
  double lastFrameMs = 0;
  int walletButtons = 0;                                          // the page's wallets that have a button so far
  std::vector<std::shared_ptr<chain::BridgeWallet>> pageWallets;  // theirs, in the page's order
  std::shared_ptr<chain::PhantomWallet> deepLinkWallet;           // the deep-link road's, once it is offered
  std::vector<engine::GameObject*> buttonObjects;  // the page wallets' buttons (the scene's, for the page's life)
  std::vector<int> iconsChanged;                   // page wallets whose icon changed since the last frame
  const chain::WalletBase* lastWallet = nullptr;   // the current wallet the last frame
  bool reconnectTried = false;
  bool offlineSaid = false;  // the player has been told that the network is gone, and not yet that it is back
};

// The preference naming the page wallet the player last logged in with, for a silent reconnect.
constexpr const char* RememberedWalletKey = "PageWallet";

Game& TheGame() {
  static Game game;
  return game;
}

// clang-format off
EM_JS(void, vantry_answer, (int request, const char* answer), {
  if (Module.vantryAnswer) Module.vantryAnswer(request, UTF8ToString(answer));
});
// clang-format on
// clang-format off
EM_JS(void, vantry_started, (), {
  if (Module.vantryStarted) Module.vantryStarted();
});
// clang-format on

void SaveNow() {
  if (auto saved = engine::Application::Preferences().Save(); !saved)
    core::Log::Warning("Preferences could not be saved: " + saved.Error());
}

// Seconds a page wallet has to answer a prompt: the setting wallet-reply-seconds (1..600), else 120.
double WalletReplySeconds(const Settings& settings) {
  const std::string text = settings.Get("wallet-reply-seconds");
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !(seconds >= 1 && seconds <= 600)) return 120;
  return seconds;
}

// How light a picture is where it is opaque: 0 (black) .. 1 (white), weighted by alpha; 1 when it is clear.
float Lightness(const engine::Texture& texture) {
  double sum = 0, weight = 0;
  const auto& px = texture.Pixels();
  for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
    const double a = px[i + 3] / 255.0;
    sum += a * (0.2126 * px[i] + 0.7152 * px[i + 1] + 0.0722 * px[i + 2]) / 255.0;
    weight += a;
  }
  return weight > 0 ? static_cast<float>(sum / weight) : 1.0f;
}

// The wallet's own icon on its button, where the page has one it could read (an image data URL), on a plate
// that sets it off from the violet face whatever its colours: cream edged in ink under a dark or coloured
// icon, ink edged in cream under a light one. Called again when the wallet's icon changes: the pictures
// already there are redrawn.
void ShowIcon(engine::Scene& scene, engine::GameObject& button, int index) {
  const core::Bytes bytes = BrowserWalletBridge::IconAt(index);
  if (bytes.empty()) return;
  auto texture = engine::ImageCodec::Decode(bytes, 96);
  if (!texture) {
    core::Log::Warning("A wallet's icon cannot be read: " + texture.Error());
    return;
  }
  const bool light = Lightness(*texture.Value()) > 0.7f;
  auto plate = Artwork::Panel(88, 88, 18, light ? colors::Ink : colors::Cream, light ? colors::Cream : colors::Ink);
  const std::string name = button.Name() + "Icon";
  if (auto* old = button.FindDescendant(name + "Plate"); old && old->GetComponent<engine::Image>())
    old->GetComponent<engine::Image>()->texture = std::move(plate);
  else
    Picture(scene, &button, name + "Plate", std::move(plate), {-190, 0}, {88, 88});
  // The caption moves right of the plate, into the rest of the face.
  if (auto* caption = button.FindDescendant(button.Name() + "Text")) {
    caption->transform.localPosition.x = 50;
    caption->transform.size.x = button.transform.size.x - 16 - 100;
  }
  engine::GameObject* icon = button.FindDescendant(name);
  if (!icon) icon = &Node(scene, &button, name, {-190, 0}, {72, 72});
  auto* image = icon->GetComponent<engine::Image>();
  if (!image) image = &icon->AddComponent<engine::Image>();
  image->texture = std::move(texture).Value();
  image->preserveAspect = true;
  image->raycastTarget = false;
}

// After a reload: the wallet the player last chose logs in again where it needs no prompt; else the list.
core::Task<void> Reconnect(std::shared_ptr<chain::BridgeWallet> wallet, NftListScreen* screen) {
  auto account = co_await wallet->Reconnect();
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>(true);
  if (!account || !account.Value() || !holder || holder->BaseWallet) {
    core::Log::Info(wallet->KindName() + " did not reconnect silently; the wallet list is shown");
    co_return;
  }
  screen->LoginWith(wallet);  // connected already: no prompt
}

// Keeps the page wallet the player logged in with as the remembered choice; another wallet's login, a log
// out or the wallet ending the session forgets it.
void RememberChoice() {
  Game& g = TheGame();
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>(true);
  const chain::WalletBase* current = holder ? holder->BaseWallet : nullptr;
  if (current == g.lastWallet) return;
  g.lastWallet = current;
  auto& prefs = engine::Application::Preferences();
  if (!current) {  // the session ended (logged out, or by the wallet): the next start shows the list
    prefs.DeleteKey(RememberedWalletKey);
    return;
  }
  for (const auto& wallet : g.pageWallets)
    if (wallet.get() == current) {
      prefs.SetString(RememberedWalletKey, wallet->KindName());
      return;
    }
  prefs.DeleteKey(RememberedWalletKey);
}

// Every wallet the page has found gets one button on the login screen, named WalletButton:<its name>, the
// first where the desktop's deep-link button would be, the next ones below it, with the in-app wallet and
// its footnote moved down under the last (stacking upwards ran over the title from the third wallet on).
// Wallets that register after the start appear on the next frame.
void AddWalletButtons() {
  Game& g = TheGame();
  const int count = BrowserWalletBridge::Count();
  if (count <= g.walletButtons) return;
  engine::Scene& scene = g.engine->GetScene();
  engine::GameObject* root = nullptr;
  for (auto* object : scene.FindAll("NotConnectedRoot", false)) root = object;
  auto* screenObject = scene.Find("NftListPage");
  auto* screen = screenObject ? screenObject->GetComponent<NftListScreen>() : nullptr;
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>(true);
  if (!root || !screen || !holder || !holder->InGameWallet) return;
  for (; g.walletButtons < count; ++g.walletButtons) {
    const std::string name = BrowserWalletBridge::NameAt(g.walletButtons);
    const float y = 140.0f - 130.0f * static_cast<float>(g.walletButtons);
    if (PageDeepLink::IsRoad(g.walletButtons)) {
      // The game speaks this one itself; this start may bring the answer of the page's last load.
      auto wallet = PageDeepLink::MakeWallet(holder->InGameWallet->SharedRpcClient(),
                                             holder->InGameWallet->GetCluster(), WalletReplySeconds(g.settings), scene);
      wallet->SetPriorityFees(holder->InGameWallet->PriorityFees());
      engine::Button& button = FaceButton(scene, root, "WalletButton:" + name, name, {0, y}, {480, 110});
      button.AddListener([screen, wallet] { screen->LoginWith(wallet); });
      g.deepLinkWallet = wallet;
      core::Log::Info("Wallet offered in the page: " + name);
      if (!holder->BaseWallet) PageDeepLink::GoOn(wallet, screen, scene);
      continue;
    }
    auto wallet = std::make_shared<chain::BridgeWallet>(holder->InGameWallet->SharedRpcClient(),
                                                        holder->InGameWallet->GetCluster(),
                                                        std::make_unique<BrowserWalletBridge>(g.walletButtons, name));
    wallet->SetPriorityFees(holder->InGameWallet->PriorityFees());
    wallet->ReplySeconds = WalletReplySeconds(g.settings);
    engine::Button& button = FaceButton(scene, root, "WalletButton:" + name, name, {0, y}, {480, 110});
    ShowIcon(scene, button.Object(), g.walletButtons);
    g.buttonObjects.push_back(&button.Object());
    button.AddListener([screen, wallet] { screen->LoginWith(wallet); });
    g.pageWallets.push_back(wallet);
    // The wallet ending the session takes the player back to the login on the wallet page.
    const chain::BridgeWallet* self = wallet.get();
    wallet->OnEnded = [&scene, screen, self, name](const std::string& reason) {
      if (!screen->WalletEnded(self, name + " ended the session: " + reason)) return;
      for (auto* bar : scene.FindAll("TabBarRoot", false))
        if (auto* tabs = bar->GetComponent<TabBarComponent>(); tabs && tabs->PagedView)
          tabs->PagedView->ChangePage(shell::tuning::WalletPage);
    };
    core::Log::Info("Wallet found in the page: " + name);
    if (!g.reconnectTried && !holder->BaseWallet &&
        engine::Application::Preferences().GetString(RememberedWalletKey) == name) {
      g.reconnectTried = true;
      core::StartDetached(Reconnect(wallet, screen));
    }
  }
  // Canvas units, y up: the in-app button 160 below the last wallet's centre, as it sits under the first.
  const float below = 140.0f - 130.0f * static_cast<float>(count - 1) - 160.0f;
  if (auto* inApp = root->FindDescendant("DevnetInGameWalletButton")) inApp->transform.localPosition.y = below;
  if (auto* footnote = root->FindDescendant("LoginFootnote")) footnote->transform.localPosition.y = below - 120.0f;
}

void Frame() {
  Game& g = TheGame();
  double now = emscripten_get_now();
  float dt = g.lastFrameMs > 0 ? static_cast<float>((now - g.lastFrameMs) / 1000.0) : engine::Engine::FixedStep;
  g.lastFrameMs = now;
  AddWalletButtons();
  for (int index : std::exchange(g.iconsChanged, {}))
    if (index < static_cast<int>(g.buttonObjects.size()))
      ShowIcon(g.engine->GetScene(), *g.buttonObjects[static_cast<std::size_t>(index)], index);
  g.engine->Step(dt);
  // One picture made for a later screen drawn ahead of its first show (the page has no other thread).
  engine::Texture::DrawNextDeferred();
  RememberChoice();
  if (g.driver) g.driver->OnFrame();
  // The page can be closed at any moment: a changed preference is written (and synced) the frame it changed.
  SaveNow();
}

void HideWhatCannotWorkHere(engine::Scene& scene) {
  // The desktop's deep-link wallet answers to the game's URL scheme; the page offers its own (PageDeepLink),
  // whose answers come back as loads of the page.
  for (auto* button : scene.FindAll("PhantomLoginButton", false)) button->SetActive(false);
}

void Start() {
  Game& g = TheGame();
  const Settings& settings = g.settings;
  core::Log::SetFile(settings.dataDir / "vantry.log");

  std::string font = settings.Get("font");
  std::string audio = settings.Get("assets") + "/audio";
  // The audio device opens on the player's first touch (vantry_audio_gesture), not before the first frame.
  auto opened = engine::SdlPlatform::Open("Vantry", settings.width, settings.height, font, audio,
                                          engine::MixerAudio::Opening::Later);
  if (!opened) {
    core::Log::Error("The game cannot start: " + opened.Error());
    return;
  }
  g.platform = opened.Value().get();
  // The data folder holds the preferences too (the page passes --data-dir, so prefs.json is inside it).
  g.platform->UseUrlOpener(std::make_unique<engine::BrowserUrlOpener>());
  g.platform->UseStorage(std::make_unique<engine::BrowserFileStorage>(settings.dataDir), nullptr,
                         settings.prefsFile.filename().string());
  SDL_SetWindowSize(g.platform->Window(), settings.width, settings.height);
  g.engine = std::make_unique<engine::Engine>(std::move(opened).Value());
  g.handles = BuildGameScene(g.engine->GetScene(), settings);
  HideWhatCannotWorkHere(g.engine->GetScene());
  core::Log::Info("Game started in the page; data folder " + settings.dataDir.string());
  g.engine->Step(engine::Engine::FixedStep);
  engine::SdlPlatform* platform = g.platform;
  AutomationDriver::InputQueue input{[platform] { platform->QueueTap(); },
                                     [platform](const engine::PointerEvent& e) { platform->QueuePointer(e); },
                                     [platform](const std::string& text) { platform->QueueText(text); }};
  g.driver = std::make_unique<AutomationDriver>(*g.engine, *g.platform, g.handles, std::move(input));
  for (auto& hook : g.handles.automationHooks) hook(*g.driver);
  if (!engine::BrowserStorage::Persistent() && g.handles.router)
    g.handles.router->RaiseMessage(
        ShowBlimpMessage("This browser keeps no storage for the page: nothing will be kept after it closes"));
  emscripten_set_main_loop(Frame, 0, false);
  vantry_started();
}

}  // namespace

}  // namespace vantry::app

extern "C" {

// One automation command line; the answer goes to Module.vantryAnswer(request, line).
EMSCRIPTEN_KEEPALIVE void vantry_automation(int request, const char* line) {
  auto& g = vantry::app::TheGame();
  if (!g.driver) {
    vantry::app::vantry_answer(request, R"({"ok":false,"error":"the game has not started yet"})");
    return;
  }
  g.driver->HandleWhenReady(line,
                            [request](std::string answer) { vantry::app::vantry_answer(request, answer.c_str()); });
}

// The browser's network went away (online 0) or came back (1); the page says so at start when it starts
// offline (a start served by the service worker). The game itself runs offline; logging in does not.
EMSCRIPTEN_KEEPALIVE void vantry_network(int online) {
  auto& g = vantry::app::TheGame();
  if (!g.handles.router || g.offlineSaid == !online) return;
  g.offlineSaid = !online;
  g.handles.router->RaiseMessage(vantry::ShowBlimpMessage(
      online ? "Back online" : "You are offline: logging in and loading your NFTs need the network"));
}

// The page's service worker has installed a newer build while this one runs (web/pwa.js says so once).
EMSCRIPTEN_KEEPALIVE void vantry_new_build() {
  auto& g = vantry::app::TheGame();
  if (g.handles.router)
    g.handles.router->RaiseMessage(vantry::ShowBlimpMessage("A new version is ready. Reload to play it."));
}

// Page wallet `index` has a new icon (a wallet app named its own at login): its button shows it next frame.
EMSCRIPTEN_KEEPALIVE void vantry_wallet_icon_changed(int index) {
  if (index >= 0) vantry::app::TheGame().iconsChanged.push_back(index);
}

// The page's size changed (resize, orientation): drawing-buffer pixels.
EMSCRIPTEN_KEEPALIVE void vantry_resize(int width, int height) {
  auto& g = vantry::app::TheGame();
  if (g.platform && width > 0 && height > 0) SDL_SetWindowSize(g.platform->Window(), width, height);
}

// The player touched the page (or pressed a key): the moment browsers let audio start.
EMSCRIPTEN_KEEPALIVE void vantry_audio_gesture() {
  auto& g = vantry::app::TheGame();
  if (g.platform) g.platform->OpenAudioDevice();
}

// Keys of the page's on-screen keyboard (UTF-8; '\b' backspace, '\n' enter), for the focused text field.
// @warning Password characters: never logged.
EMSCRIPTEN_KEEPALIVE void vantry_keyboard_text(const char* text) {
  auto& g = vantry::app::TheGame();
  if (g.platform && text) g.platform->QueueText(text);
}

// The page is being hidden or closed: write what is pending and copy it to IndexedDB.
EMSCRIPTEN_KEEPALIVE void vantry_pagehide() {
  vantry::app::SaveNow();
  vantry::engine::BrowserStorage::RequestSync();
}

}  // extern "C"

int main(int argc, char** argv) {
  vantry_keep_sdl_helpers();
  auto loaded = vantry::app::Settings::Load(argc, argv);
  if (!loaded) {
    std::cerr << "vantry: " << loaded.Error() << "\n";
    return 2;
  }
  vantry::app::TheGame().settings = std::move(loaded).Value();
  // The persistent folder holds the data folder (and the preference file inside it).
  vantry::engine::BrowserStorage::Mount(vantry::app::TheGame().settings.dataDir.string(), vantry::app::Start);
  return 0;
}
