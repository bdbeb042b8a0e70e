/*
 * Draws the game's pictures in code, from simple shapes and per-texel colour functions. The public
 * Artwork methods hand a drawing function and its arguments to Kept, which returns the live
 * texture already made for those arguments or a new deferred one. The drawing runs later, on
 * whichever thread first needs the texels, so the drawing functions use nothing but their
 * arguments and constants. They blend shapes into a Picture from back to front, where the order of
 * calls decides what covers what, and Rgba turns the result into bytes.
 */
#include "game/Artwork.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Texture.h"

namespace vantry {

using engine::Color;

namespace {

constexpr float Pi = 3.14159265f;

// Alpha is mixed too; a `t` outside 0..1 gives the nearer end colour.
Color Mix(Color a, Color b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// A factor above 1 brightens until a channel reaches 1; alpha is kept.
Color Shade(Color c, float k) {
  return {std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f), std::clamp(c.b * k, 0.0f, 1.0f), c.a};
}
// Turns a signed distance to a shape's edge, in texels and positive inside, into cover: 0 from
// half a texel outside, 0.5 on the edge, 1 from half a texel inside. This gives the shapes a soft
// edge one texel wide.
float Coverage(float distanceInside) { return std::clamp(distanceInside + 0.5f, 0.0f, 1.0f); }

// Floating-point RGBA canvas with "over" blending; converted to a texture at the end.
class Picture {
 public:
  // Both sides are widened before the multiplication, so the product is not computed in int.
  Picture(int w, int h)
      : _w(w), _h(h), _px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), Color{0, 0, 0, 0}) {}
  int W() const { return _w; }
  int H() const { return _h; }

  void Blend(int x, int y, Color c, float cover = 1) {
    // The shapes below walk their whole bounding box without clipping and rely on this test when
    // they stick out of the picture.
    if (x < 0 || y < 0 || x >= _w || y >= _h) return;
    float a = c.a * std::clamp(cover, 0.0f, 1.0f);
    if (a <= 0) return;
    Color& d = _px[static_cast<std::size_t>(y) * static_cast<std::size_t>(_w) + static_cast<std::size_t>(x)];
    if (a == 1) {  // opaque: what the blend below gives, without its divisions
      d = Color{c.r, c.g, c.b, 1};
      return;
    }
    // Colours are stored unmultiplied by alpha, hence the division by the resulting alpha. White
    // at 0.5 over opaque black gives grey 0.5 with alpha 1; over an empty texel it stays pure
    // white with alpha 0.5, so soft edges do not darken.
    float out = a + d.a * (1 - a);
    if (out <= 0) return;
    d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
    d.a = out;
  }
  // Fills every texel for which `fn(x, y)` gives a colour with non-zero alpha (texel centres).
  template <class Fn>
  void Paint(Fn&& fn) {
    for (int y = 0; y < _h; ++y)
      for (int x = 0; x < _w; ++x) Blend(x, y, fn(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
  }
  // Paint, for a `fn` of the row alone (texel centres), worked out once per row.
  template <class Fn>
  void PaintRows(Fn&& fn) {
    for (int y = 0; y < _h; ++y) {
      const Color c = fn(static_cast<float>(y) + 0.5f);
      for (int x = 0; x < _w; ++x) Blend(x, y, c);
    }
  }
  // Paint, for a `fn` that is transparent outside texel columns x0..x1-1 and rows y0..y1-1.
  template <class Fn>
  void PaintBox(int x0, int y0, int x1, int y1, Fn&& fn) {
    // The bounds are clipped here as well as in Blend, so `fn` is not called for texels outside
    // the picture.
    for (int y = std::max(y0, 0); y < std::min(y1, _h); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, _w); ++x)
        Blend(x, y, fn(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
  }
  void Circle(float cx, float cy, float r, Color c) {
    // The box is a texel larger than the circle to hold the soft edge. The cast rounds towards
    // zero, which for negative values skips only columns that lie outside the picture.
    int x0 = static_cast<int>(cx - r - 1), x1 = static_cast<int>(cx + r + 1);
    int y0 = static_cast<int>(cy - r - 1), y1 = static_cast<int>(cy + r + 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
        Blend(x, y, c, Coverage(r - std::sqrt(dx * dx + dy * dy)));
      }
  }
  void Ellipse(float cx, float cy, float rx, float ry, Color c) {
    for (int y = static_cast<int>(cy - ry - 1); y <= static_cast<int>(cy + ry + 1); ++y)
      for (int x = static_cast<int>(cx - rx - 1); x <= static_cast<int>(cx + rx + 1); ++x) {
        float dx = (static_cast<float>(x) + 0.5f - cx) / rx, dy = (static_cast<float>(y) + 0.5f - cy) / ry;
        // An approximate distance: the normalised one scaled by the smaller radius. With radii 20
        // and 10, a point one texel inside gives 1 on the short axis but 0.5 on the long one, so
        // the long ends are a little softer.
        float d = (1 - std::sqrt(dx * dx + dy * dy)) * std::min(rx, ry);
        Blend(x, y, c, Coverage(d));
      }
  }
  // Rounded rectangle from (x0, y0) to (x1, y1), texel edges.
  void RoundRect(float x0, float y0, float x1, float y1, float r, Color c) {
    for (int y = static_cast<int>(y0) - 1; y <= static_cast<int>(y1) + 1; ++y)
      for (int x = static_cast<int>(x0) - 1; x <= static_cast<int>(x1) + 1; ++x) {
        float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
        // qx and qy are how far the point lies beyond the rectangle shrunk by `r` on each side.
        // Their length subtracted from `r` gives the distance to the corner arc, or to a straight
        // side when one of them is 0. For a 100 × 100 box with r = 10, the point (50.5, 2.5) has
        // qx = 0 and qy = 7.5, so it is 2.5 texels inside.
        float qx = std::max(std::fabs(px - (x0 + x1) / 2) - ((x1 - x0) / 2 - r), 0.0f);
        float qy = std::max(std::fabs(py - (y0 + y1) / 2) - ((y1 - y0) / 2 - r), 0.0f);
        // In the middle the value is `r` itself, so a radius below 0.5 would leave the interior
        // partly transparent after Coverage.
        float inside = qx > 0 || qy > 0 ? r - std::sqrt(qx * qx + qy * qy) : r;
        float edge =
            std::min(std::fabs(px - (x0 + x1) / 2) - (x1 - x0) / 2, std::fabs(py - (y0 + y1) / 2) - (y1 - y0) / 2);
        Blend(x, y, c, Coverage(std::min(inside, -edge)));
      }
  }
  // Triangle with anti-aliased edges.
  void Triangle(engine::Vec2 a, engine::Vec2 b, engine::Vec2 c, Color color) {
    float minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    float minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    // Signed distance of `s` from the line through `p` and `q`: the cross product divided by the
    // edge's length. Two equal corners have length 0, and the divisor 1 then gives 0 instead of a
    // division by zero.
    auto edge = [](engine::Vec2 p, engine::Vec2 q, engine::Vec2 s) {
      float ex = q.x - p.x, ey = q.y - p.y, len = std::sqrt(ex * ex + ey * ey);
      return ((s.x - p.x) * ey - (s.y - p.y) * ex) / (len > 0 ? len : 1);
    };
    // The side on which the third corner lies tells the winding. Multiplying by this sign makes
    // the inside positive, so callers may give the corners in either order.
    float sign = edge(a, b, c) > 0 ? 1.0f : -1.0f;
    for (int y = static_cast<int>(minY) - 1; y <= static_cast<int>(maxY) + 1; ++y)
      for (int x = static_cast<int>(minX) - 1; x <= static_cast<int>(maxX) + 1; ++x) {
        engine::Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
        // The smallest of the three is positive only inside the triangle, where it is the distance
        // to the nearest edge.
        float d = std::min({edge(a, b, p) * sign, edge(b, c, p) * sign, edge(c, a, p) * sign});
        Blend(x, y, color, Coverage(d));
      }
  }
  void Star(float cx, float cy, float outer, float inner, Color c) {
    for (int i = 0; i < 5; ++i) {
      // Starts at -90°, which is up because rows run downwards, and goes on in steps of 72°. The
      // inner corners lie 36° to either side of a tip; each arm is two triangles that meet on the
      // line from the tip to the centre.
      float a0 = -Pi / 2 + static_cast<float>(i) * 2 * Pi / 5;
      engine::Vec2 tip{cx + outer * std::cos(a0), cy + outer * std::sin(a0)};
      engine::Vec2 l{cx + inner * std::cos(a0 - Pi / 5), cy + inner * std::sin(a0 - Pi / 5)};
      engine::Vec2 r{cx + inner * std::cos(a0 + Pi / 5), cy + inner * std::sin(a0 + Pi / 5)};
      Triangle(tip, l, {cx, cy}, c);
      Triangle(tip, {cx, cy}, r, c);
    }
  }

  std::vector<std::uint8_t> Rgba() const {
    std::vector<std::uint8_t> rgba(_px.size() * 4);
    for (std::size_t i = 0; i < _px.size(); ++i) {
      const Color& c = _px[i];
      // Adding 0.5 before the cast rounds to the nearest byte: 0.5 becomes 128. The clamp keeps
      // the value within what a byte can hold.
      rgba[i * 4 + 0] = static_cast<std::uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
      rgba[i * 4 + 1] = static_cast<std::uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
      rgba[i * 4 + 2] = static_cast<std::uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
      rgba[i * 4 + 3] = static_cast<std::uint8_t>(std::clamp(c.a, 0.0f, 1.0f) * 255 + 0.5f);
    }
    return rgba;
  }

 private:
  int _w, _h;
  std::vector<Color> _px;  // starts fully transparent
};

// A small deterministic hash for scattering stars, stripes and windows.
float Hash(int a, int b) {
  // Unsigned arithmetic, because its overflow wraps by definition where a signed one would be
  // undefined. The result runs from 0 to 1, both included, and is the same for the same pair, so a
  // picture drawn again after being freed looks the same.
  std::uint32_t h = static_cast<std::uint32_t>(a) * 374761393u + static_cast<std::uint32_t>(b) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// Blend skips a colour with alpha 0, so a paint function returns this to leave a texel as it is.
Color Transparent(Color c) { return {c.r, c.g, c.b, 0}; }

// Values go into the key as raw bytes of fixed width, so keys need no separators. Colours are
// compared bit for bit: the slightest difference makes another picture.
void AddKey(std::string& key, int v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); }
void AddKey(std::string& key, bool v) { key.push_back(v ? '1' : '0'); }
void AddKey(std::string& key, Color c) {
  for (float f : {c.r, c.g, c.b, c.a}) key.append(reinterpret_cast<const char*>(&f), sizeof f);
}

// The pictures asked for so far that are still in use, by what was asked: every button, card and panel of
// one size and colour shares one texture (textures never change once made), drawn and uploaded once. Weak,
// so a picture nobody shows any more is freed. A picture is drawn when it is first shown (or uploaded, or
// encoded), not when it is asked for: a scene asks for every picture when it is built, and its first
// screen shows few of them. Any thread.
template <class Draw, class... Args>
std::shared_ptr<engine::Texture> Kept(char kind, int width, int height, Draw draw, Args... args) {
  // These statics belong to a template instantiation, not to one drawing function. DrawGround and
  // DrawMedal have the same signature and so share a map; the kind letter alone keeps Ground(3,
  // 64) apart from Medal(3, 64).
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<engine::Texture>> kept;
  std::string key(1, kind);
  (AddKey(key, args), ...);
  // Held from the lookup until the slot is filled, so two threads asking for the same picture get
  // one texture.
  std::lock_guard lock(mutex);
  auto& slot = kept[key];
  // A new slot and one whose texture was freed both fail to lock, and are filled the same way
  // below.
  if (auto texture = slot.lock()) return texture;
  // Function and arguments are captured by value, because the drawing may run long after this call
  // has returned.
  auto texture = engine::Texture::Deferred(width, height, [=] { return draw(args...); });
  slot = texture;
  return texture;
}

}  // namespace

namespace {

std::vector<std::uint8_t> DrawCharacter(int size, Color body, Color belly) {
  // Positions and radii below are fractions of the edge length, so the figure keeps its
  // proportions at any size.
  Picture p(size, size);
  float s = static_cast<float>(size);
  Color outline{0.10f, 0.08f, 0.18f, 1};
  // Tail feathers, body with outline, belly, wing, eye, beak.
  p.Triangle({s * 0.08f, s * 0.42f}, {s * 0.30f, s * 0.50f}, {s * 0.10f, s * 0.62f}, Shade(body, 0.7f));
  // The outline is a larger dark disc beneath the body: radii 0.40 and 0.36 leave a ring of 0.04,
  // about 5 texels at size 128. The wing, the eye and the beak get theirs the same way, so the
  // dark shape has to come first.
  p.Circle(s * 0.48f, s * 0.52f, s * 0.40f, outline);
  p.Circle(s * 0.48f, s * 0.52f, s * 0.36f, body);
  p.Ellipse(s * 0.44f, s * 0.40f, s * 0.26f, s * 0.14f, Mix(body, Color{1, 1, 1, 1}, 0.25f));
  p.Ellipse(s * 0.50f, s * 0.66f, s * 0.24f, s * 0.18f, belly);
  // The coin on the belly.
  p.Circle(s * 0.50f, s * 0.68f, s * 0.10f, Color{0.98f, 0.78f, 0.20f, 1});
  p.Circle(s * 0.50f, s * 0.68f, s * 0.07f, Color{1.0f, 0.88f, 0.42f, 1});
  p.RoundRect(s * 0.485f, s * 0.625f, s * 0.515f, s * 0.735f, s * 0.01f, Color{0.85f, 0.60f, 0.10f, 1});
  // Wing.
  p.Ellipse(s * 0.30f, s * 0.58f, s * 0.16f, s * 0.10f, outline);
  p.Ellipse(s * 0.30f, s * 0.57f, s * 0.13f, s * 0.075f, Shade(body, 0.82f));
  // Eye.
  p.Circle(s * 0.64f, s * 0.38f, s * 0.13f, outline);
  p.Circle(s * 0.64f, s * 0.38f, s * 0.11f, Color{1, 1, 1, 1});
  p.Circle(s * 0.67f, s * 0.39f, s * 0.055f, outline);
  p.Circle(s * 0.69f, s * 0.36f, s * 0.02f, Color{1, 1, 1, 1});
  // Beak.
  p.Triangle({s * 0.76f, s * 0.46f}, {s * 0.98f, s * 0.53f}, {s * 0.76f, s * 0.60f}, outline);
  p.Triangle({s * 0.78f, s * 0.485f}, {s * 0.94f, s * 0.53f}, {s * 0.78f, s * 0.575f}, Color{1.0f, 0.55f, 0.15f, 1});
  return p.Rgba();
}

std::vector<std::uint8_t> DrawPipe(int width, int height, bool capAtTop, Color color) {
  Picture p(width, height);
  float w = static_cast<float>(width), h = static_cast<float>(height);
  // The cap takes a quarter of the height but at most 0.42 of the width, so a long pipe does not
  // get a huge one. A 100 × 400 pipe has a cap 42 high and a body inset by 7 on each side.
  float capH = std::min(h * 0.25f, w * 0.42f), inset = w * 0.07f;
  Color edge = Shade(color, 0.45f);
  auto shaded = [&](float x, float left, float right) {
    float u = (x - left) / (right - left);
    // A bell-shaped highlight 28% of the way across, over a steady fall to the right: the factor
    // is about 1.21 at the highlight and 0.53 at the right edge.
    float light = 0.78f + 0.5f * std::exp(-std::pow((u - 0.28f) / 0.16f, 2.0f)) - 0.25f * u;
    return Shade(color, light);
  };
  float capTop = capAtTop ? 0 : h - capH, capBottom = capAtTop ? capH : h;
  // The shading depends on the column alone: worked out once per column, for the cap and for the body.
  std::vector<Color> capShade(static_cast<std::size_t>(width)), bodyShade(static_cast<std::size_t>(width));
  for (int i = 0; i < width; ++i) {
    const float x = static_cast<float>(i) + 0.5f;
    capShade[static_cast<std::size_t>(i)] = shaded(x, 0, w);
    // Columns in the inset get a value as well, but the painting below returns transparent for
    // them before reading it.
    bodyShade[static_cast<std::size_t>(i)] = shaded(x, inset, w - inset);
  }
  p.Paint([&](float x, float y) {
    bool inCap = y >= capTop && y <= capBottom;
    float left = inCap ? 0 : inset, right = inCap ? w : w - inset;
    if (x < left || x > right) return Transparent(color);
    // Sides are tested before the cap's top and bottom, and both before the shading, so the dark
    // rim 3 texels wide stays unbroken around the cap. The body has a rim on its sides only.
    if (x < left + 3 || x > right - 3) return edge;
    if (inCap && (y < capTop + 3 || y > capBottom - 3)) return edge;
    Color c = (inCap ? capShade : bodyShade)[static_cast<std::size_t>(x)];
    // Soft horizontal bands along the body, like the ticks of a chart.
    if (!inCap && static_cast<int>(y) % 48 < 3) c = Shade(c, 0.9f);
    return c;
  });
  return p.Rgba();
}

std::vector<std::uint8_t> DrawGround(int width, int height) {
  Picture p(width, height);
  float h = static_cast<float>(height);
  Color grass{0.42f, 0.80f, 0.30f, 1}, grassDark{0.28f, 0.62f, 0.22f, 1};
  Color earth{0.87f, 0.72f, 0.45f, 1}, earthDark{0.80f, 0.63f, 0.38f, 1}, line{0.25f, 0.20f, 0.15f, 1};
  // The grass line's wave depends on the column alone.
  std::vector<float> grassEnds(static_cast<std::size_t>(width));
  for (int i = 0; i < width; ++i) {
    const float x = static_cast<float>(i) + 0.5f;
    // One full wave takes 40 texels, so it joins up with itself at the edges of a picture whose
    // width is a multiple of 40.
    grassEnds[static_cast<std::size_t>(i)] = h * 0.22f + 3 * std::sin(x * 2 * Pi / 40);
  }
  p.Paint([&](float x, float y) {
    if (y < 3) return line;
    float grassEnd = grassEnds[static_cast<std::size_t>(x)];
    if (y < grassEnd) {
      // Diagonal grass stripes; the period divides any width that is a multiple of 40.
      bool stripe = static_cast<int>(x + y) % 40 < 20;
      return stripe ? grass : grassDark;
    }
    if (y < grassEnd + 4) return Shade(grassDark, 0.7f);
    // Adding 4000 keeps the number positive for x - 0.6y below zero: a negative remainder would
    // always be under 25 and merge the stripes. As a multiple of 50 it does not shift them. The
    // period here is 50, so a width has to be a multiple of 200 to hold whole periods of both
    // these and the grass stripes.
    bool stripe = static_cast<int>(x - y * 0.6f + 4000) % 50 < 25;
    Color c = stripe ? earth : earthDark;
    // Dividing by 6 gives the texels of a 6 × 6 block the same hash, so specks come out as
    // squares; about 7% of the blocks are darkened.
    if (Hash(static_cast<int>(x) / 6, static_cast<int>(y) / 6) > 0.93f) c = Shade(c, 0.88f);
    return c;
  });
  return p.Rgba();
}

// Works from back to front: sky, stars, the disc with its glow, clouds, chart line, hills and
// buildings. Moving a step changes what hides what.
std::vector<std::uint8_t> DrawBackground(int theme, int width, int height) {
  struct Theme {
    Color top, bottom, far, nearLayer, glow;
    // The share of the 160 candidate stars that is drawn: 0.15 keeps about 24 of them, 1 keeps
    // them all.
    float stars;
  };
  static const Theme themes[5] = {
      {{0.33f, 0.70f, 0.96f, 1},
       {0.72f, 0.90f, 0.98f, 1},
       {0.56f, 0.78f, 0.86f, 1},
       {0.40f, 0.68f, 0.62f, 1},
       {1, 0.97f, 0.75f, 1},
       0},
      {{0.30f, 0.56f, 0.90f, 1},
       {0.98f, 0.84f, 0.62f, 1},
       {0.62f, 0.62f, 0.78f, 1},
       {0.44f, 0.50f, 0.62f, 1},
       {1, 0.85f, 0.50f, 1},
       0},
      {{0.36f, 0.22f, 0.52f, 1},
       {1.00f, 0.52f, 0.36f, 1},
       {0.55f, 0.30f, 0.45f, 1},
       {0.30f, 0.18f, 0.32f, 1},
       {1, 0.62f, 0.30f, 1},
       0.15f},
      {{0.04f, 0.06f, 0.18f, 1},
       {0.14f, 0.20f, 0.42f, 1},
       {0.12f, 0.16f, 0.32f, 1},
       {0.07f, 0.09f, 0.20f, 1},
       {0.90f, 0.92f, 1, 1},
       0.6f},
      {{0.01f, 0.01f, 0.05f, 1},
       {0.10f, 0.04f, 0.22f, 1},
       {0.30f, 0.16f, 0.50f, 1},
       {0.16f, 0.08f, 0.30f, 1},
       {0.60f, 0.90f, 1, 1},
       1},
  };
  const Theme& t = themes[std::clamp(theme, 0, 4)];
  Picture p(width, height);
  float w = static_cast<float>(width), h = static_cast<float>(height);
  p.PaintRows([&](float y) { return Mix(t.top, t.bottom, y / h); });
  // Stars.
  for (int i = 0; i < 160; ++i) {
    if (Hash(i, theme) > t.stars) continue;
    // Place and size depend on the index alone, so the stars that two themes have in common stand
    // at the same spots. They keep to the upper three quarters of the sky.
    float x = Hash(i, 11) * w, y = Hash(i, 23) * h * 0.75f;
    p.Circle(x, y, 0.6f + Hash(i, 5) * 1.4f, Color{1, 1, 1, 0.5f + 0.5f * Hash(i, 7)});
  }
  // Sun, moon or planet.
  float cx = w * 0.72f, cy = h * (theme == 2 ? 0.62f : 0.2f), r = w * (theme == 4 ? 0.2f : 0.1f);
  // The glow is six faint discs, the largest 3.1 times the radius. Their 5% layers add up towards
  // the middle, to about 26% where all six overlap, so the light fades outwards in steps.
  for (int k = 6; k >= 1; --k)
    p.Circle(cx, cy, r * (1 + 0.35f * static_cast<float>(k)), Color{t.glow.r, t.glow.g, t.glow.b, 0.05f});
  p.Circle(cx, cy, r, t.glow);
  // Drawn after the disc, so this flat, half-transparent ellipse passes in front of it and reaches
  // 0.7 of a radius beyond either side.
  if (theme == 4) p.Ellipse(cx, cy, r * 1.7f, r * 0.35f, Color{0.85f, 0.70f, 1, 0.55f});
  // Soft clouds on the day themes.
  if (theme <= 2)
    for (int i = 0; i < 6; ++i) {
      // A cloud is four ellipses set closer together than they are wide, with every second one 6
      // texels higher. The theme changes only where the clouds stand across the picture, not their
      // heights.
      float x = Hash(i, 31 + theme) * w, y = h * (0.15f + 0.35f * Hash(i, 37));
      for (int k = 0; k < 4; ++k)
        p.Ellipse(x + static_cast<float>(k) * w * 0.05f, y - static_cast<float>(k % 2) * 6, w * 0.07f, h * 0.018f,
                  Color{1, 1, 1, theme == 2 ? 0.25f : 0.55f});
    }
  // A faint price chart across the sky.
  float last = h * 0.55f;
  for (int x = 0; x < width; x += 6) {
    float next = h * 0.55f + std::sin(static_cast<float>(x) * 0.021f + static_cast<float>(theme)) * h * 0.05f +
                 (Hash(x, theme + 99) - 0.5f) * h * 0.03f;
    // Six dots lead from the previous value to the new one. Carrying `last` over makes the next
    // stretch begin where this one was heading, so the line has no gaps.
    for (int k = 0; k < 6; ++k) {
      float y = last + (next - last) * static_cast<float>(k) / 6.0f;
      p.Circle(static_cast<float>(x + k), y, 1.2f, Color{1, 1, 1, 0.10f});
    }
    last = next;
  }
  // Far hills, then a skyline with lit windows.
  std::vector<float> hills(static_cast<std::size_t>(width));
  for (int i = 0; i < width; ++i) {
    const float x = static_cast<float>(i) + 0.5f;
    // Rows grow downwards, so subtracting the waves raises the hills: the ridge stays between 0.69
    // and 0.79 of the height.
    hills[static_cast<std::size_t>(i)] =
        h * 0.74f - std::sin(x * 0.018f + static_cast<float>(theme)) * h * 0.035f - std::sin(x * 0.047f) * h * 0.015f;
  }
  p.Paint([&](float x, float y) { return y > hills[static_cast<std::size_t>(x)] ? t.far : Transparent(t.far); });
  for (int i = 0, x = 0; x < width; ++i) {
    // Buildings are 18 to 44 texels wide, and the painting leaves the last two columns free as a
    // gap to the next one. The last building may run past the right edge, where it is clipped.
    int bw = 18 + static_cast<int>(Hash(i, 3 + theme) * 26);
    float top = h * (0.72f + 0.12f * Hash(i, 17));
    p.PaintBox(x, static_cast<int>(top) - 1, x + bw, height, [&](float px, float py) {
      return px >= static_cast<float>(x) && px < static_cast<float>(x + bw - 2) && py > top ? t.nearLayer
                                                                                            : Transparent(t.nearLayer);
    });
    // Windows of 3 × 4 texels on a grid of 7 × 9, kept clear of the building's sides. The hash of
    // a window's position decides whether it is drawn: about 45% are from theme 3 on, about 15%
    // before that.
    for (float wy = top + 6; wy < h - 6; wy += 9)
      for (int wx = x + 4; wx < x + bw - 6; wx += 7)
        if (Hash(wx, static_cast<int>(wy)) > (theme >= 3 ? 0.55f : 0.85f))
          p.RoundRect(static_cast<float>(wx), wy, static_cast<float>(wx + 3), wy + 4, 0.5f,
                      theme >= 3 ? Color{1, 0.9f, 0.55f, 0.9f} : Color{1, 1, 1, 0.35f});
    x += bw;
  }
  return p.Rgba();
}

std::vector<std::uint8_t> DrawMedal(int tier, int size) {
  static const Color metals[4] = {
      {0.80f, 0.50f, 0.25f, 1}, {0.78f, 0.80f, 0.86f, 1}, {1.00f, 0.80f, 0.22f, 1}, {0.55f, 0.92f, 1, 1}};
  Color m = metals[std::clamp(tier, 0, 3)];
  Picture p(size, size);
  float s = static_cast<float>(size);
  // The shadow is slightly larger than the medal and a little lower; it has to come first, so that
  // only its rim shows.
  p.Circle(s / 2, s / 2 + s * 0.02f, s * 0.46f, Color{0, 0, 0, 0.35f});
  p.Circle(s / 2, s / 2, s * 0.45f, Shade(m, 0.6f));
  p.Circle(s / 2, s / 2, s * 0.40f, m);
  p.Circle(s / 2, s / 2, s * 0.31f, Shade(m, 0.82f));
  p.Ellipse(s * 0.40f, s * 0.33f, s * 0.16f, s * 0.08f, Color{1, 1, 1, 0.35f});
  p.Star(s / 2, s / 2 + s * 0.01f, s * 0.24f, s * 0.10f, Mix(m, Color{1, 1, 1, 1}, 0.55f));
  // Draws tier + 1 dots in a row centred on the medal: tier 2 puts them at 0.42, 0.50 and 0.58 of
  // the width.
  for (int i = 0; i <= tier; ++i)
    p.Circle(s * (0.5f - 0.08f * static_cast<float>(tier) / 2 + 0.08f * static_cast<float>(i)), s * 0.84f, s * 0.025f,
             Color{1, 1, 1, 0.9f});
  return p.Rgba();
}

std::vector<std::uint8_t> DrawPanel(int width, int height, int radius, Color fill, Color border) {
  Picture p(width, height);
  float w = static_cast<float>(width), h = static_cast<float>(height), r = static_cast<float>(radius);
  // The shadow uses the bottom 6 rows, which the border leaves free.
  p.RoundRect(0, 6, w, h, r, Color{0, 0, 0, 0.25f});
  p.RoundRect(0, 0, w, h - 6, r, border);
  // The fill lies 5 texels inside the border, and its radius is smaller by the same 5, so both
  // arcs share a centre and the border keeps its width round the corners. The minimum of 1 keeps
  // RoundRect's interior fully covered when the panel's radius is small.
  p.RoundRect(5, 5, w - 5, h - 11, std::max(1.0f, r - 5), fill);
  p.RoundRect(12, 9, w - 12, 13, 2, Color{1, 1, 1, 0.18f});
  return p.Rgba();
}

std::vector<std::uint8_t> DrawButtonFace(int width, int height, Color color) {
  Picture p(width, height);
  float w = static_cast<float>(width), h = static_cast<float>(height), r = std::min(w, h) * 0.32f;
  // The darker shade stays visible in the bottom 8 rows, which makes the button look raised. The
  // outline and the coloured face above it end 8 and 12 rows short of the bottom.
  p.RoundRect(0, 8, w, h, r, Shade(color, 0.55f));
  p.RoundRect(0, 0, w, h - 8, r, Color{0.10f, 0.08f, 0.18f, 1});
  p.RoundRect(4, 4, w - 4, h - 12, r - 4, color);
  p.RoundRect(10, 8, w - 10, (h - 12) * 0.45f, r * 0.6f, Color{1, 1, 1, 0.22f});
  return p.Rgba();
}

std::vector<std::uint8_t> DrawPauseIcon(int size) {
  Picture p(size, size);
  float s = static_cast<float>(size);
  p.RoundRect(s * 0.28f, s * 0.22f, s * 0.44f, s * 0.78f, s * 0.04f, Color{1, 1, 1, 1});
  p.RoundRect(s * 0.56f, s * 0.22f, s * 0.72f, s * 0.78f, s * 0.04f, Color{1, 1, 1, 1});
  return p.Rgba();
}

std::vector<std::uint8_t> DrawStar(int size, Color color) {
  Picture p(size, size);
  float s = static_cast<float>(size);
  // Set 0.04 below the middle because the lower tips of a five-pointed star reach less far than
  // the top one: this leaves about 0.06 of the size free above and 0.07 below.
  p.Star(s / 2, s / 2 + s * 0.04f, s * 0.48f, s * 0.2f, color);
  return p.Rgba();
}

std::vector<std::uint8_t> DrawDot(int size) {
  Picture p(size, size);
  float s = static_cast<float>(size);
  // Four discs at 30% add up towards the centre: 0.30 at the rim, then 0.51, 0.66 and 0.76, which
  // gives a soft dot.
  for (int k = 4; k >= 1; --k) p.Circle(s / 2, s / 2, s / 2 * static_cast<float>(k) / 4, Color{1, 1, 1, 0.3f});
  return p.Rgba();
}

}  // namespace

std::shared_ptr<engine::Texture> Artwork::Character(int size, Color body, Color belly) {
  // The first two sizes tell the texture its dimensions; what follows goes both into the key and
  // to the drawing function, in its parameter order. Anything that changes the picture has to be
  // among those arguments, or two different pictures would share one key.
  return Kept('c', size, size, DrawCharacter, size, body, belly);
}

std::shared_ptr<engine::Texture> Artwork::Pipe(int width, int height, bool capAtTop, Color color) {
  return Kept('p', width, height, DrawPipe, width, height, capAtTop, color);
}

std::shared_ptr<engine::Texture> Artwork::Ground(int width, int height) {
  return Kept('g', width, height, DrawGround, width, height);
}

std::shared_ptr<engine::Texture> Artwork::Background(int theme, int width, int height) {
  return Kept('b', width, height, DrawBackground, theme, width, height);
}

std::shared_ptr<engine::Texture> Artwork::Medal(int tier, int size) {
  return Kept('m', size, size, DrawMedal, tier, size);
}

std::shared_ptr<engine::Texture> Artwork::Panel(int width, int height, int radius, Color fill, Color border) {
  return Kept('P', width, height, DrawPanel, width, height, radius, fill, border);
}

std::shared_ptr<engine::Texture> Artwork::ButtonFace(int width, int height, Color color) {
  return Kept('B', width, height, DrawButtonFace, width, height, color);
}

std::shared_ptr<engine::Texture> Artwork::PauseIcon(int size) { return Kept('i', size, size, DrawPauseIcon, size); }

std::shared_ptr<engine::Texture> Artwork::Star(int size, Color color) {
  return Kept('s', size, size, DrawStar, size, color);
}

std::shared_ptr<engine::Texture> Artwork::Dot(int size) { return Kept('d', size, size, DrawDot, size); }

}  // namespace vantry
