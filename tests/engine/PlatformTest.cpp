/*
 * Exercises the platform layer through its real parts: the SDL back end draws and reads back a
 * frame, the URL opener starts a shell program, and Application serves files and preferences from
 * disk. Each test sets up its surroundings first, either SDL's driver variables or a fresh folder,
 * and puts them away at its end. Results are checked from outside where possible, by reading
 * pixels or the files left on disk.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/TestFolder.h"
#include "core/AtomicFile.h"
#include "core/DiskStorage.h"
#include "engine/Application.h"
#include "engine/DesktopUrlOpener.h"
#include "engine/HeadlessPlatform.h"
#include "engine/Input.h"
#include "engine/Renderer.h"
#include "engine/SdlPlatform.h"
#include "engine/Texture.h"

namespace vantry::engine {
namespace {

namespace fs = std::filesystem;

const char* const Font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The desktop back end end to end on SDL's dummy video driver: a window, a frame with a texture drawn,
// the picture read back, and a present.
TEST(SdlPlatformTest, DrawsAFrameOnTheDummyDriver) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The driver variables must be set before this call, because SDL reads them when its video and
  // audio start.
  auto opened = SdlPlatform::Open("Vantry test", 120, 200, Font, "");
  ASSERT_TRUE(opened) << opened.Error();
  SdlPlatform& platform = *opened.Value();
  EXPECT_FALSE(platform.Headless());
  ASSERT_NE(platform.FrameRenderer(), nullptr);
  Renderer& renderer = *platform.FrameRenderer();
  ASSERT_EQ(renderer.Width(), 120);
  ASSERT_EQ(renderer.Height(), 200);

  EXPECT_TRUE(platform.PollInput()) << "nobody closed the window";
  renderer.Clear({0, 0, 1, 1});
  auto texture = Texture::Solid(10, 10, 255, 128, 0);
  renderer.DrawTexture(texture, {{30, 40}, {20, 20}}, 0, {1, 1, 1, 1});
  auto pixels = renderer.ReadPixels();
  ASSERT_EQ(pixels.size(), 120u * 200u * 4u);
  auto at = [&](int x, int y) {
    // Rows run from the top, 120 pixels of four bytes each, so at(30, 40) starts at byte (40 * 120
    // + 30) * 4 = 19320.
    const std::size_t i = (static_cast<std::size_t>(y) * 120 + static_cast<std::size_t>(x)) * 4;
    return std::vector<int>{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  };
  EXPECT_EQ(at(30, 40), (std::vector<int>{255, 128, 0, 255})) << "the texture, scaled to its box";
  // The box is given by its centre: {30, 40} sized {20, 20} spans x 20 to 40 and y 30 to 50. This
  // point lies near its top left corner and would miss the texture if {30, 40} were taken as the
  // corner.
  EXPECT_EQ(at(22, 32), (std::vector<int>{255, 128, 0, 255}));
  EXPECT_EQ(at(45, 40), (std::vector<int>{0, 0, 255, 255})) << "outside the box: the clear colour";
  EXPECT_EQ(at(100, 180), (std::vector<int>{0, 0, 255, 255}));
  platform.Present();
  EXPECT_TRUE(platform.PollInput());
  // Destroys the platform while SDL's video is still up; the references platform and renderer must
  // not be used after this.
  opened.Value().reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// The URL reaches the program as one argument: what it holds never changes what runs. Every URL is
// recorded, whether a program runs or not.
TEST(DesktopUrlOpenerTest, TheUrlIsOneArgumentAndAlwaysRecorded) {
  const fs::path folder = vantry::testing::FreshTestFolder("vantry-opener");
  fs::create_directories(folder);
  const fs::path out = folder / "opened.txt";
  const std::string url = "https://example.com/?a=1;touch " + (folder / "pwned").string() + "&b=$(id)`id`";
  // With sh -c, the first argument after the script is $0 (the output path) and the next is $1
  // (the URL). The script writes a ".part" file and renames it, so once the output exists it is
  // complete.
  DesktopUrlOpener opener({"/bin/sh", "-c", "printf %s \"$1\" > \"$0.part\" && mv \"$0.part\" \"$0\"", out.string()},
                          false);
  opener.Open(url);
  // The program runs on its own, so its file is polled for, at most 200 times 10 ms, about 2
  // seconds.
  for (int i = 0; i < 200 && !fs::exists(out); ++i) ::usleep(10000);
  EXPECT_EQ(core::ReadWholeFile(out), url);
  // Had a shell parsed the URL, the part after the semicolon would have created this file.
  EXPECT_FALSE(fs::exists(folder / "pwned"));
  EXPECT_EQ(opener.Opened(), (std::vector<std::string>{url}));

  DesktopUrlOpener recordOnly({}, false);
  recordOnly.Open("vantry://x");
  recordOnly.Open("https://y");
  EXPECT_EQ(recordOnly.Opened(), (std::vector<std::string>{"vantry://x", "https://y"}));
  fs::remove_all(folder);
}

// Game code reaches the platform's opener, files and preferences through Application, and nothing else.
TEST(PlatformServicesTest, ApplicationServesThePlatformsOpenerAndStorage) {
  const fs::path folder = vantry::testing::FreshTestFolder("vantry-platform");
  // Written before the storage is attached, so that the 7 read below can only come from disk.
  ASSERT_TRUE(core::WriteFileAtomically(folder / "config" / "prefs.json", R"({"HighestScore":7})"));
  {
    HeadlessPlatform platform(64, 64, Font);
    platform.UseUrlOpener(std::make_unique<DesktopUrlOpener>(std::vector<std::string>{}, false));
    platform.UseStorage(std::make_unique<core::DiskStorage>(folder / "data"),
                        std::make_unique<core::DiskStorage>(folder / "config"), "prefs.json");
    Application::SetPlatform(&platform);
    EXPECT_EQ(Application::Preferences().GetInt("HighestScore"), 7);
    Application::Preferences().SetInt("HighestScore", 8);
    ASSERT_TRUE(Application::Preferences().Save());
    ASSERT_TRUE(Application::DataFiles().WriteAtomically("wallet.keystore", "k", core::Storage::Access::Private));
    Application::OpenURL("https://example.com");
    EXPECT_EQ(platform.Urls().Opened(), (std::vector<std::string>{"https://example.com"}));
    // Application holds a plain pointer to the platform, which dies at the end of this block, so
    // it is detached first.
    Application::SetPlatform(nullptr);
  }
  EXPECT_EQ(core::ReadWholeFile(folder / "config" / "prefs.json"), R"({"HighestScore":8})");
  EXPECT_EQ(core::ReadWholeFile(folder / "data" / "wallet.keystore"), "k");
  fs::remove_all(folder);
}

}  // namespace
}  // namespace vantry::engine
