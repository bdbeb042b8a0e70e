// The wallet panel's shell: the receive screen's QR code and airdrop button, the screen set, and the
// websocket lamp fed from other threads.
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <thread>

#include "../support/SceneRunner.h"
#include "chain/RpcClient.h"
#include "chain/WalletBase.h"
#include "engine/Texture.h"
#include "engine/Widgets.h"
#include "wallet/QrCode.h"
#include "wallet/ReceiveScreen.h"
#include "wallet/WalletHolder.h"
#include "wallet/WalletHolderService.h"

namespace vantry {
namespace {

using engine::GameObject;

// Must parse as a base58 public key, because FixedWallet dereferences the parse result.
constexpr const char* Key = "5FbN4fxYDwwjeWMDy5CAqNAgxVuCH9HgRzTdDbhWNNov";

// Reads the code back with a separate library, so the tests check what a scanner would see and not
// how the picture was drawn. RGBX means four bytes a pixel with the fourth ignored, so the alpha
// value plays no part.
std::string Decode(const engine::Texture& picture) {
  ZXing::ImageView view(picture.Pixels().data(), picture.Width(), picture.Height(), ZXing::ImageFormat::RGBX);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  return ZXing::ReadBarcode(view, hints).text();
}

// A wallet that is logged in to a fixed account on a chosen network, and talks to no node.
class FixedWallet : public chain::WalletBase {
 public:
  explicit FixedWallet(chain::Cluster cluster)
      : WalletBase(std::make_shared<chain::RpcClient>("http://127.0.0.1:9"), cluster) {
    // Set in the constructor, so the account is there without Login having to be awaited first.
    _account = chain::WalletAccount{*chain::PublicKey::FromBase58(Key)};
  }
  std::string KindName() const override { return "FixedWallet"; }
  core::Task<core::Result<std::optional<chain::WalletAccount>>> Login(std::string) override { co_return _account; }
  core::Task<core::Result<chain::WalletAccount>> CreateAccount(std::string) override { co_return *_account; }
  core::Task<core::Result<chain::Transaction>> SignTransaction(chain::Transaction) override {
    co_return core::Fail("not here");
  }
};

TEST(QrCode, ThePictureDecodesBackToTheKey) {
  auto picture = QrCode::Generate(Key, ReceiveScreen::QrSize, ReceiveScreen::QrSize);
  ASSERT_TRUE(picture) << picture.Error();
  // The literal pins the value of QrSize as well as the picture's width.
  EXPECT_EQ((*picture)->Width(), 256);
  EXPECT_EQ(Decode(**picture), Key);
  // Even the smallest QR code is 21 modules wide, so 20 pixels cannot hold one.
  EXPECT_FALSE(QrCode::Generate(Key, 20, 20)) << "too small for one pixel per module";
}

class ReceiveScreenTest : public ::testing::Test {
 protected:
  // The runner's constructor has opened a creation batch, so the objects can be made and their
  // fields wired in any order here; runner.Start() must come last, since it ends the batch and
  // runs the first frame.
  void SetUp() override {
    holder = &runner.scene.CreateObject("WalletHolderService").AddComponent<WalletHolderService>();
    GameObject& panel = runner.scene.CreateObject("Panel");
    set = &panel.AddComponent<WalletScreenSet>();
    overview = &runner.scene.CreateObject("Overview", &panel).AddComponent<WalletScreen>();
    GameObject& root = runner.scene.CreateObject("Receive", &panel);
    receive = &root.AddComponent<ReceiveScreen>();
    receive->screenSet = set;
    receive->qrCode_img = &runner.scene.CreateObject("Qr", &root).AddComponent<engine::Image>();
    receive->publicKey_txt = &runner.scene.CreateObject("Key", &root).AddComponent<engine::Text>();
    receive->airdrop_btn = &runner.scene.CreateObject("Airdrop", &root).AddComponent<engine::Button>();
    receive->close_btn = &runner.scene.CreateObject("Close", &root).AddComponent<engine::Button>();
    // The names are the keys that ShowScreen takes. The tests expect the set to start on
    // "wallet_screen" and the close button to return to it.
    set->screens = {{"wallet_screen", overview}, {"receive_screen", receive}};
    runner.Start();
  }
  // Owns the scene that the objects live in; the pointers below only refer into it.
  testing::SceneRunner runner;
  WalletHolderService* holder = nullptr;
  WalletScreenSet* set = nullptr;
  WalletScreen* overview = nullptr;
  ReceiveScreen* receive = nullptr;
};

TEST_F(ReceiveScreenTest, ShowsTheKeyItsCodeAndTheAirdropOnlyOffTheMainNetworkEveryTime) {
  EXPECT_TRUE(overview->Object().ActiveSelf()) << "the set starts on the overview";
  EXPECT_FALSE(receive->Object().ActiveSelf());
  // The main network comes twice, each time after a network that shows the button, so a button
  // left visible by the previous opening would be caught.
  struct Case {
    chain::Cluster cluster;
    bool airdrop;
  } cases[] = {{chain::Cluster::Development, true},
               {chain::Cluster::Main, false},
               {chain::Cluster::Test, true},
               {chain::Cluster::Custom, true},
               {chain::Cluster::Main, false}};
  for (const Case& c : cases) {
    // A new wallet for each pass, put in place before the screen is shown, so every opening has to
    // pick up the current network.
    FixedWallet wallet(c.cluster);
    holder->BaseWallet = &wallet;
    set->ShowScreen("receive_screen");
    runner.Frame();
    EXPECT_FALSE(overview->Object().ActiveSelf());
    EXPECT_EQ(receive->airdrop_btn->Object().ActiveSelf(), c.airdrop) << static_cast<int>(c.cluster);
    EXPECT_EQ(receive->publicKey_txt->text, Key);
    ASSERT_TRUE(receive->qrCode_img->texture);
    // Decoded on every pass, not just the first, so reopening the screen must leave a readable
    // code in place.
    EXPECT_EQ(Decode(*receive->qrCode_img->texture), Key);
    ASSERT_TRUE(receive->close_btn->Press());
    EXPECT_TRUE(overview->Object().ActiveSelf()) << "the close button goes back to the wallet screen";
    EXPECT_FALSE(receive->Object().ActiveSelf());
    // The wallet is destroyed at the end of this pass, so the holder must stop pointing at it
    // first.
    holder->BaseWallet = nullptr;
  }
}

TEST(WalletHolder, LampFollowsTheLastNoticeFromAnyThreadOnceTheMainThreadRunsIt) {
  testing::SceneRunner runner;
  GameObject& o = runner.scene.CreateObject("WalletHolder");
  auto& lamp = runner.scene.CreateObject("Lamp", &o);
  // The image shares its object with the button that is handed over as subscriptionImage, and the
  // colour checks below read this image.
  auto& image = lamp.AddComponent<engine::Image>();
  auto& walletHolder = o.AddComponent<WalletHolder>();
  walletHolder.subscriptionImage = &lamp.AddComponent<engine::Button>();
  walletHolder.subscription_txt = &runner.scene.CreateObject("Label", &o).AddComponent<engine::Text>();
  walletHolder.toggleWallet_btn = &runner.scene.CreateObject("Toggle", &o).AddComponent<engine::Button>();
  walletHolder.wallet = &runner.scene.CreateObject("Panel", &o);
  runner.Start();
  EXPECT_FALSE(walletHolder.wallet->ActiveSelf()) << "the panel starts hidden";
  // Two presses check both directions of the toggle, and each takes effect without a frame in
  // between.
  walletHolder.toggleWallet_btn->Press();
  EXPECT_TRUE(walletHolder.wallet->ActiveSelf());
  walletHolder.toggleWallet_btn->Press();
  EXPECT_FALSE(walletHolder.wallet->ActiveSelf());

  // Joining at once means the notice has been given before the next check, so the unchanged label
  // shows that it is waiting and not that the thread is late.
  std::thread([&] { walletHolder.CheckSubscription(true); }).join();
  EXPECT_EQ(walletHolder.subscription_txt->text, "") << "nothing changes off the main thread";
  // A frame runs the main loop once on this thread, and the waiting notice is applied there.
  runner.Frame();
  EXPECT_EQ(walletHolder.subscription_txt->text, "Subscribed");
  EXPECT_EQ(image.color.g, 1);
  // A subscription, then the connection closes: red and "Not Subscribed".
  std::thread([&] {
    // Both notices are given before a single frame runs, so they must be applied in the order they
    // came: the reverse order would leave the lamp on "Subscribed".
    walletHolder.CheckSubscription(true);
    walletHolder.CheckSubscription(false);
  }).join();
  runner.Frame();
  EXPECT_EQ(walletHolder.subscription_txt->text, "Not Subscribed");
  EXPECT_EQ(image.color.r, 1);
  // Green was 1 after the first notice, so checking red alone would also accept a lamp that had
  // turned yellow.
  EXPECT_EQ(image.color.g, 0);
}

}  // namespace
}  // namespace vantry
