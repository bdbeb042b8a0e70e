/*
 * Keeps RGBA pixels that are given up front or drawn on first use. Deferred textures are also
 * listed, so DrawNextDeferred can draw them one by one before anyone asks. Pixels runs the draw
 * function under call_once, so threads that ask at the same time share one drawing.
 */
#include "engine/Texture.h"

#include <algorithm>
#include <atomic>
#include <deque>

namespace vantry::engine {

namespace {
std::atomic<std::uint64_t> nextSerial{1};

// Deferred textures in the order they were made, for DrawNextDeferred; entries of textures freed or drawn
// meanwhile are skipped there and pruned when the list grows. Any thread, under the mutex.
struct Undrawn {
  std::mutex mutex;
  std::deque<std::weak_ptr<Texture>> textures;
  std::size_t pruneAt = 256;
};
Undrawn& UndrawnTextures() {
  static Undrawn undrawn;
  return undrawn;
}
}  // namespace

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba)
    : _width(width), _height(height), _rgba(std::move(rgba)), _serial(nextSerial++) {
  // Makes the buffer exactly four bytes a pixel, 16 for 2 × 2: a short one is padded with zeros
  // and a long one is cut.
  _rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
}

Texture::Texture(int width, int height, std::function<std::vector<std::uint8_t>()> draw)
    : _width(width), _height(height), _deferred(std::make_unique<Deferral>()), _serial(nextSerial++) {
  _deferred->draw = std::move(draw);
}

std::shared_ptr<Texture> Texture::Deferred(int width, int height, std::function<std::vector<std::uint8_t>()> draw) {
  std::shared_ptr<Texture> texture(new Texture(width, height, std::move(draw)));
  Undrawn& undrawn = UndrawnTextures();
  std::lock_guard lock(undrawn.mutex);
  // Held weakly, so waiting in the list does not keep a texture alive.
  undrawn.textures.push_back(texture);
  if (undrawn.textures.size() >= undrawn.pruneAt) {
    auto& list = undrawn.textures;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::weak_ptr<Texture>& t) {
                                auto held = t.lock();
                                return !held || held->Drawn();
                              }),
               list.end());
    // Pruning next waits until the list has doubled, which keeps its cost per texture low: 300
    // left means 600, and 100 left means 256.
    undrawn.pruneAt = std::max<std::size_t>(256, undrawn.textures.size() * 2);
  }
  return texture;
}

// The acquire pairs with the release store in Pixels, so a thread that sees true also sees the
// finished pixels.
bool Texture::Drawn() const { return !_deferred || _deferred->drawn.load(std::memory_order_acquire); }

bool Texture::DrawNextDeferred() {
  Undrawn& undrawn = UndrawnTextures();
  std::shared_ptr<Texture> next;
  {
    std::lock_guard lock(undrawn.mutex);
    while (!next && !undrawn.textures.empty()) {
      next = undrawn.textures.front().lock();
      undrawn.textures.pop_front();
      if (next && next->Drawn()) next.reset();
    }
  }
  if (!next) return false;
  // Drawn outside the lock, so a slow drawing does not hold up threads that make textures. `next`
  // keeps the texture alive meanwhile.
  next->Draw();
  return true;
}

const std::vector<std::uint8_t>& Texture::Pixels() const {
  if (_deferred)
    std::call_once(_deferred->once, [this] {
      // Other callers wait in call_once until this is done. If drawing throws, the flag stays
      // unset and the next call tries again.
      _rgba = _deferred->draw();
      _rgba.resize(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height) * 4);
      // Lets go of whatever the draw function captured, as it is not needed after a successful
      // drawing.
      _deferred->draw = nullptr;
      _deferred->drawn.store(true, std::memory_order_release);
    });
  return _rgba;
}

std::shared_ptr<Texture> Texture::Solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                        std::uint8_t a) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
    px[i + 3] = a;
  }
  return Create(width, height, std::move(px));
}

}  // namespace vantry::engine
