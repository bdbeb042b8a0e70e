// The NFT list, its cards and the context menu, in a stepped scene with the NFT and highscore services.
#include <gtest/gtest.h>

#include "../support/SceneRunner.h"
#include "engine/Application.h"
#include "engine/PreferenceStore.h"
#include "engine/Texture.h"
#include "engine/Widgets.h"
#include "gemfarm/StakingService.h"
#include "highscore/HighscoreService.h"
#include "nft/NftService.h"
#include "services/Messages.h"
#include "shell/NftContextMenu.h"
#include "shell/NftItemListView.h"
#include "shell/NftItemView.h"
#include "shell/PagedView.h"
#include "shell/StakingPanel.h"
#include "shell/TabBarComponent.h"

namespace vantry {
namespace {

using engine::GameObject;
using engine::Scene;

// Builds an NFT as the list gets it. The token account key is derived from the mint, so different
// mints give different accounts: "AAAAAAAAmint" has "account-of-AAAAAAAAmint".
std::shared_ptr<VantryNft> Nft(const std::string& mint, const std::string& symbol, const std::string& name = "Bird") {
  NftMetadata metadata;
  metadata.mint = mint;
  metadata.data.symbol = symbol;
  metadata.data.name = name;
  auto nft = std::make_shared<VantryNft>(std::move(metadata));
  nft->TokenAccount = chain::TokenAccount{};
  nft->TokenAccount->PublicKey = "account-of-" + mint;
  return nft;
}

// Serves as the list's itemTemplate. It wires only the widgets these tests look at and uses a
// plain object name; the mint is added to that name outside this function.
GameObject& Card(Scene& scene, GameObject* parent) {
  GameObject& card = scene.CreateObject("NftItem", parent);
  auto& view = card.AddComponent<NftItemView>();
  view.Button = &card.AddComponent<engine::Button>();
  view.Headline = &scene.CreateObject("Headline", &card).AddComponent<engine::Text>();
  view.PowerLevel = &scene.CreateObject("PowerLevel", &card).AddComponent<engine::Text>();
  view.SelectionMarker = &scene.CreateObject("SelectionMarker", &card);
  return card;
}

// Each test gets a new scene with both services, the list, the menu and a shell of two pages. The
// raw pointers do not own anything: they point into runner.scene.
class NftListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The preferences are reached through a static call and so shared between tests; they are
    // emptied before any service is created.
    engine::Application::Preferences().DeleteAll();
    nfts = &runner.scene.CreateObject("NftService").AddComponent<NftService>();
    highscores = &runner.scene.CreateObject("HighscoreService").AddComponent<HighscoreService>();
    GameObject& root = runner.scene.CreateObject("List");
    list = &root.AddComponent<NftItemListView>();
    list->ItemRoot = &root;
    list->itemTemplate = Card;
    GameObject& menuObject = runner.scene.CreateObject("Menu");
    menu = &menuObject.AddComponent<NftContextMenu>();
    menu->Root = &runner.scene.CreateObject("MenuRoot", &menuObject);
    menu->SelectButton = &runner.scene.CreateObject("SelectButton", menu->Root).AddComponent<engine::Button>();
    GameObject& shell = runner.scene.CreateObject("Shell");
    pages = &shell.AddComponent<PagedView>();
    pages->slideSeconds = 0;
    pages->pages = {&runner.scene.CreateObject("Page0", &shell), &runner.scene.CreateObject("Page1", &shell)};
    shell.AddComponent<TabBarComponent>().PagedView = pages;
    // Started last, when the list, menu and pages are already wired to each other.
    runner.Start();
  }
  // The highscore service's entry of an NFT that has arrived (its account read fails: nobody is logged in).
  HighscoreEntry& EntryOf(const std::shared_ptr<VantryNft>& nft) {
    // The handler is called directly, so the arrival message itself goes to this service alone and
    // not to other subscribers of the router.
    highscores->OnNftArrivedMessage(NftArrivedMessage(nft));
    HighscoreEntry* entry = highscores->GetHighscoreForPubkey(nft->MetaplexData.mint);
    EXPECT_NE(entry, nullptr);
    return *entry;
  }

  // at() throws on a missing card, which fails the test instead of reading past the end of the
  // vector.
  std::string ScoreOf(std::size_t i) const { return list->allNftItemViews.at(i)->PowerLevel->text; }

  testing::SceneRunner runner;
  NftService* nfts = nullptr;
  HighscoreService* highscores = nullptr;
  NftItemListView* list = nullptr;
  NftContextMenu* menu = nullptr;
  PagedView* pages = nullptr;
};

// A set filter lets through only its exact symbol, case included, so "glim" and an empty symbol
// fail against "GLIM". The black list works the other way round: it drops its own symbol and lets
// an empty one through. Without a mint an NFT is not listed, even when neither is set.
TEST_F(NftListViewTest, FiltersBySymbolAndNeedsAMint) {
  struct Case {
    std::string filter, blackList, mint, symbol;
    bool listed;
  } cases[] = {
      {"", "", "MintAAAAAAAA", "VNTY", true},      {"", "", "", "VNTY", false},
      {"GLIM", "", "MintAAAAAAAA", "GLIM", true},  {"GLIM", "", "MintAAAAAAAA", "VNTY", false},
      {"GLIM", "", "MintAAAAAAAA", "", false},     {"GLIM", "", "MintAAAAAAAA", "glim", false},
      {"", "GLIM", "MintAAAAAAAA", "GLIM", false}, {"", "GLIM", "MintAAAAAAAA", "VNTY", true},
      {"", "GLIM", "MintAAAAAAAA", "", true},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty list, so the size afterwards is 1 or 0 for that case alone.
    list->Clear();
    list->FilterSymbol = c.filter;
    list->BlackList = c.blackList;
    list->InstantiateListNftItem(Nft(c.mint, c.symbol));
    EXPECT_EQ(list->allNftItemViews.size(), c.listed ? 1u : 0u)
        << "filter '" << c.filter << "' black list '" << c.blackList << "' symbol '" << c.symbol << "' mint '" << c.mint
        << "'";
  }
}

TEST_F(NftListViewTest, CardShowsLoadingUntilItsHighscoreArrivesAndOnlyTheNewestLoadingIsUpdated) {
  auto first = Nft("AAAAAAAAmint", "VNTY");
  list->InstantiateListNftItem(first);
  list->InstantiateListNftItem(Nft("BBBBBBBBmint", "VNTY"));
  EXPECT_EQ(ScoreOf(0), "Loading");
  ASSERT_NE(runner.scene.Find("NftItem:AAAAAAAAmint"), nullptr) << "cards are named after their mint";

  HighscoreEntry& a = EntryOf(first);
  // EntryOf returns a reference to the service's own entry, so the score has to be set before the
  // message that announces it is raised.
  a.Highscore = 17;
  runner.router->RaiseMessage(NewHighscoreLoadedMessage(a));
  EXPECT_EQ(ScoreOf(0), "Score: 17");
  EXPECT_EQ(ScoreOf(1), "Loading") << "another entry's score";

  // A second loading: the old cards go, and a later score reaches only the new ones.
  NftItemView* old = list->allNftItemViews[1];
  list->Clear();
  auto second = Nft("BBBBBBBBmint", "VNTY");
  list->InstantiateListNftItem(second);
  HighscoreEntry& b = EntryOf(second);
  b.Highscore = 4;
  runner.router->RaiseMessage(NewHighscoreLoadedMessage(b));
  EXPECT_EQ(ScoreOf(0), "Score: 4");
  EXPECT_EQ(list->allNftItemViews.size(), 1u);
  // The old pointer serves only as an address to compare and is not dereferenced after Clear.
  EXPECT_NE(list->allNftItemViews[0], old);
}

TEST_F(NftListViewTest, SelectingFromTheMenuRebuildsTheListMovesTheMarkerAndGoesToTheGamePage) {
  // The two NFTs differ in one respect that matters below: the first gets a picture, the second
  // has none. Selecting each in turn shows both sets of notices.
  nfts->MetaPlexNFts = {Nft("AAAAAAAAmint", "VNTY", "Sky Finch"), Nft("BBBBBBBBmint", "VNTY", "Night Owl")};
  nfts->MetaPlexNFts[0]->MetaplexData.nftImage = NftImage{};
  nfts->MetaPlexNFts[0]->MetaplexData.nftImage->file = engine::Texture::Solid(4, 4, 200, 120, 40);
  list->UpdateContent();
  ASSERT_EQ(list->allNftItemViews.size(), 2u);
  EXPECT_FALSE(list->allNftItemViews[1]->SelectionMarker->ActiveSelf());

  list->allNftItemViews[1]->Button->Press();  // opens the menu through the registry
  ASSERT_TRUE(menu->Root->ActiveSelf());
  ASSERT_TRUE(menu->SelectButton->Press());
  runner.Frame();  // the old cards go at the end of the frame

  // Must be an ASSERT: with fewer than two notices, end() - 2 on the next line would lie before
  // the start of the vector.
  ASSERT_GE(runner.notices.size(), 2u);
  EXPECT_EQ(std::vector(runner.notices.end() - 2, runner.notices.end()),
            (std::vector<std::string>{"Night Owl selected", "No picture for Night Owl: it flies as the house bird"}))
      << "an NFT without a picture says what the character flies as";
  EXPECT_FALSE(menu->Root->ActiveSelf());
  // The shell starts with two pages, numbered from 0, so 1 is the second.
  EXPECT_EQ(pages->CurrentPage(), 1);
  ASSERT_EQ(list->allNftItemViews.size(), 2u) << "rebuilt, not added to";
  EXPECT_FALSE(list->allNftItemViews[0]->SelectionMarker->ActiveSelf());
  EXPECT_TRUE(list->allNftItemViews[1]->SelectionMarker->ActiveSelf());
  EXPECT_EQ(nfts->SelectedNft->MetaplexData.mint, "BBBBBBBBmint");

  // Emptied so that the comparison below covers the whole list of notices: exactly one, with none
  // about a picture.
  runner.notices.clear();
  // The card is looked up in the list again because the selection above rebuilt it; a card pointer
  // taken before that would be out of date.
  list->allNftItemViews[0]->Button->Press();
  ASSERT_TRUE(menu->SelectButton->Press());
  EXPECT_EQ(runner.notices, std::vector<std::string>{"Sky Finch selected"}) << "its own picture: nothing more to say";
}

TEST_F(NftListViewTest, ACompressedNftsBurnButtonIsDimmedWithItsReasonAndSendsNothing) {
  // The fixture's menu has neither a burn button nor a confirm text. Both are added here, before
  // the menu is opened, because opening it is what sets their state.
  menu->BurnButton = &runner.scene.CreateObject("BurnButton", menu->Root).AddComponent<engine::Button>();
  menu->ConfirmText = &runner.scene.CreateObject("Confirm", menu->Root).AddComponent<engine::Text>();
  auto leaf = Nft("LeafAAAAmint", "CNFT", "Leaf Lark");
  leaf->Compressed = true;
  leaf->TokenAccount->PublicKey = "LeafAAAAmint";  // the asset id stands for the missing token account
  nfts->MetaPlexNFts = {leaf, Nft("BBBBBBBBmint", "VNTY", "Night Owl")};
  list->UpdateContent();
  ASSERT_EQ(list->allNftItemViews.size(), 2u);

  list->allNftItemViews[0]->Button->Press();
  ASSERT_TRUE(menu->Root->ActiveSelf());
  EXPECT_TRUE(menu->BurnButton->Object().ActiveSelf()) << "shown, unlike the stand-in's";
  EXPECT_FALSE(menu->BurnButton->interactable);
  EXPECT_TRUE(menu->ConfirmText->Object().ActiveSelf());
  EXPECT_EQ(menu->ConfirmText->text, NftService::CompressedNotBurnable);
  // Two clicks, because burning takes two steps: on a regular NFT the first click arms the button,
  // as the end of this test shows. Here neither may arm it.
  menu->OnBurnClicked();
  menu->OnBurnClicked();
  EXPECT_FALSE(menu->BurnArmed()) << "never armed, so never sent";
  EXPECT_EQ(runner.notices.back(), NftService::CompressedNotBurnable);

  // The menu opened for a regular NFT afterwards burns as before.
  menu->Close();
  list->allNftItemViews[1]->Button->Press();
  // The same button and text are used for each NFT, so opening the menu has to undo the dimming
  // and hide the reason left from the compressed one.
  EXPECT_TRUE(menu->BurnButton->interactable);
  EXPECT_FALSE(menu->ConfirmText->Object().ActiveSelf());
  // One click only: it arms the burn, and the test stops before a second one.
  menu->OnBurnClicked();
  EXPECT_TRUE(menu->BurnArmed());
}

TEST_F(NftListViewTest, ASelectedCompressedNftIsNotOfferedForStaking) {
  runner.scene.CreateObject("StakingService").AddComponent<gemfarm::StakingService>();
  auto& panel = runner.scene.CreateObject("Staking").AddComponent<StakingPanel>();
  panel.stake_btn = &runner.scene.CreateObject("StakeButton").AddComponent<engine::Button>();
  // The service and the panel were added after the fixture started the runner, so they get a frame
  // before the selection and the press.
  runner.Frame();
  auto leaf = Nft("LeafAAAAmint", "CNFT", "Leaf Lark");
  leaf->Compressed = true;
  nfts->SelectNft(leaf);
  ASSERT_TRUE(panel.stake_btn->Press());
  runner.Frame();
  EXPECT_EQ(runner.notices.back(), "Compressed NFTs cannot be staked here yet.");
}

// A button's place in Tabs() is the number of the page it opens. Second counts as 1 although it
// sits inside a group, and the hidden button takes no number, so Third is 2 and opens the last of
// the three pages.
TEST(TabBarComponent, EachActiveButtonInHierarchyOrderChangesToThePageOfItsPosition) {
  testing::SceneRunner runner;
  Scene& scene = runner.scene;
  GameObject& shell = scene.CreateObject("Shell");
  auto& view = shell.AddComponent<PagedView>();
  // With no slide time the page positions can be checked right after a press, without stepping
  // frames.
  view.slideSeconds = 0;
  for (int i = 0; i < 3; ++i) view.pages.push_back(&scene.CreateObject("Page" + std::to_string(i), &shell));
  GameObject& bar = scene.CreateObject("Bar");
  auto* first = &scene.CreateObject("First", &bar).AddComponent<engine::Button>();
  GameObject& group = scene.CreateObject("Group", &bar);
  auto* second = &scene.CreateObject("Second", &group).AddComponent<engine::Button>();  // depth first
  GameObject& hidden = scene.CreateObject("Hidden", &bar);
  // Only the parent is switched off; the button below it stays active itself, so this covers
  // buttons hidden through their parents.
  hidden.SetActive(false);
  scene.CreateObject("HiddenButton", &hidden).AddComponent<engine::Button>();
  auto* third = &scene.CreateObject("Third", &bar).AddComponent<engine::Button>();
  auto& tabs = bar.AddComponent<TabBarComponent>();
  tabs.PagedView = &view;
  runner.Start();

  ASSERT_EQ(tabs.Tabs(), (std::vector<engine::Button*>{first, second, third}));
  third->Press();
  EXPECT_EQ(view.CurrentPage(), 2);
  EXPECT_EQ(view.pages[2]->transform.localPosition.x, 0) << "the current page is centred";
  // Pages lie side by side, each offset by its distance from the current one: with page 2 current,
  // page 0 is at (0 - 2) widths.
  EXPECT_EQ(view.pages[0]->transform.localPosition.x, -2 * view.pageWidth);
  second->Press();
  EXPECT_EQ(view.CurrentPage(), 1);
  // Valid numbers are 0 to 2; a request for 7 is ignored, not clamped to the last page, so page 1
  // stays current.
  view.ChangePage(7);
  EXPECT_EQ(view.CurrentPage(), 1) << "no such page";
}

}  // namespace
}  // namespace vantry
