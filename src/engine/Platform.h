#pragma once
// Platform: the back end under the engine — window or none, input, drawing, audio, opening URLs.
// SdlPlatform is the desktop's; HeadlessPlatform runs without a window at fixed steps for tests and
// automation. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "core/Result.h"
#include "engine/AudioBackend.h"

namespace vantry::engine {

class Renderer;
class Scene;

class Platform {
 public:
  virtual ~Platform() = default;
  virtual bool Headless() const = 0;
  // Fills this frame's Input. Returns false when the user closed the window.
  virtual bool PollInput() = 0;
  // The renderer to draw this frame into, or null when frames are not drawn.
  virtual Renderer* FrameRenderer() = 0;
  virtual void Present() = 0;
  // Draws `scene` now and writes the picture as PNG.
  virtual core::Status Screenshot(Scene& scene, const std::string& path) = 0;
  virtual AudioBackend& Audio() = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
};

}  // namespace vantry::engine
