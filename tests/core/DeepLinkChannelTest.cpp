#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "core/DeepLinkChannel.h"

namespace vantry::core {
namespace {

class DeepLinkChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("vantry-dl-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    path = folder / "deeplink.sock";
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::vector<std::string> Drain(DeepLinkChannel& channel) {
    std::vector<std::string> got;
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
  ASSERT_TRUE(DeepLinkChannel::Send(path, "https://evil.example/steal"));
  ASSERT_TRUE(DeepLinkChannel::Send(path, "vantry://ok"));
  EXPECT_EQ(Drain(channel), (std::vector<std::string>{"vantry://ok"}));
  EXPECT_FALSE(DeepLinkChannel::Send(path, "vantry://" + std::string(DeepLinkChannel::MaxUrlBytes, 'x')));
}

TEST_F(DeepLinkChannelTest, LeftoverSocketIsReplacedButALiveListenerIsNot) {
  {
    DeepLinkChannel first;
    ASSERT_TRUE(first.Listen(path));
    DeepLinkChannel second;
    EXPECT_FALSE(second.Listen(path)) << "a running game keeps its channel";
  }
  // A game that died without cleaning up leaves the socket file behind.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  DeepLinkChannel again;
  EXPECT_TRUE(again.Listen(path));
  EXPECT_FALSE(DeepLinkChannel::Send(folder / "nobody.sock", "vantry://x"));
}

}  // namespace
}  // namespace vantry::core
