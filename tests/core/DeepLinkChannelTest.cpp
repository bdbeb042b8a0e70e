/*
 * Runs listeners and senders of DeepLinkChannel in one process, over a Unix socket in a temporary
 * folder. Send can succeed before anyone reads the URL; it reaches the callback only when the
 * listener polls, so the tests poll through Drain or from a thread. The last two tests settle who
 * owns the path when a second Listen finds a socket there: a holder that polls keeps it, one that
 * does not answer loses it.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/DeepLinkChannel.h"

namespace vantry::core {
namespace {

class DeepLinkChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid keeps test processes that run side by side apart. The folder is removed but not
    // created here, so Listen has to make it.
    folder = std::filesystem::temp_directory_path() / ("vantry-dl-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    path = folder / "deeplink.sock";
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::vector<std::string> Drain(DeepLinkChannel& channel) {
    std::vector<std::string> got;
    // Polls up to 50 times with 2 ms pauses, about 100 ms in all, and stops after the first poll
    // that delivers something. A URL arriving later is not collected; an empty result means
    // nothing came.
    for (int i = 0; i < 50 && got.empty(); ++i) {
      channel.Poll([&](const std::string& url) { got.push_back(url); });
      if (got.empty()) ::usleep(2000);
    }
    return got;
  }
  std::filesystem::path folder, path;
};

TEST_F(DeepLinkChannelTest, SecondInstanceHandsItsUrlToTheListener) {
  DeepLinkChannel channel;
  ASSERT_TRUE(channel.Listen(path));
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  ASSERT_TRUE(DeepLinkChannel::Send(path, "vantry://onPhantomConnected?data=abc&nonce=x"));
  EXPECT_EQ(Drain(channel), (std::vector<std::string>{"vantry://onPhantomConnected?data=abc&nonce=x"}));
}

TEST_F(DeepLinkChannelTest, OnlyGameUrlsAreTaken) {
  DeepLinkChannel channel;
  ASSERT_TRUE(channel.Listen(path));
  // Send accepts this URL, yet it never reaches the callback: the scheme is checked on the
  // listening side.
  ASSERT_TRUE(DeepLinkChannel::Send(path, "https://evil.example/steal"));
  ASSERT_TRUE(DeepLinkChannel::Send(path, "vantry://ok"));
  EXPECT_EQ(Drain(channel), (std::vector<std::string>{"vantry://ok"}));
  // The prefix adds 9 bytes to MaxUrlBytes, so the URL is over the limit and Send itself refuses
  // it.
  EXPECT_FALSE(DeepLinkChannel::Send(path, "vantry://" + std::string(DeepLinkChannel::MaxUrlBytes, 'x')));
}

TEST_F(DeepLinkChannelTest, ALiveListenerKeepsItsSocket) {
  DeepLinkChannel first;
  ASSERT_TRUE(first.Listen(path));
  // The running game polls its channel once a frame.
  std::atomic<bool> stop{false};
  std::vector<std::string> got;
  // Must be running before the second Listen. Without these polls the first channel would look
  // like the NeverAccepts holder of the next test and lose its socket.
  std::thread frames([&] {
    while (!stop) {
      first.Poll([&](const std::string& url) { got.push_back(url); });
      ::usleep(2000);
    }
  });
  DeepLinkChannel second;
  auto refused = second.Listen(path);
  EXPECT_FALSE(refused) << "a running game keeps its channel";
  EXPECT_NE(refused.Error().find("another game"), std::string::npos) << refused.Error();
  EXPECT_TRUE(DeepLinkChannel::Send(path, "vantry://still-mine"));
  ::usleep(50000);
  // The 50 ms pause leaves room for roughly 25 polls, enough to pick up the URL. After the join,
  // got can be read without a lock.
  stop = true;
  frames.join();
  EXPECT_EQ(got, (std::vector<std::string>{"vantry://still-mine"}));
}

// Sockets whose game cannot answer: left by a game that died, held by one that never accepts (an idle
// automation run blocks on its input), and the same with its queue full of waiting peers. A new game takes
// each over, a later Send reaches the new game, and the old holder's exit leaves the new socket alone.
TEST_F(DeepLinkChannelTest, ASocketWhoseGameDoesNotAnswerIsTakenOver) {
  enum class Holder { Died, NeverAccepts, FullQueue };
  for (Holder holder : {Holder::Died, Holder::NeverAccepts, Holder::FullQueue}) {
    SCOPED_TRACE(static_cast<int>(holder));
    std::filesystem::remove_all(folder);
    auto old = std::make_unique<DeepLinkChannel>();
    std::vector<int> queued;
    if (holder == Holder::Died) {
      // No Listen has run in this case, so the test makes the folder itself, with the owner-only
      // mode Listen would give it. Closing a bound socket does not delete its file, which is what
      // a dead game leaves behind.
      std::filesystem::create_directories(folder);
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
      ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
      ::close(fd);
    } else {
      ASSERT_TRUE(old->Listen(path));
    }
    if (holder == Holder::FullQueue) {
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
      // A non-blocking connect to a Unix socket with a full queue fails with EAGAIN, where a
      // blocking one would wait. 64 is only an upper bound; the loop ends at the first refusal.
      for (int i = 0; i < 64; ++i) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // Kept open until the end of the pass, so these peers are still waiting while the new game
        // takes over.
        queued.push_back(fd);
        if (rc != 0) break;
      }
      ASSERT_EQ(errno, EAGAIN) << "the queue is full";
      EXPECT_FALSE(DeepLinkChannel::Send(path, "vantry://lost")) << "a full queue fails the hand-over, never hangs";
    }
    DeepLinkChannel fresh;
    ASSERT_TRUE(fresh.Listen(path));
    // Destroyed only after fresh owns the path: if the old channel deleted the socket file by
    // name, the Send below would find nothing.
    old.reset();
    ASSERT_TRUE(DeepLinkChannel::Send(path, "vantry://to-the-new-game"));
    EXPECT_EQ(Drain(fresh), (std::vector<std::string>{"vantry://to-the-new-game"}));
    for (int fd : queued) ::close(fd);
  }
  EXPECT_FALSE(DeepLinkChannel::Send(folder / "nobody.sock", "vantry://x"));
}

}  // namespace
}  // namespace vantry::core
