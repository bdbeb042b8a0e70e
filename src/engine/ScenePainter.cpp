#include "engine/ScenePainter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ParticleEmitter.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Widgets.h"

namespace vantry::engine {

namespace {

struct CanvasFit {
  float scale;
  float width, height;
  Box ToScreen(Box canvasBox) const {
    return Box{{width / 2 + canvasBox.center.x * scale, height / 2 - canvasBox.center.y * scale},
               {canvasBox.size.x * scale, canvasBox.size.y * scale}};
  }
};

CanvasFit Fit(const Canvas& canvas, float width, float height) {
  float s = std::min(width / canvas.referenceSize.x, height / canvas.referenceSize.y);
  return CanvasFit{s, width, height};
}

std::vector<Canvas*> ActiveCanvases(Scene& scene) {
  std::vector<Canvas*> canvases;
  for (auto& o : scene.Objects()) {
    if (o->Destroyed() || !o->ActiveInHierarchy()) continue;
    if (auto* c = o->GetComponent<Canvas>(); c && (!o->Parent() || !o->Parent()->GetComponentInParent<Canvas>()))
      canvases.push_back(c);
  }
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return canvases;
}

// Widgets of an interface tree in drawing order (parents before children, siblings in order).
void CollectWidgets(GameObject& object, std::vector<Widget*>& out) {
  if (object.Destroyed() || !object.ActiveSelf()) return;
  if (auto* layout = object.GetComponent<VerticalLayout>()) layout->Arrange();
  for (auto& c : object.Components())
    if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->enabled) out.push_back(w);
  for (GameObject* child : object.Children()) CollectWidgets(*child, out);
}

Color WithAlpha(Color c, float alpha) { return Color{c.r, c.g, c.b, c.a * alpha}; }

void PaintWidget(Widget& w, const CanvasFit& fit, Renderer& renderer) {
  Box box = fit.ToScreen(w.CanvasRect());
  float alpha = w.GroupAlpha();
  if (alpha <= 0) return;
  if (auto* image = dynamic_cast<Image*>(&w)) {
    if (image->texture) {
      Box dst = box;
      if (image->preserveAspect && image->texture->Height() > 0) {
        float aspect = static_cast<float>(image->texture->Width()) / static_cast<float>(image->texture->Height());
        if (dst.size.x / dst.size.y > aspect)
          dst.size.x = dst.size.y * aspect;
        else
          dst.size.y = dst.size.x / aspect;
      }
      renderer.DrawTexture(image->texture, dst, 0, WithAlpha(image->color, alpha));
    } else {
      renderer.FillRect(box, WithAlpha(image->color, alpha));
    }
  } else if (auto* text = dynamic_cast<Text*>(&w)) {
    int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(text->fontSize) * fit.scale)));
    if (text->shadowOffset.x != 0 || text->shadowOffset.y != 0) {
      Box shadow{{box.center.x + text->shadowOffset.x * fit.scale, box.center.y - text->shadowOffset.y * fit.scale},
                 box.size};
      renderer.DrawText(text->text, px, text->bold, WithAlpha(text->shadowColor, alpha), shadow, text->align);
    }
    renderer.DrawText(text->text, px, text->bold, WithAlpha(text->color, alpha), box, text->align);
  } else if (auto* slider = dynamic_cast<Slider*>(&w)) {
    renderer.FillRect(box, WithAlpha(slider->color, alpha));
    float span = slider->maxValue - slider->minValue;
    float t = span > 0 ? std::clamp((slider->value - slider->minValue) / span, 0.0f, 1.0f) : 0;
    Box fill{{box.center.x - box.size.x / 2 + box.size.x * t / 2, box.center.y}, {box.size.x * t, box.size.y}};
    renderer.FillRect(fill, WithAlpha(slider->fillColor, alpha));
  }
}

}  // namespace

void ScenePainter::ArrangeLayouts(Scene& scene) {
  for (Canvas* canvas : ActiveCanvases(scene)) {
    std::vector<Widget*> ignored;
    CollectWidgets(canvas->Object(), ignored);
  }
}

void ScenePainter::Paint(Scene& scene, Renderer& renderer) {
  float width = static_cast<float>(renderer.Width()), height = static_cast<float>(renderer.Height());
  Camera* camera = Camera::Main();
  renderer.Clear(camera ? camera->backgroundColor : Color{0, 0, 0, 1});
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
    float unit = height / (2 * camera->orthographicSize);
    Vec2 eye = camera->Object().WorldPosition();
    auto toScreen = [&](Vec2 p) { return Vec2{width / 2 + (p.x - eye.x) * unit, height / 2 - (p.y - eye.y) * unit}; };
    for (const Drawable& d : drawables) {
      if (SpriteRenderer* s = d.sprite) {
        Vec2 scale = s->Object().WorldScale();
        Vec2 size = s->WorldSize();
        Box dst{toScreen(s->Object().WorldPosition()),
                {std::fabs(size.x * scale.x) * unit, std::fabs(size.y * scale.y) * unit}};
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
    std::vector<Widget*> widgets;
    CollectWidgets(canvas->Object(), widgets);
    CanvasFit fit = Fit(*canvas, width, height);
    for (Widget* w : widgets) PaintWidget(*w, fit, renderer);
  }
}

Widget* ScenePainter::HitTest(Scene& scene, Vec2 screen, int width, int height) {
  auto canvases = ActiveCanvases(scene);
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    std::vector<Widget*> widgets;
    CollectWidgets((*it)->Object(), widgets);
    CanvasFit fit = Fit(**it, static_cast<float>(width), static_cast<float>(height));
    for (auto w = widgets.rbegin(); w != widgets.rend(); ++w) {
      if (!(*w)->raycastTarget || !(*w)->GroupBlocksRaycasts()) continue;
      if (fit.ToScreen((*w)->CanvasRect()).Contains(screen)) return *w;
    }
  }
  return nullptr;
}

}  // namespace vantry::engine
