#pragma once
// Renderer: draws textures, rectangles and text through an SDL renderer (a window's, or a software one
// over an offscreen surface for headless screenshots). Uploaded textures are cached by Texture serial and
// dropped when their Texture is gone; text images are cached for the frames that use them and released at
// the end of a frame that did not. A picture copied unblended and stretched to the same size frame after
// frame (the gameplay background) is scaled once and kept at that size while it is drawn. Main thread only.

#include <SDL.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/Result.h"
#include "engine/DrawList.h"
#include "engine/Geometry.h"

typedef struct _TTF_Font TTF_Font;

namespace vantry::engine {

class Texture;
enum class TextAlign;

class Renderer {
 public:
  // Does not own `renderer`.
  Renderer(SDL_Renderer* renderer, std::string fontPath);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws through `renderer` from now on (a new output): every upload and text image is made again.
  void Retarget(SDL_Renderer* renderer);
  // `surface` is what `renderer` draws into (ABGR8888): from now on blended fills and blended copies that
  // are not turned are drawn straight into it by BlendBlitter, with the pixels SDL gives (the page; null:
  // SDL draws them).
  void BlitInto(SDL_Surface* surface);
  // Output size in pixels.
  int Width() const;
  int Height() const;

  // Held until the next drawing, and dropped when that is an opaque picture over the whole output.
  void Clear(Color color);
  // `dst` in pixels (centre and size, y down); `angle` degrees clockwise on screen.
  void DrawTexture(const std::shared_ptr<Texture>& texture, Box dst, float angle, Color tint, bool flipX = false);
  void FillRect(Box dst, Color color);
  // Limits drawing to `clip` (pixels, centre and size) until the next call; null draws everywhere.
  void SetClip(const Box* clip);
  // `wrap` false draws one line whatever its width: for texts already cut to fit, which measured at a scale
  // of one can come out a few pixels wider at the drawn size and would otherwise wrap their last characters.
  void DrawText(const std::string& text, int pixelSize, bool bold, Color color, Box dst, TextAlign align,
                bool wrap = true);
  void Present();
  // Releases text images not used since the last call and uploads of freed textures.
  void EndFrame();
  // Textures uploaded and still held (one per texture drawn at least once and not yet freed).
  std::size_t UploadCount() const { return _uploads.size(); }
  // Pictures kept scaled to the size they are drawn at (at most one per upload).
  std::size_t ScaledCount() const;
  // From now on every SDL call of drawing is also appended to `list` (null stops); `list` outlives that.
  void Record(DrawList* list);
  // The current output as RGBA rows, top to bottom.
  std::vector<std::uint8_t> ReadPixels();
  core::Status SavePng(const std::string& path);

 private:
  TTF_Font* Font(int pixelSize, bool bold);

  struct Uploaded {
    std::weak_ptr<Texture> source;
    SDL_Texture* texture;
    bool opaque;  // every texel has full alpha: drawn without blending when the tint is opaque too
    // The picture scaled to `scaledW` × `scaledH`, made when a stretched plain copy asks for the same size
    // as the one before it (`askedW` × `askedH`); freed at the end of a frame that did not draw it.
    SDL_Texture* scaled = nullptr;
    int scaledW = 0, scaledH = 0;
    int askedW = 0, askedH = 0;
    bool scaledUsed = false;
  };
  Uploaded* Upload(const std::shared_ptr<Texture>& texture);
  SDL_Texture* Scaled(Uploaded& u, const Texture& texture, int w, int h);
  // Recording (no-ops unless a DrawList is set).
  void RecordCall(const DrawList::Call& call);
  void RecordCopy(SDL_Texture* t, const SDL_FRect& rect, bool turned, double angle, bool flipX);
  void RecordPicture(SDL_Texture* t, int w, int h, std::uint32_t format, const void* pixels, int pitch);
  void Destroy(SDL_Texture* t);
  void DropPictures();  // every upload, scaled picture and text image
  struct CachedText {
    SDL_Texture* texture;
    int w, h;
    bool used;
    std::vector<std::uint8_t> pixels;  // RGBA, for BlendBlitter (made only while it draws)
  };
  // BlendBlitter's copy of `pixels` (`w` × `h`), SDL's clip and the colour and alpha modulation of `t`;
  // false when SDL is to draw it.
  bool Blit(const void* pixels, int w, int h, const SDL_FRect& rect, SDL_Texture* t);
  SDL_Renderer* _renderer;
  std::string _fontPath;
  std::map<std::uint64_t, Uploaded> _uploads;
  std::map<std::pair<int, bool>, TTF_Font*> _fonts;
  std::map<std::tuple<std::string, int, bool, std::uint32_t, int>, CachedText> _texts;
  void ClearNow();  // a held clear
  bool _clipped = false;
  SDL_Rect _clip{};  // as SDL has it, while `_clipped`
  SDL_Surface* _blitInto = nullptr;
  bool _clearHeld = false;
  std::array<Uint8, 4> _clear{};
  DrawList* _recording = nullptr;
  std::map<SDL_Texture*, int> _recorded;  // texture → its picture in `_recording`
};

}  // namespace vantry::engine
