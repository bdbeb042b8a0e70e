#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../support/TestFolder.h"
#include "core/MainLoop.h"
#include "engine/AudioBackend.h"

namespace vantry::engine {
namespace {

namespace fs = std::filesystem;

// A mono 16-bit 22050 Hz tone of `seconds`: what the game's clips are, so the mixer converts it.
void WriteWav(const fs::path& path, double seconds) {
  const std::uint32_t rate = 22050, samples = static_cast<std::uint32_t>(rate * seconds), bytes = samples * 2;
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(rate), u32(rate * 2);
  u16(2), u16(16), out.write("data", 4), u32(bytes);
  for (std::uint32_t i = 0; i < samples; ++i) u16(static_cast<std::uint16_t>(std::lround(8000 * std::sin(i * 0.05))));
}

class MixerAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    folder = testing::FreshTestFolder("vantry-audio");
    fs::create_directories(folder);
    WriteWav(folder / "short.wav", 0.25);
    WriteWav(folder / "long.wav", 1.0);
  }
  void TearDown() override {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    fs::remove_all(folder);
  }
  // Runs the main loop's passes until `done` or 10 s.
  template <class Done>
  static bool Pump(Done done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until) core::MainLoop::Main().Idle(0.01);
    return done();
  }
  fs::path folder;
};

TEST_F(MixerAudioTest, ALoopIsLoadedOffTheMainThreadAndTheLastOneAskedForPlays) {
  MixerAudio audio(folder.string());
  audio.PlayLoop("short", 1);
  EXPECT_EQ(audio.Looping(), "short");
  EXPECT_EQ(Mix_Playing(0), 0) << "loading does not hold up the caller; the loop starts on a later pass";
  audio.PlayLoop("long", 1);  // asked for while the first still loads
  ASSERT_TRUE(Pump([] { return Mix_Playing(0) != 0; }));
  EXPECT_EQ(audio.Looping(), "long");
  Mix_Chunk* playing = Mix_GetChunk(0);
  ASSERT_NE(playing, nullptr);
  // 1 s at the device's 44100 Hz, 16-bit stereo, against 0.25 s.
  EXPECT_GT(playing->alen, 44100u * 4 / 2) << "the clip asked for last is the one looping";

  // Once loaded, a clip loops at once.
  audio.PlayLoop("short", 1);
  ASSERT_TRUE(Pump([] { return Mix_GetChunk(0) && Mix_GetChunk(0)->alen < 44100u * 4 / 2; }));
  audio.PlayLoop("long", 1);
  EXPECT_GT(Mix_GetChunk(0)->alen, 44100u * 4 / 2);
}

TEST_F(MixerAudioTest, AMissingClipStaysSilentAndAnAudioGoneBeforeItsLoadEndsIsNotTouched) {
  {
    MixerAudio audio(folder.string());
    audio.PlayLoop("missing", 1);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    Pump([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_EQ(Mix_Playing(0), 0);
    audio.PlayLoop("short", 1);
    ASSERT_TRUE(Pump([] { return Mix_Playing(0) != 0; })) << "a later loop still plays";
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  {
    MixerAudio audio(folder.string());
    audio.PlayLoop("long", 1);
  }  // gone while its loop may still load: the completion posted afterwards must find nothing to touch
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  Pump([&] { return std::chrono::steady_clock::now() > until; });
}

}  // namespace
}  // namespace vantry::engine
