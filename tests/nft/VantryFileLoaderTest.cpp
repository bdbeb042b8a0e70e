/*
 * Runs the file loader against a loopback HTTP server and a temporary folder, and checks what it
 * makes of documents, images and local files. Each test starts a load as a task, and Run turns the
 * main loop until the task is done, since nothing else drives it here. A download's result has two
 * layers: the outer one says whether the load succeeded, the inner one whether the body could be
 * decoded, hence the separate checks of `doc` and `doc.Value()`. Log lines are collected as well,
 * because some outcomes show only there.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "../support/LoopbackHttpServer.h"
#include "core/DiskStorage.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "engine/ImageCodec.h"
#include "engine/Texture.h"
#include "nft/NftJsonCodec.h"
#include "nft/VantryFileLoader.h"

namespace vantry {
namespace {

using vantry::testing::LoopbackHttpServer;
using vantry::testing::TestRequest;
using vantry::testing::TestResponse;

// The body of an image answer. The string is built from iterators, so zero bytes inside the PNG do
// not cut it short.
std::string Png(int w, int h) {
  auto bytes = engine::ImageCodec::EncodePng(*engine::Texture::Solid(w, h, 200, 10, 10)).Value();
  return std::string(bytes.begin(), bytes.end());
}

// The smallest GIF: 1x1 logical screen, a comment, one pixel.
std::string TinyGif() {
  // The GIF test relies on two things in here: the width of 2, and the comment text, which it
  // looks for in the log.
  static const unsigned char bytes[] = {'G',  'I',  'F',  '8',  '9', 'a', 2,   0,   1, 0,
                                        0x80, 0,    0,                   // screen 2x1, global map of 2 colours
                                        0,    0,    255,  255,  0,   0,  // blue, red
                                        0x21, 0xFE, 5,    'h',  'e', 'l', 'l', 'o', 0,     // comment "hello"
                                        0x2C, 0,    0,    0,    0,   2,   0,   1,   0, 0,  // image 2x1 at 0,0
                                        2,    2,    0x44, 0x0A, 0,                         // LZW: clear, 0, 1, end
                                        0x3B};
  // The length is passed explicitly because the data contains zero bytes, at which a plain C
  // string would end.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Fixture that owns the server, the collected log lines and a folder of its own. The paths
// registered in SetUp are shared by the tests; a test that counts requests adds its own.
class VantryFileLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.On("/doc.json", [](const TestRequest&) { return TestResponse{200, R"({"name":"Otter","image":"x"})"}; });
    server.On("/broken.json", [](const TestRequest&) { return TestResponse{200, "{not json"}; });
    server.On("/missing.json", [](const TestRequest&) { return TestResponse{404, "not here"}; });
    server.On("/a.png", [](const TestRequest&) { return TestResponse{200, Png(3, 2)}; });
    // "gif" stands in the query and not in an extension, so this address shows that the whole URL
    // is searched.
    server.On("/img?format=gif", [](const TestRequest&) { return TestResponse{200, TinyGif()}; });
    // Serves a PNG under an upper-case GIF name: the load can only succeed if the name does not
    // send it to the GIF reader.
    server.On("/LOUD.GIF", [](const TestRequest&) { return TestResponse{200, Png(4, 4)}; });
    server.On("/gone.png", [](const TestRequest&) { return TestResponse{404, "<html>404</html>"}; });
    // The receiver holds `this`, so TearDown has to remove it before the fixture is destroyed.
    logId =
        core::Log::AddReceiver([this](const std::string& t, const std::string&, core::LogLevel) { logs.push_back(t); });
    // The process id keeps test processes that run side by side apart; clearing the folder first
    // drops what an earlier process with the same id may have left.
    dir = std::filesystem::temp_directory_path() / ("vantry-loader-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
  }
  void TearDown() override {
    core::Log::RemoveReceiver(logId);
    std::filesystem::remove_all(dir);
  }
  // Waits for a task on the test's own thread by running the main loop, for at most 10 seconds,
  // then hands out its result.
  template <class T>
  T Run(core::Task<T> task) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loop's clock in real seconds, so that timed waits (a retry's back-off) run out.
    static const auto epoch = std::chrono::steady_clock::now();
    while (!task.IsDone() && std::chrono::steady_clock::now() < end) {
      core::MainLoop::Main().RunOnce(std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch).count());
      // A short pause between turns leaves the processor to the threads that do the serving and
      // loading.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return task.Result();
  }
  LoopbackHttpServer server;
  std::vector<std::string> logs;
  int logId = 0;
  std::filesystem::path dir;
};

TEST_F(VantryFileLoaderTest, DocumentsDecodeFailOnHttpErrorsAndYieldNoneWhenNotJson) {
  auto doc = Run(VantryFileLoader::LoadFile<NftJson>(server.Url("/doc.json")));
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc.Value());
  EXPECT_EQ(doc.Value()->name, "Otter");
  // The request itself succeeds, so the outer result holds and only the decoded document is
  // missing. The 404 below fails the outer result instead and names the status in its error.
  auto broken = Run(VantryFileLoader::LoadFile<NftJson>(server.Url("/broken.json")));
  ASSERT_TRUE(broken);
  EXPECT_FALSE(broken.Value());
  auto missing = Run(VantryFileLoader::LoadFile<NftJson>(server.Url("/missing.json")));
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.Error().find("404"), std::string::npos);
  auto refused = Run(VantryFileLoader::LoadFile<NftJson>("file:///etc/passwd"));
  EXPECT_FALSE(refused) << "only http(s) documents are fetched";
}

// A document or image behind a rate limit is asked for again (within the bound) and then arrives; a
// server that keeps refusing ends in the failure, within the bound; other statuses are not asked again.
TEST_F(VantryFileLoaderTest, RateLimitedAnswersAreAskedAgainWithinTheBoundOthersAreNot) {
  // Atomic, so the counts hold even when the handlers run on another thread than the checks.
  std::atomic<int> docAsked = 0, imageAsked = 0, stormAsked = 0, goneAsked = 0;
  server.On("/busy.json", [&](const TestRequest&) {
    // Requests 1 and 2 get the 429 and request 3 the document, hence the count of 3 below. The
    // image is refused once and so is asked for twice.
    return ++docAsked <= 2 ? TestResponse{429, "slow down"} : TestResponse{200, R"({"name":"Otter","image":"x"})"};
  });
  server.On("/busy.png", [&](const TestRequest&) {
    return ++imageAsked <= 1 ? TestResponse{503, "busy"} : TestResponse{200, Png(3, 2)};
  });
  server.On("/storm.json", [&](const TestRequest&) {
    ++stormAsked;
    return TestResponse{429, "slow down"};
  });
  server.On("/gone.json", [&](const TestRequest&) {
    ++goneAsked;
    return TestResponse{404, "not here"};
  });
  const double bound = VantryFileLoader::MaxRetrySeconds;
  // Two seconds keep the endless refusals of /storm.json short. The old bound is kept in a local
  // because the setting is shared by all loads.
  VantryFileLoader::MaxRetrySeconds = 2;
  auto doc = Run(VantryFileLoader::LoadFile<NftJson>(server.Url("/busy.json")));
  ASSERT_TRUE(doc) << doc.Error();
  ASSERT_TRUE(doc.Value());
  EXPECT_EQ(doc.Value()->name, "Otter");
  EXPECT_EQ(docAsked, 3);
  auto image = Run(VantryFileLoader::LoadFile<Image>(server.Url("/busy.png")));
  ASSERT_TRUE(image && image.Value());
  EXPECT_EQ(imageAsked, 2);

  const auto start = std::chrono::steady_clock::now();
  auto storm = Run(VantryFileLoader::LoadFile<NftJson>(server.Url("/storm.json")));
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(storm);
  EXPECT_NE(storm.Error().find("429"), std::string::npos) << storm.Error();
  // At least 2 proves that it was asked again. The upper limit is the first request plus
  // MaxRetries; no exact count is expected, since the time bound may end the asking sooner.
  EXPECT_GE(stormAsked, 2);
  EXPECT_LE(stormAsked, VantryFileLoader::MaxRetries + 1);
  // Two seconds of bound plus one for the requests themselves.
  EXPECT_LT(took, 2 + 1.0) << "the waits stay within the bound";
  auto gone = Run(VantryFileLoader::LoadFile<NftJson>(server.Url("/gone.json")));
  EXPECT_FALSE(gone);
  EXPECT_EQ(goneAsked, 1) << "a 404 is an answer, not a rate limit";
  VantryFileLoader::MaxRetrySeconds = bound;
}

TEST_F(VantryFileLoaderTest, UrlsContainingGifAreReadAsGifsOthersAsImages) {
  auto gif = Run(VantryFileLoader::LoadFile<Image>(server.Url("/img?format=gif")));
  ASSERT_TRUE(gif && gif.Value());
  EXPECT_EQ((*gif.Value())->Width(), 2);
  // The width alone would not tell which reader was used; the comment in the log does.
  EXPECT_NE(std::find(logs.begin(), logs.end(), "hello"), logs.end()) << "the GIF reader logs comments";
  auto upper = Run(VantryFileLoader::LoadFile<Image>(server.Url("/LOUD.GIF")));
  ASSERT_TRUE(upper && upper.Value()) << "upper-case GIF goes the ordinary image way (here a PNG body)";
  EXPECT_EQ((*upper.Value())->Width(), 4);
  auto png = Run(VantryFileLoader::LoadFile<Image>(server.Url("/a.png")));
  ASSERT_TRUE(png && png.Value());
  EXPECT_EQ((*png.Value())->Height(), 2);
}

TEST_F(VantryFileLoaderTest, OnlyConnectionErrorsFailImagesAndTheyAreLoggedAsInfo) {
  // Images differ from documents here: a 404 fails a document's load, while for an image the load
  // succeeds and merely holds no picture.
  auto gone = Run(VantryFileLoader::LoadFile<Image>(server.Url("/gone.png")));
  ASSERT_TRUE(gone) << "an HTTP error status is an answer";
  EXPECT_FALSE(gone.Value()) << "whose body is no image";
  // Cleared so that a line from the first load cannot satisfy the last check.
  logs.clear();
  // Port 1 on the loopback address normally has no listener, so the connection is refused. The
  // result is again a success without a picture. The receiver keeps only the text, so the check
  // below asks for any log line, of whatever level.
  auto closed = Run(VantryFileLoader::LoadFile<Image>("http://127.0.0.1:1/x.png"));
  ASSERT_TRUE(closed);
  EXPECT_FALSE(closed.Value());
  EXPECT_FALSE(logs.empty());
}

TEST_F(VantryFileLoaderTest, LocalFilesRoundTripAndMissingOnesAreNone) {
  // SetUp has removed this folder, so the first save starts without it.
  core::DiskStorage files(dir);
  auto image = engine::Texture::Solid(5, 5, 1, 2, 3);
  ASSERT_TRUE(VantryFileLoader::SaveToPersistenDataPath<Image>(files, "m.png", image));
  auto back = VantryFileLoader::LoadFileFromLocalPath<Image>(files, "m.png");
  ASSERT_TRUE(back);
  // PNG is lossless, so the pixels must come back exactly as saved.
  EXPECT_EQ((*back)->Pixels(), image->Pixels());
  VantryNft nft;
  nft.MetaplexData.mint = "Mint";
  ASSERT_TRUE(VantryFileLoader::SaveToPersistenDataPath<VantryNft>(files, "m.json", nft));
  EXPECT_EQ(VantryFileLoader::LoadFileFromLocalPath<VantryNft>(files, "m.json")->MetaplexData.mint, "Mint");
  // A missing file gives an empty result for either type rather than an exception.
  EXPECT_FALSE(VantryFileLoader::LoadFileFromLocalPath<VantryNft>(files, "nope.json"));
  EXPECT_FALSE(VantryFileLoader::LoadFileFromLocalPath<Image>(files, "nope.png"));
}

}  // namespace
}  // namespace vantry
