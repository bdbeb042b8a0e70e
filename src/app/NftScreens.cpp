/*
 * Assembles the wallet, game and introduction pages as one widget tree and wires it by pointer:
 * the Make functions add nodes under a parent and store their addresses in the components that
 * drive them. BuildNftScreens calls them in a set order, because later steps use what earlier ones
 * stored: the context menu copies the two lists from the list screen, and the tab bar needs the
 * paged view. Tabs, swipes and the page-change callback all meet in that one PagedView. The
 * automation command keeps no pointers and looks its services up when it runs.
 */
#include "app/NftScreens.h"

#include <nlohmann/json.hpp>

#include "app/AutomationDriver.h"
#include "app/GameScene.h"
#include "app/NodeChoice.h"
#include "app/Recipes.h"
#include "app/Settings.h"
#include "app/ShellTuning.h"
#include "app/WalletScreens.h"
#include "engine/ModalPanel.h"
#include "engine/ScrollView.h"
#include "engine/SwipeArea.h"
#include "engine/Widgets.h"
#include "game/Artwork.h"
#include "game/GameLinks.h"
#include "game/GameMode.h"
#include "game/IntroductionComponent.h"
#include "game/SimpleRotate.h"
#include "highscore/HighscoreService.h"
#include "nft/NftPowerLevelService.h"
#include "nft/NftService.h"
#include "services/ServiceFactory.h"
#include "shell/NftContextMenu.h"
#include "shell/NftItemListView.h"
#include "shell/NftItemView.h"
#include "shell/NftListScreen.h"
#include "shell/PagedView.h"
#include "shell/ServiceLinks.h"
#include "shell/TabBarComponent.h"
#include "wallet/SolBalanceWidget.h"
#include "wallet/TokenPanel.h"

namespace vantry::app {

using namespace engine;
using namespace shell;

namespace {

// The "token-mint" setting; the dev node's demo token on localnet and custom nodes, none (the panel and
// the swap button say so) on a public cluster, where that mint does not exist.
std::string GameTokenMint(const Settings& settings) {
  // The token panel and the list screen both take their mint from here, so the balance shown and
  // the token offered for buying stay the same one.
  return settings.Get("token-mint", NodeChoice::From(settings).DevelopmentDefaults() ? tuning::GameTokenMint : "");
}

struct Page {
  GameObject* root = nullptr;
  NftListScreen* screen = nullptr;
};

// One column: its title, and a scroll view onto the cards (the list's item root is the moving content).
NftItemListView& MakeList(Scene& scene, GameObject& parent, const std::string& name, const std::string& title,
                          float x) {
  // Positions are centres with y upward: a title 36 high at ListTop + 22 ends 4 units above the
  // list.
  Caption(scene, &parent, name + "Title", title, {x, tuning::ListTop + 22}, {tuning::ColumnWidth, 36}, 24, colors::Gold,
          true);
  // Half the height is taken off so that the viewport's top edge, not its centre, lies at ListTop.
  GameObject& viewport = Node(scene, &parent, name + "Viewport", {x, tuning::ListTop - tuning::ListHeight / 2},
                              {tuning::ColumnWidth, tuning::ListHeight});
  auto& scroll = viewport.AddComponent<ScrollView>();
  GameObject& root = Node(scene, &viewport, name, {0, 0}, {tuning::ColumnWidth, tuning::ListHeight});
  // The layout sits on the moving root, not on the viewport, so the stacked cards scroll together
  // with it.
  auto& layout = root.AddComponent<VerticalLayout>();
  layout.spacing = tuning::CardSpacing;
  scroll.content = &root;
  // The bar is a sibling of the content, so it stays put while the cards move. At 6 wide and
  // centred 5 units inside the right edge, it leaves 2 units free beside it.
  Image& bar =
      Node(scene, &viewport, name + "ScrollBar", {tuning::ColumnWidth / 2 - 5, 0}, {6, 100}).AddComponent<Image>();
  bar.color = colors::Cream;
  // Without this the bar would take presses and drags meant for the cards under it.
  bar.raycastTarget = false;
  scroll.scrollBar = &bar;
  auto& list = root.AddComponent<NftItemListView>();
  // This must be the same object as scroll.content, or the cards would be added to something that
  // does not scroll.
  list.ItemRoot = &root;
  // Captures nothing, so the list can keep the template and call it long after this function has
  // returned.
  list.itemTemplate = [](Scene& s, GameObject* p) -> GameObject& { return NftCardRecipe(s, p, tuning::ColumnWidth); };
  return list;
}

// The caption child of a FaceButton.
Text* CaptionOf(Button& button) {
  // Relies on the caption being named after its button plus "Text": for "BurnButton" it looks for
  // "BurnButtonText". With no such child the result is null, which callers store as it is.
  GameObject* caption = button.Object().FindDescendant(button.Object().Name() + "Text");
  return caption ? caption->GetComponent<Text>() : nullptr;
}

// This root and ConnectedRoot are siblings that both cover the whole page, so they overlap fully
// if both are active. The screen gets both pointers to switch between them.
void MakeLogin(Scene& scene, GameObject& page, NftListScreen& screen) {
  GameObject& root = Node(scene, &page, "NotConnectedRoot", {0, 0}, {720, 1280});
  screen.NotConnectedRoot = &root;
  Caption(scene, &root, "LoginTitle", "VANTRY", {0, 420}, {700, 140}, 110, colors::Gold, true);
  Caption(scene, &root, "LoginHint", "Connect a wallet to fly your NFT", {0, 320}, {680, 50}, 30);
  screen.PhantomLoginButton = &FaceButton(scene, &root, "PhantomLoginButton", "Phantom wallet", {0, 140}, {480, 110});
  screen.DevnetInGameWalletButton =
      &FaceButton(scene, &root, "DevnetInGameWalletButton", "In-app wallet (devnet)", {0, -20}, {480, 110}, colors::Go);
  Caption(scene, &root, "LoginFootnote", "The in-app wallet keeps its keys on this device.", {0, -140}, {640, 40}, 22);
}

// Three columns centred at -230, 0 and 230 share a row 700 wide. Value texts 220 wide span
// -340..-120, -110..110 and 120..340, which leaves 10 units between columns and at either end.
void MakeBalances(Scene& scene, GameObject& connected, const Settings& settings) {
  GameObject& row = CardPanel(scene, &connected, "BalanceRow", {0, 530}, {700, 76}, colors::Card);
  Caption(scene, &row, "SolCaption", "SOL", {-230, 18}, {200, 30}, 18, colors::Edge, true);
  // The texts given here stand until the widget that receives the pointer writes a value.
  Text& sol = Caption(scene, &row, "SolBalance", "-", {-230, -12}, {220, 36}, 26, colors::Ink, true);
  row.AddComponent<SolBalanceWidget>().SolBalance = &sol;
  Caption(scene, &row, "TokenCaption", "GAME TOKEN", {0, 18}, {220, 30}, 18, colors::Edge, true);
  Text& tokens = Caption(scene, &row, "TokenAmount", "0.00", {0, -12}, {220, 36}, 26, colors::Ink, true);
  auto& panel = row.AddComponent<TokenPanel>();
  panel.TokenAmount = &tokens;
  panel.TokenMintAdress = GameTokenMint(settings);
  Caption(scene, &row, "PowerCaption", "POWER", {230, 18}, {200, 30}, 18, colors::Edge, true);
  Text& power = Caption(scene, &row, "TotalPowerLevelText", "0", {230, -12}, {220, 36}, 26, colors::Ink, true);
  row.AddComponent<PowerLevelWidget>().TotalPowerLevelText = &power;
}

void MakeConnected(Scene& scene, GameObject& page, NftListScreen& screen, const Settings& settings) {
  GameObject& root = Node(scene, &page, "ConnectedRoot", {0, 0}, {720, 1280});
  screen.ConnectedRoot = &root;
  // From the page's left edge to just short of the "Farm" and "Wallet" buttons; a key that does not fit
  // is cut with "…".
  screen.WalletPubKeyText =
      &Caption(scene, &root, "WalletPubKeyText", "", {-114, 600}, {478, 36}, 19, colors::Cream, true);
  // The box is centred at -114 and 478 wide, so it runs from -353 to 125; a wider one would reach
  // under the buttons on the right.
  screen.WalletPubKeyText->elide = true;
  MakeBalances(scene, root, settings);
  // Columns lie at x -236, 0 and 236, so buttons 224 wide leave 12 units between neighbours. The
  // rows are 68 apart, which leaves 6 units between buttons 62 high.
  Vec2 button{224, 62};
  screen.GetNFtsDataButton = &FaceButton(scene, &root, "GetNFtsDataButton", "Reload", {-236, 446}, button);
  screen.GetNFtsNotCachedButton = &FaceButton(scene, &root, "GetNFtsNotCachedButton", "Reload fresh", {0, 446}, button);
  screen.PhantomTransactionButton =
      &FaceButton(scene, &root, "PhantomTransactionButton", "Send 0.1 SOL", {236, 446}, button, colors::Go);
  // Gives the screen the label itself, so its text can change without a search by name.
  screen.PhantomTransactionCaption = CaptionOf(*screen.PhantomTransactionButton);
  screen.GetGlimmetButton = &FaceButton(scene, &root, "GetGlimmetButton", "Glimmet page", {-236, 378}, button);
  screen.GetVantryTokenButton = &FaceButton(scene, &root, "GetVantryTokenButton", "Buy token", {0, 378}, button);

  // Both Glimmet notes fill the same rectangle at y 316, so showing the two together would print
  // one over the other. The screen holds both roots to choose between them.
  GameObject& owns = Node(scene, &root, "YouOwnAGlimmetRoot", {0, 316}, {700, 40});
  Caption(scene, &owns, "YouOwnAGlimmetText", "You own a Glimmet: double points!", {0, 0}, {700, 40}, 24, colors::Gold,
          true);
  GameObject& owned = Node(scene, &root, "YouDontOwnAGlimmetRoot", {0, 316}, {700, 40});
  Caption(scene, &owned, "YouDontOwnAGlimmetText", "No Glimmet yet: they score double.", {0, 0}, {700, 40}, 24);
  screen.YouOwnAGlimmetRoot = &owns;
  screen.YouDontOwnAGlimmetRoot = &owned;

  // Each column's centre lies half a column plus 4 from the middle, so the gap between the lists
  // stays 8 units whatever ColumnWidth is.
  float half = tuning::ColumnWidth / 2 + 4;
  NftItemListView& main = MakeList(scene, root, "NftItemListView", "Your NFTs", -half);
  // The same symbol goes to this list's BlackList and to the other's FilterSymbol. Change the two
  // together, or an NFT could land in both columns or in neither.
  main.BlackList = tuning::GlimmetSymbol;
  NftItemListView& glimmets = MakeList(scene, root, "GlimmetNftItemListView", "Glimmets", half);
  glimmets.FilterSymbol = tuning::GlimmetSymbol;
  // MakeContextMenu copies these two pointers later, so they have to be set before it runs.
  screen.NftItemListView = &main;
  screen.GlimmetNftItemListView = &glimmets;

  // The wallet panel's builder returns a reference to its log-out button, which the screen then
  // keeps with its own buttons.
  screen.LogOutButton = &BuildWalletPanel(scene, root, settings);
  screen.WalletPage = tuning::WalletPage;
  Image& spinner = Node(scene, &root, "LoadingSpinner", {0, -100}, {96, 96}).AddComponent<Image>();
  spinner.texture = Artwork::Star(96, colors::Gold);
  // The spinner lies over the lists; with this off they can still be pressed and scrolled while it
  // shows.
  spinner.raycastTarget = false;
  spinner.Object().AddComponent<SimpleRotate>().speed = 6;
  screen.LoadingSpinner = &spinner.Object();
}

// Modal: a dimmed backdrop over the page; a press on it closes the menu.
void MakeContextMenu(Scene& scene, GameObject& page, NftListScreen& screen) {
  GameObject& holder = Node(scene, &page, "NftContextMenu", {0, 0}, {720, 1280});
  GameObject& root = CardPanel(scene, &holder, "NftContextMenuRoot", {0, 0}, {560, 350});
  // The menu component sits on the full-page holder and not on the card, so switching Root off
  // leaves the component's own object active.
  auto& menu = holder.AddComponent<NftContextMenu>();
  // The capture refers to the component in the scene, not to a local variable. It sits on the
  // card's parent, so it is there as long as the card is.
  root.AddComponent<ModalPanel>().onBackdropPressed = [&menu] { menu.Close(); };
  menu.Root = &root;
  menu.NftNameText = &Caption(scene, &root, "NftNameText", "", {0, 128}, {520, 50}, 34, colors::Ink, true);
  menu.PowerLevelText = &Caption(scene, &root, "PowerLevelText", "", {0, 84}, {520, 40}, 26, colors::Edge);
  menu.ConfirmText = &Caption(scene, &root, "BurnConfirmText", "", {0, 28}, {520, 60}, 22, colors::Danger, true);
  menu.SelectButton = &FaceButton(scene, &root, "SelectButton", "Fly with it", {-130, -50}, {240, 80}, colors::Go);
  menu.BurnButton = &FaceButton(scene, &root, "BurnButton", "Burn", {130, -50}, {240, 80}, colors::Danger);
  menu.BurnCaption = CaptionOf(*menu.BurnButton);
  menu.CloseButton = &FaceButton(scene, &root, "CloseButton", "Close", {0, -130}, {200, 56});
  // The pointers are copied at this moment; MakeConnected must already have filled them in.
  menu.Lists = {screen.NftItemListView, screen.GlimmetNftItemListView};
  // A card 350 high centred at 300 reaches to 475, well short of the page's edge at 640.
  menu.MinY = -300;
  menu.MaxY = 300;
}

GameObject& MakeIntroduction(Scene& scene, GameObject& shellRoot, const Settings& settings) {
  GameObject& page = Node(scene, &shellRoot, "IntroductionPage", {0, 0}, {720, 1280});
  Image& back = page.AddComponent<Image>();
  back.color = colors::Page;
  GameObject& card = CardPanel(scene, &page, "IntroductionCard", {0, 120}, {640, 700});
  Caption(scene, &card, "IntroductionTitle", "About Vantry", {0, 290}, {600, 70}, 48, colors::Ink, true);
  Caption(scene, &card, "IntroductionText",
          "Tap to flap through the market's pipes. Log in with a wallet, pick one of your NFTs and it becomes "
          "your bird. Glimmets score double. Submit a new best and it is written on chain for that NFT.",
          {0, 80}, {580, 320}, 28, colors::Ink);
  auto& intro = page.AddComponent<IntroductionComponent>();
  intro.YoutubeButton = &FaceButton(scene, &card, "YoutubeButton", "Videos", {-140, -250}, {240, 80}, colors::Danger);
  intro.RepositoryButton = &FaceButton(scene, &card, "RepositoryButton", "Source code", {140, -250}, {240, 80});
  intro.YoutubeUrl = settings.Get("video-channel-url", tuning::VideoChannel);
  intro.RepositoryUrl = settings.Get("repository-url", tuning::RepositoryPage);
  return page;
}

// The tabs stand left to right in the order of the view's pages: NFTs is page 0, Game page 1,
// About page 2. Their addresses are not handed over; the component gets only the view, so keep
// names and order in step with it.
void MakeTabBar(Scene& scene, GameObject& shellRoot, NftListScreen& screen, PagedView& view) {
  GameObject& bar =
      CardPanel(scene, &shellRoot, "TabBarRoot", {0, tuning::TabBarY}, {716, tuning::TabBarHeight}, colors::Card);
  FaceButton(scene, &bar, "NftsTab", "NFTs", {-236, 0}, {224, 58});
  FaceButton(scene, &bar, "GameTab", "Game", {0, 0}, {224, 58}, colors::Go);
  FaceButton(scene, &bar, "IntroTab", "About", {236, 0}, {224, 58});
  bar.AddComponent<TabBarComponent>().PagedView = &view;
  screen.TabBarRoot = &bar;
}

// "nfts": what the NFT service holds — {"page" of the paged view, "loading", "mints" in load order,
// "selected" (null when none)}.
void AddCommands(SceneHandles& handles) {
  // The hook is only stored here and runs once a driver is passed to it. Services are resolved
  // inside the command, so each answer reflects the state at that time, and a missing service
  // gives a reduced answer instead of an error.
  handles.automationHooks.push_back([](AutomationDriver& driver) {
    driver.AddCommand("nfts", [](const nlohmann::ordered_json&) {
      nlohmann::ordered_json answer{{"ok", true}};
      auto service = ServiceFactory::Instance().Resolve<NftService>(true);
      // Made an array explicitly: a default json value is null, so with no NFTs the answer would
      // hold null instead of [].
      nlohmann::ordered_json mints = nlohmann::ordered_json::array();
      if (service)
        for (const auto& nft : service->MetaPlexNFts) mints.push_back(nft->MetaplexData.mint);
      auto tabs = ServiceFactory::Instance().Resolve<TabBarComponent>(true);
      // -1 means there is no tab bar or it has no paged view, which cannot be confused with a page
      // index.
      answer["page"] = tabs && tabs->PagedView ? tabs->PagedView->CurrentPage() : -1;
      answer["loading"] = service && service->IsLoadingTokenAccounts;
      answer["mints"] = mints;
      // Both branches are wrapped in the json type because the conditional operator needs a common
      // type, and a string and nullptr have none that keeps null.
      answer["selected"] = service && service->SelectedNft
                               ? nlohmann::ordered_json(service->SelectedNft->MetaplexData.mint)
                               : nlohmann::ordered_json(nullptr);
      return answer;
    });
  });
}

}  // namespace

// Builds one blank card whose view points only at its own children, so any number of cards can be
// made from it.
GameObject& NftCardRecipe(Scene& scene, GameObject* parent, float width) {
  GameObject& card = CardPanel(scene, parent, "NftItem", {0, 0}, {width, tuning::CardHeight});
  card.AddComponent<Button>();
  auto& view = card.AddComponent<NftItemView>();
  // The button has to be added before this lookup, or the view would hold a null pointer.
  view.Button = card.GetComponent<Button>();
  // x is measured from the card's centre, so the left edge is negative: a card 340 wide starts at
  // -170.
  float left = -width / 2;
  // Everything inside the card's rounded border (22 units of corner, a few of edge).
  GameObject& marker = Node(scene, &card, "SelectionMarker", {left + 13, 0}, {8, tuning::CardHeight - 34});
  marker.AddComponent<Image>().color = colors::Go;
  // Marker and icon let presses through, so a press on them still reaches the card's own button.
  marker.GetComponent<Image>()->raycastTarget = false;
  view.SelectionMarker = &marker;
  Image& icon = Node(scene, &card, "Icon", {left + 58, 0}, {68, 68}).AddComponent<Image>();
  icon.raycastTarget = false;
  icon.preserveAspect = true;
  view.Icon = &icon;
  view.Placeholder = Artwork::Panel(68, 68, 14, colors::Cream, colors::Edge);
  // The card shows the placeholder from the start; the view keeps its own reference so it can use
  // it again.
  icon.texture = view.Placeholder;
  // For a card 340 wide, left is -170 and textX is 44. The text box is 224 wide, so it runs from
  // -68 to 156: 10 units right of the icon, which ends at -78, and 14 short of the card's edge.
  float textX = left + 100 + (width - 112) / 2;
  Vec2 textSize{width - 116, 26};
  view.Headline = &Caption(scene, &card, "Headline", "", {textX, 28}, textSize, 22, colors::Ink, true);
  view.Description = &Caption(scene, &card, "Description", "", {textX, 3}, {textSize.x, 26}, 14, colors::Edge);
  view.PowerLevel =
      &Caption(scene, &card, "PowerLevel", "Loading", {textX, -24}, {textSize.x, 24}, 18, colors::Ink, true);
  // The boxes share one centre and width, so left alignment makes the three lines start at the
  // same x.
  for (Text* t : {view.Headline, view.Description, view.PowerLevel}) t->align = TextAlign::Left;
  return card;
}

void BuildNftScreens(Scene& scene, GameObject& canvas, const Settings& settings, SceneHandles& handles) {
  GameObject& shellRoot = Node(scene, &canvas, "Shell", {0, 0}, {720, 1280});
  GameObject& page = Node(scene, &shellRoot, "NftListPage", {0, 0}, {720, 1280});
  Image& back = page.AddComponent<Image>();
  back.color = colors::Page;  // hides the world while the wallet page is in front
  auto& screen = page.AddComponent<NftListScreen>();
  screen.GlimmetPageUrl = settings.Get("glimmet-page-url", tuning::GlimmetPage);
  screen.SwapHostUrl = settings.Get("swap-host", tuning::SwapHost);
  screen.GameTokenMint = GameTokenMint(settings);
  MakeLogin(scene, page, screen);
  MakeConnected(scene, page, screen, settings);
  MakeContextMenu(scene, page, screen);
  GameObject& intro = MakeIntroduction(scene, shellRoot, settings);

  auto& view = shellRoot.AddComponent<PagedView>();
  // This lookup by name is why the game's screens must exist first; without them a null would take
  // the game's place in the pages.
  GameObject* game = canvas.FindDescendant("GameScreens");
  // The order sets the page numbers, so tuning::WalletPage and tuning::GamePage must match these
  // positions.
  view.pages = {&page, game, &intro};
  view.slideSeconds = tuning::PageSlideSeconds;
  // The wallet page comes first (nothing loads before a login), except in the autopilot's demo, which
  // shows the game flying itself.
  view.startPage = settings.Get("autopilot") == "true" ? tuning::GamePage : tuning::WalletPage;
  MakeTabBar(scene, shellRoot, screen, view);
  // Leaving the game's page pauses a run, as a phone game does when it goes out of sight.
  if (GameObject* conductor = scene.Find("GameMode"))
    if (auto* mode = conductor->GetComponent<GameMode>())
      view.onPageChanged = [mode](int shown) {
        // The captured pointer is not checked again, so the game mode must live as long as the
        // view. If none was found, no callback is set and turning pages pauses nothing.
        if (shown != tuning::GamePage) mode->PauseIfRunning();
      };
  // Swiping over the pages turns them like the tabs (vertical drags go to the lists inside).
  // On the game's page only the screens without a run take the swipe (a press in a run is a flap).
  std::vector<GameObject*> swiped{&shellRoot};
  for (const char* name : {"StartScreen", "PauseScreen", "GameOverScreen"})
    for (GameObject* screenObject : scene.FindAll(name, false)) {
      // Alpha 0 keeps the image invisible, yet it still gives the screen a surface that presses
      // can hit. The shell needs none added here.
      Image& catcher = screenObject->AddComponent<Image>();
      catcher.color = {0, 0, 0, 0};
      swiped.push_back(screenObject);
    }
  for (GameObject* area : swiped) {
    auto& swipe = area->AddComponent<SwipeArea>();
    // Every area drives the same PagedView: the pages follow the finger during the drag, and the
    // release passes distance and speed so the view can settle. The reference is to the component
    // on shellRoot, so it stays valid after this function returns.
    swipe.onDrag = [&view](float distance) { view.Follow(distance); };
    swipe.onRelease = [&view](float distance, float velocity) { view.Settle(distance, velocity); };
  }
  ServiceLinks::Connect();
  AddCommands(handles);
}

}  // namespace vantry::app
