/*
 * Flattens each root canvas into a list of entries in drawing order; Paint, Pick and Layout all
 * read such lists, so hits agree with what is drawn. Paint draws the sorted sprites and particles
 * first and then the canvases by ascending sortingOrder, while Pick walks the same sequence
 * backwards. CollectWidgets places scroll content and arranges layouts on its way down, so merely
 * collecting entries changes transforms in the scene. Clip and look are inherited through a
 * Context, and modal panels are put off until the rest of their canvas is collected.
 */
#include "engine/ScenePainter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ModalPanel.h"
#include "engine/ParticleEmitter.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Widgets.h"

namespace vantry::engine {

namespace {

// Canvas coordinates have their origin in the middle and y up, pixels start at the top left with y
// down. At scale 1.5 on 1080 × 1920, a box centred at (100, 200) lands at (540 + 150, 960 - 300) =
// (690, 660).
struct CanvasFit {
  float scale;
  float width, height;
  Box ToScreen(Box canvasBox) const {
    return Box{{width / 2 + canvasBox.center.x * scale, height / 2 - canvasBox.center.y * scale},
               {canvasBox.size.x * scale, canvasBox.size.y * scale}};
  }
};

// The smaller ratio wins, so the whole reference area fits: 720 × 1280 on an output of 1440 × 1280
// gives min(2, 1) = 1, leaving 360 pixels free on the left and on the right.
CanvasFit Fit(const Canvas& canvas, float width, float height) {
  float s = std::min(width / canvas.referenceSize.x, height / canvas.referenceSize.y);
  return CanvasFit{s, width, height};
}

std::vector<Canvas*> ActiveCanvases(Scene& scene) {
  std::vector<Canvas*> canvases;
  for (auto& o : scene.Objects()) {
    if (o->Destroyed() || !o->ActiveInHierarchy()) continue;
    // A canvas below another one is left out, because the walk from the outer canvas already
    // reaches its widgets; listing it too would draw them twice.
    if (auto* c = o->GetComponent<Canvas>(); c && (!o->Parent() || !o->Parent()->GetComponentInParent<Canvas>()))
      canvases.push_back(c);
  }
  // Stable, so canvases with equal sortingOrder keep the order of Scene::Objects().
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return canvases;
}

enum class Look { Normal, Held, Disabled };

// Pixel rectangle given by its edges.
struct Edges {
  float left, top, right, bottom;
  static Edges Of(Box b) {
    return {b.center.x - b.size.x / 2, b.center.y - b.size.y / 2, b.center.x + b.size.x / 2, b.center.y + b.size.y / 2};
  }
  // Intersection. Rectangles that do not overlap give crossed edges, which Empty() reports.
  // Further calls can only raise left and top and lower right and bottom, so an empty result stays
  // empty.
  Edges Meet(Edges o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(Vec2 p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
};

// One step of drawing: a widget with its clip and look, or the backdrop of a modal panel.
struct Entry {
  Widget* widget = nullptr;
  ModalPanel* backdrop = nullptr;
  bool clipped = false;
  Edges clip{};
  Look look = Look::Normal;
};

// Passed by value down the recursion, so a clip or look set for one subtree does not leak into its
// siblings.
struct Context {
  bool clipped = false;
  Edges clip{};
  Look look = Look::Normal;
};

// Keeps the context the panel had at its place in the tree: its widgets are drawn late but still
// with the clip and look of their ancestors.
struct Deferred {
  GameObject* panel;
  Context context;
};

// Open modal panels under `object`, for a subtree left out of drawing: their backdrops cover the screen
// wherever the panel is.
void CollectModals(GameObject& object, const Context& context, std::vector<Deferred>& modals) {
  if (object.Destroyed() || !object.ActiveSelf()) return;
  if (object.GetComponent<ModalPanel>()) {
    modals.push_back({&object, context});
    // Modal panels nested inside this one are found later, when CollectCanvas walks the panel
    // itself.
    return;
  }
  for (GameObject* child : object.Children()) CollectModals(*child, context, modals);
}

// Widgets of an interface tree in drawing order (parents before children, siblings in order); open modal
// panels are set aside in `modals` to be drawn after the rest. With `shown` (for drawing), the children of a
// scroll view whose clip leaves nothing of `shown` are left out: nothing of them could be drawn (a list on a
// page slid away), but for the backdrops of open modal panels among them.
void CollectWidgets(GameObject& object, const CanvasFit& fit, Context context, std::vector<Entry>& out,
                    std::vector<Deferred>& modals, const Edges* shown, bool modalRoot = false) {
  if (object.Destroyed() || !object.ActiveSelf()) return;
  // `modalRoot` is set for a panel that CollectCanvas has taken from the list. Without it the
  // panel would be put off again on each pass and that loop would not end.
  if (!modalRoot && object.GetComponent<ModalPanel>()) {
    modals.push_back({&object, context});
    return;
  }
  auto* scroll = object.GetComponent<ScrollView>();
  // Has to come before the recursion: Place moves the content, and resizes it when it has a
  // layout, and the rectangles below are read after that.
  if (scroll) scroll->Place();
  if (auto* layout = object.GetComponent<VerticalLayout>()) layout->Arrange();
  if (auto* button = object.GetComponent<Button>()) {
    // Disabled wins over Held: a held button below a dimmed one stays Disabled, and a dimmed one
    // below a held one turns Disabled. The look is set before the object's own widgets are pushed,
    // so they get it too.
    if (!button->interactable && button->dimWhenDisabled)
      context.look = Look::Disabled;
    else if (button->held && context.look == Look::Normal)
      context.look = Look::Held;
  }
  for (auto& c : object.Components())
    if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->enabled)
      out.push_back(Entry{w, nullptr, context.clipped, context.clip, context.look});
  if (scroll) {
    // The view's own widgets were pushed above with the outer clip; the narrower one applies from
    // the children on. Nested views intersect their clips.
    Edges edges = Edges::Of(fit.ToScreen(CanvasRectOf(object)));
    context.clip = context.clipped ? context.clip.Meet(edges) : edges;
    context.clipped = true;
    if (shown && context.clip.Meet(*shown).Empty()) {
      for (GameObject* child : object.Children()) CollectModals(*child, context, modals);
      return;
    }
  }
  for (GameObject* child : object.Children()) CollectWidgets(*child, fit, context, out, modals, shown);
}

// A whole canvas in drawing order, modal panels last, each after its backdrop. `shown`: see CollectWidgets.
std::vector<Entry> CollectCanvas(Canvas& canvas, const CanvasFit& fit, const Edges* shown = nullptr) {
  std::vector<Entry> out;
  std::vector<Deferred> modals;
  CollectWidgets(canvas.Object(), fit, Context{}, out, modals, shown);
  // An index and a copied element, because CollectWidgets may append nested modal panels to
  // `modals` and reallocate it. Those are reached by a later pass and so drawn over the panel that
  // holds them.
  for (std::size_t i = 0; i < modals.size(); ++i) {
    Deferred d = modals[i];
    out.push_back(Entry{nullptr, d.panel->GetComponent<ModalPanel>(), false, {}, Look::Normal});
    CollectWidgets(*d.panel, fit, d.context, out, modals, shown, true);
  }
  return out;
}

Color WithAlpha(Color c, float alpha) { return Color{c.r, c.g, c.b, c.a * alpha}; }

Color Shaded(Color c, Look look) {
  switch (look) {
    case Look::Normal: return c;
    case Look::Held: return Color{c.r * 0.78f, c.g * 0.78f, c.b * 0.78f, c.a};
    case Look::Disabled: {
      // Towards grey and darker, and partly see-through.
      float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
      // Pure red (1, 0, 0) has a grey of 0.3: its red becomes (0.35 + 0.195) * 0.7, about 0.38,
      // and green and blue 0.195 * 0.7, about 0.14.
      auto mix = [grey](float v) { return (v * 0.35f + grey * 0.65f) * 0.7f; };
      return Color{mix(c.r), mix(c.g), mix(c.b), c.a * 0.6f};
    }
  }
  return c;
}

void PaintWidget(Widget& w, const CanvasFit& fit, Renderer& renderer, Look look) {
  Box box = fit.ToScreen(w.CanvasRect());
  float alpha = w.GroupAlpha();
  if (alpha <= 0) return;
  // Group alpha and look multiply: an opaque colour in a group at 0.5 ends at 0.5 * 0.6 = 0.3 when
  // Disabled.
  auto Tint = [look](Color c, float a) { return Shaded(WithAlpha(c, a), look); };
  if (auto* image = dynamic_cast<Image*>(&w)) {
    if (image->texture) {
      Box dst = box;
      if (image->preserveAspect && image->texture->Height() > 0) {
        float aspect = static_cast<float>(image->texture->Width()) / static_cast<float>(image->texture->Height());
        // Shortens the side that is too long and keeps the centre, so the picture fits inside: a
        // square texture in a 200 × 100 box is drawn at 100 × 100.
        if (dst.size.x / dst.size.y > aspect)
          dst.size.x = dst.size.y * aspect;
        else
          dst.size.y = dst.size.x / aspect;
      }
      renderer.DrawTexture(image->texture, dst, 0, Tint(image->color, alpha));
    } else {
      renderer.FillRect(box, Tint(image->color, alpha));
    }
  } else if (auto* text = dynamic_cast<Text*>(&w)) {
    // Rounded to whole pixels and never below 1, however small the output: size 30 at scale 1.5
    // gives 45.
    int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(text->fontSize) * fit.scale)));
    if (text->shadowOffset.x != 0 || text->shadowOffset.y != 0) {
      Box shadow{{box.center.x + text->shadowOffset.x * fit.scale, box.center.y - text->shadowOffset.y * fit.scale},
                 box.size};
      renderer.DrawText(text->Shown(), px, text->bold, Tint(text->shadowColor, alpha), shadow, text->align,
                        !text->elide);
    }
    renderer.DrawText(text->Shown(), px, text->bold, Tint(text->color, alpha), box, text->align, !text->elide);
  } else if (auto* slider = dynamic_cast<Slider*>(&w)) {
    renderer.FillRect(box, Tint(slider->color, alpha));
    float span = slider->maxValue - slider->minValue;
    // An empty or reversed range counts as 0, which also avoids dividing by zero.
    float t = span > 0 ? std::clamp((slider->value - slider->minValue) / span, 0.0f, 1.0f) : 0;
    // The centre moves with the width so that the left edge stays put: a box from 0 to 200 at t =
    // 0.25 gets a fill 50 wide centred at 25.
    Box fill{{box.center.x - box.size.x / 2 + box.size.x * t / 2, box.center.y}, {box.size.x * t, box.size.y}};
    renderer.FillRect(fill, Tint(slider->fillColor, alpha));
  }
}

}  // namespace

// Collects for the side effects, Place and Arrange, and drops the entries. Without `shown` no
// scroll view's children are skipped; the output size affects just the clips, which go unused
// here.
void ScenePainter::ArrangeLayouts(Scene& scene) {
  for (Canvas* canvas : ActiveCanvases(scene)) CollectCanvas(*canvas, Fit(*canvas, 720, 1280));
}

void ScenePainter::Paint(Scene& scene, Renderer& renderer) {
  float width = static_cast<float>(renderer.Width()), height = static_cast<float>(renderer.Height());
  Camera* camera = Camera::Main();
  renderer.Clear(camera ? camera->backgroundColor : Color{0, 0, 0, 1});
  const Edges output{0, 0, width, height};
  // Without a usable camera the world is skipped and the canvases are still drawn. The size test
  // also protects the division for `unit`.
  if (camera && camera->orthographicSize > 0) {
    // Sprites and particle emitters share one order; ties keep creation order.
    struct Drawable {
      int order;
      SpriteRenderer* sprite;
      ParticleEmitter* particles;
    };
    std::vector<Drawable> drawables;
    for (auto& o : scene.Objects()) {
      if (o->Destroyed() || !o->ActiveInHierarchy()) continue;
      for (auto& c : o->Components()) {
        if (auto* s = dynamic_cast<SpriteRenderer*>(c.get()); s && s->enabled && s->texture)
          drawables.push_back({s->sortingOrder, s, nullptr});
        else if (auto* e = dynamic_cast<ParticleEmitter*>(c.get()); e && !e->Particles().empty())
          drawables.push_back({e->sortingOrder, nullptr, e});
      }
    }
    std::stable_sort(drawables.begin(), drawables.end(),
                     [](const Drawable& a, const Drawable& b) { return a.order < b.order; });
    // orthographicSize is half the visible height in world units: 5 on an output 1000 pixels high
    // gives 100 pixels per unit.
    float unit = height / (2 * camera->orthographicSize);
    Vec2 eye = camera->Object().WorldPosition();
    auto toScreen = [&](Vec2 p) { return Vec2{width / 2 + (p.x - eye.x) * unit, height / 2 - (p.y - eye.y) * unit}; };
    for (const Drawable& d : drawables) {
      if (SpriteRenderer* s = d.sprite) {
        Vec2 scale = s->Object().WorldScale();
        Vec2 size = s->WorldSize();
        Box dst{toScreen(s->Object().WorldPosition()),
                {std::fabs(size.x * scale.x) * unit, std::fabs(size.y * scale.y) * unit}};
        // Nothing of it on screen, however it is turned: not drawn (nor uploaded).
        const float reach = std::hypot(dst.size.x, dst.size.y);
        // A square as wide as the diagonal contains the sprite at any rotation: 30 × 40 is tested
        // as 50 × 50.
        if (Edges::Of(Box{dst.center, {reach, reach}}).Meet(output).Empty()) continue;
        // Turning y over reverses the sense of rotation, hence the minus. The size has lost its
        // sign, so a negative x scale becomes mirroring here, and together with flipX the two
        // cancel out.
        renderer.DrawTexture(s->texture, dst, -s->Object().WorldRotation(), s->color, s->flipX != (scale.x < 0));
        continue;
      }
      for (const auto& p : d.particles->Particles()) {
        float side = d.particles->SizeOf(p) * unit;
        Box dst{toScreen(p.position), {side, side}};
        Color c = WithAlpha(p.color, d.particles->AlphaOf(p));
        if (d.particles->texture)
          renderer.DrawTexture(d.particles->texture, dst, 0, c);
        else
          renderer.FillRect(dst, c);
      }
    }
  }
  for (Canvas* canvas : ActiveCanvases(scene)) {
    CanvasFit fit = Fit(*canvas, width, height);
    // True while the renderer holds a clip of ours. It is lifted before a backdrop, before an
    // unclipped widget and after the last entry; otherwise it would cut into the next canvas,
    // which starts out assuming none.
    bool clipping = false;
    for (const Entry& e : CollectCanvas(*canvas, fit, &output)) {
      if (e.backdrop) {
        renderer.SetClip(nullptr);
        clipping = false;
        renderer.FillRect(Box{{width / 2, height / 2}, {width, height}}, e.backdrop->backdrop);
        continue;
      }
      // A widget wholly off screen (the pages beside the one shown, a panel slid away) is not drawn.
      Box reach = fit.ToScreen(e.widget->CanvasRect());
      if (const auto* text = dynamic_cast<const Text*>(e.widget)) {
        // A text is no wider than its box: wrapped to it (SDL_ttf breaks a word longer than a line too),
        // or cut to fit it as measured at a scale of one, which comes out a few pixels wider at others.
        // Its shadow is the same box moved by the offset (y up); either may run taller than the box
        // (more lines: three times counts).
        const float dx = text->shadowOffset.x * fit.scale, dy = -text->shadowOffset.y * fit.scale;
        // Covers the box and its shadow together: a box from -50 to 50 with a shift of 10 gets
        // centre 5 and width 110, so -50 to 60.
        reach.center = reach.center + Vec2{dx / 2, dy / 2};
        reach.size = reach.size + Vec2{std::fabs(dx), std::fabs(dy)};
        if (text->elide) reach.size.x += reach.size.x * 0.05f + 8;
        reach.size.y *= 3.0f;
      }
      if (Edges::Of(reach).Meet(output).Empty()) continue;
      if (e.clipped) {
        if (e.clip.Empty() || Edges::Of(fit.ToScreen(e.widget->CanvasRect())).Meet(e.clip).Empty()) continue;
        Box clip{{(e.clip.left + e.clip.right) / 2, (e.clip.top + e.clip.bottom) / 2},
                 {e.clip.right - e.clip.left, e.clip.bottom - e.clip.top}};
        renderer.SetClip(&clip);
        clipping = true;
      } else if (clipping) {
        renderer.SetClip(nullptr);
        clipping = false;
      }
      PaintWidget(*e.widget, fit, renderer, e.look);
    }
    if (clipping) renderer.SetClip(nullptr);
  }
}

// The first match from the back is the topmost. Reaching a backdrop means no widget of its panel
// took the point, and ending there keeps everything beneath, lower canvases included, from being
// hit.
ScenePainter::Hit ScenePainter::Pick(Scene& scene, Vec2 screen, int width, int height) {
  auto canvases = ActiveCanvases(scene);
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    CanvasFit fit = Fit(**it, static_cast<float>(width), static_cast<float>(height));
    auto entries = CollectCanvas(**it, fit);
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
      if (e->backdrop) return Hit{nullptr, e->backdrop};
      Widget* w = e->widget;
      // A widget passed over does not block the point, which falls through to the next one below.
      if (!w->raycastTarget || !w->GroupBlocksRaycasts()) continue;
      if (e->clipped && !e->clip.Contains(screen)) continue;
      if (fit.ToScreen(w->CanvasRect()).Contains(screen)) return Hit{w, nullptr};
    }
  }
  return Hit{};
}

// Unlike Paint, this also lists widgets that are off screen or clipped away, with `visible` false.
// Backdrops have no widget and are left out.
std::vector<ScenePainter::Placed> ScenePainter::Layout(Scene& scene, int width, int height) {
  std::vector<Placed> placed;
  float w = static_cast<float>(width), h = static_cast<float>(height);
  Edges output{0, 0, w, h};
  for (Canvas* canvas : ActiveCanvases(scene)) {
    CanvasFit fit = Fit(*canvas, w, h);
    for (const Entry& e : CollectCanvas(*canvas, fit)) {
      if (!e.widget) continue;
      Box rect = fit.ToScreen(e.widget->CanvasRect());
      Edges seen = Edges::Of(rect).Meet(e.clipped ? output.Meet(e.clip) : output);
      placed.push_back(Placed{e.widget, rect, !seen.Empty() && e.widget->GroupAlpha() > 0});
    }
  }
  return placed;
}

// Calls neither Place nor Arrange itself, so layouts need to be arranged beforehand for a current
// result.
Box ScenePainter::ScreenRectOf(const GameObject& object, int width, int height) {
  const Canvas* canvas = object.GetComponentInParent<Canvas>();
  Vec2 reference = canvas ? canvas->referenceSize : Vec2{720, 1280};
  float w = static_cast<float>(width), h = static_cast<float>(height);
  CanvasFit fit{std::min(w / reference.x, h / reference.y), w, h};
  return fit.ToScreen(CanvasRectOf(object));
}

// The same ratio as in Fit: 1080 × 2400 for a 720 × 1280 canvas gives min(1.5, 1.875) = 1.5.
float ScenePainter::PixelsPerUnit(const Component& component, int width, int height) {
  const Canvas* canvas = component.Object().GetComponentInParent<Canvas>();
  Vec2 reference = canvas ? canvas->referenceSize : Vec2{720, 1280};
  return std::min(static_cast<float>(width) / reference.x, static_cast<float>(height) / reference.y);
}

}  // namespace vantry::engine
