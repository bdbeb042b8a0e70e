// A submission signed in the deep-link wallet: the dev node's stand-in for the wallet app answers each link
// the wallet opens and hands the redirect back over the deep-link channel, which the loop here polls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../support/DevNodeProcess.h"
#include "../support/SceneRunner.h"
#include "chain/Keypair.h"
#include "chain/PhantomWallet.h"
#include "core/DeepLinkChannel.h"
#include "core/DeepLinkInbox.h"
#include "core/DiskStorage.h"
#include "highscore/HighscoreService.h"
#include "services/Messages.h"
#include "wallet/TransactionService.h"
#include "wallet/WalletHolderService.h"

// POSIX leaves the declaration of environ to the program. It is handed to posix_spawn so that the
// child inherits this process's environment.
extern char** environ;

namespace vantry {
namespace {

namespace fs = std::filesystem;
using testing::DevNodeProcess;
using testing::SceneRunner;

// Three steps up from this source file: highscore, then tests, then the repository root. The path
// comes from __FILE__, so a build that passes relative source paths makes it depend on the
// directory the test is started in.
const fs::path Repo = fs::weakly_canonical(fs::path(__FILE__)).parent_path().parent_path().parent_path();

// Starts the stand-in on `url`; it delivers the redirect to `socket` and exits once the channel has taken it.
pid_t StartStandIn(const fs::path& keypair, const fs::path& socket, const std::string& rpc, const std::string& url) {
  std::vector<std::string> args = {(Repo / "devnode" / "wallet-app").string(),
                                   "--keypair",
                                   keypair.string(),
                                   "--rpc",
                                   rpc,
                                   "--socket",
                                   socket.string(),
                                   url};
  // argv holds only pointers into the strings of args, so args must be complete before this loop
  // and stay unchanged until the spawn. The list has to end with a null pointer.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only the child's standard output is discarded; its standard error still reaches the test's own
  // output.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawn returns an error number instead of setting errno, and pid has a meaning only when
  // that number is 0.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// The exit code of a stand-in that has ended, or none while it runs.
std::optional<int> Ended(pid_t pid) {
  int status = 0;
  // With WNOHANG waitpid gives 0 while the child runs and the pid once it has ended. That
  // successful call also reaps the child, so a second call for the same pid gives none.
  if (::waitpid(pid, &status, WNOHANG) != pid) return std::nullopt;
  // A child ended by a signal has no exit code; -1 cannot be confused with a real one, which lies
  // between 0 and 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HighscoreDeepLinkTest, TheWalletAppSignsTheWriteAndTheScoreLands) {
  // The process id keeps test processes that run side by side out of each other's folder. Removing
  // it first clears what an ended process with the same id may have left.
  const fs::path folder = fs::temp_directory_path() / ("vantry-highscore-deeplink-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  DevNodeProcess node({"--confirm-ms", "50", "--finalize-ms", "150"});
  core::DeepLinkChannel channel;
  ASSERT_TRUE(channel.Listen(folder / "deeplink.sock"));
  std::vector<pid_t> standIns;

  // Declared before the runner and therefore destroyed after it, so the storage outlives the scene
  // whose wallet is given a pointer to it.
  core::DiskStorage files(folder);
  SceneRunner runner;
  auto& holder = runner.scene.CreateObject("WalletHolderService").AddComponent<WalletHolderService>();
  runner.scene.CreateObject("TransactionService").AddComponent<TransactionService>();
  auto& highscores = runner.scene.CreateObject("HighscoreService").AddComponent<HighscoreService>();
  chain::PhantomWalletSettings settings;
  settings.storage = &files;
  settings.stateFile = "phantom-wallet.json";
  // Every launch names the same keypair file, so the link to sign is answered with the keypair
  // that answered the connect link.
  holder.DeeplinkWallet = std::make_shared<chain::PhantomWallet>(
      std::make_shared<chain::RpcClient>(node.Rpc()), chain::Cluster::Development, settings,
      [&](const std::string& url) {
        standIns.push_back(StartStandIn(folder / "wallet.json", folder / "deeplink.sock", node.Rpc(), url));
      });
  runner.Start();
  int loaded = 0;
  runner.router->AddHandler(
      Handler<NewHighscoreLoadedMessage>::From([&](const NewHighscoreLoadedMessage&) { ++loaded; }));
  // Each frame also hands the channel's redirects to the inbox, as the game's loop does.
  auto pollingUntil = [&](const std::function<bool()>& done) {
    // The predicate is copied into the returned lambda, since the std::function parameter is gone
    // by the time the runner calls it. Everything else is held by reference.
    return [&, done] {
      channel.Poll([](const std::string& url) { core::DeepLinkInbox::Main().Deliver(url); });
      return done();
    };
  };

  auto login = holder.Login(false);
  ASSERT_TRUE(runner.RunUntil(pollingUntil([&] { return login.IsDone(); }), 30));
  auto account = login.Result();
  ASSERT_TRUE(account) << account.Error();

  NftMetadata metadata;
  // A newly generated mint has no score from an earlier run, so the 300 found below can only come
  // from this submission.
  metadata.mint = chain::Keypair::Generate().PublicKey().ToBase58();
  auto nft = std::make_shared<VantryNft>(std::move(metadata));
  runner.router->RaiseMessage(NftArrivedMessage(nft));
  // The wallet app's account starts empty: the submission tops it up first.
  auto submission = highscores.SafeHighScore(nft, 300);
  ASSERT_TRUE(runner.RunUntil(pollingUntil([&] { return submission.IsDone(); }), 60));
  const HighscoreSubmission done = submission.Result();
  ASSERT_TRUE(done.Sent()) << OutcomeName(done.outcome) << ": " << done.reason;
  ASSERT_TRUE(done.signature);
  EXPECT_EQ(runner.Count("Sending transaction using: PhantomWallet"), 1u) << ::testing::PrintToString(runner.notices);
  // The wait is for exactly one message: the one for the score read back after the submission,
  // since a read that finds no account raises none.
  ASSERT_TRUE(runner.RunUntil(pollingUntil([&] { return loaded == 1; }), 20))
      << ::testing::PrintToString(runner.notices);
  HighscoreEntry* entry = highscores.GetHighscoreForPubkey(nft->MetaplexData.mint);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Highscore, 300u);
  ASSERT_EQ(standIns.size(), 2u) << "one connect, one signature";
  for (pid_t pid : standIns) {
    std::optional<int> code;
    ASSERT_TRUE(runner.RunUntil(pollingUntil([&] { return (code = Ended(pid)).has_value(); }), 10));
    EXPECT_EQ(code, 0);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace vantry
