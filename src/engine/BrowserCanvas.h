#pragma once
// BrowserCanvas: where the page's frames are drawn. A software renderer over a surface of our own in the
// pictures' format (RGBA bytes, as the canvas takes them), put into the page's canvas at each present through
// an ImageData over the module's memory: no copy into SDL's framebuffer, no conversion of every copy into the
// framebuffer's format, and SDL's per-pixel copy loop in JavaScript left out. Follows the window's size.
// Browser build only; main thread.

#include <SDL.h>

#include <cstddef>
#include <cstdint>

namespace vantry::engine {

class BrowserCanvas {
 public:
  explicit BrowserCanvas(SDL_Window* window);
  ~BrowserCanvas();
  BrowserCanvas(const BrowserCanvas&) = delete;
  BrowserCanvas& operator=(const BrowserCanvas&) = delete;

  // Null when the surface could not be made.
  SDL_Renderer* Renderer() const { return _renderer; }
  // What Renderer() draws into (ABGR8888); null with it.
  SDL_Surface* Surface() const { return _renderer ? _surface : nullptr; }
  // Makes the surface and its renderer again when the window's size changed; true when it did (textures
  // made on the old renderer are then gone).
  bool FollowWindowSize();
  // Puts the drawn frame into the canvas, every pixel made opaque first.
  void Present();
  // Sets the alpha of `count` RGBA pixels to full, leaving their colour. Every pixel is made opaque, as SDL's
  // own framebuffer copy does: blending leaves the colour as it is over an opaque pixel, but alpha may end a
  // step below full, and Chromium's putImageData divides the colour by alpha even on an opaque context.
  static void MakeOpaque(std::uint32_t* pixels, std::size_t count);

 private:
  void Make(int width, int height);
  SDL_Window* _window;
  SDL_Surface* _surface = nullptr;
  SDL_Renderer* _renderer = nullptr;
};

}  // namespace vantry::engine
