#pragma once
// ShellRecipes: the pieces the wallet, NFT list and shell pages are assembled from, in the look of the
// game's own panels. Sizes and positions are canvas units (720 × 1280 reference, origin at the centre).

#include <string>

#include "engine/Geometry.h"
#include "engine/Scene.h"

namespace vantry::engine {
class Button;
class Text;
}  // namespace vantry::engine

namespace vantry::app::shell {

namespace colors {
inline constexpr engine::Color Page{0.11f, 0.10f, 0.20f, 1};
inline constexpr engine::Color Card{0.99f, 0.93f, 0.78f, 1};
inline constexpr engine::Color Edge{0.42f, 0.28f, 0.18f, 1};
inline constexpr engine::Color Ink{0.10f, 0.08f, 0.18f, 1};
inline constexpr engine::Color Cream{1.0f, 0.97f, 0.88f, 1};
inline constexpr engine::Color Gold{1.0f, 0.82f, 0.25f, 1};
inline constexpr engine::Color Go{0.30f, 0.80f, 0.42f, 1};
inline constexpr engine::Color Violet{0.50f, 0.36f, 0.92f, 1};
inline constexpr engine::Color Danger{0.86f, 0.30f, 0.34f, 1};
}  // namespace colors

// An empty node of `size` at `position`.
engine::GameObject& Node(engine::Scene& scene, engine::GameObject* parent, const std::string& name,
                         engine::Vec2 position, engine::Vec2 size);
// A text in `color`; `size` bounds and wraps it.
engine::Text& Caption(engine::Scene& scene, engine::GameObject* parent, const std::string& name,
                      const std::string& text, engine::Vec2 position, engine::Vec2 size, int fontSize,
                      engine::Color color = colors::Cream, bool bold = false);
// A rounded panel picture that takes presses (and so keeps them off what lies below).
engine::GameObject& CardPanel(engine::Scene& scene, engine::GameObject* parent, const std::string& name,
                              engine::Vec2 position, engine::Vec2 size, engine::Color fill = colors::Card);
// A button with a face picture and a caption child named "<name>Text".
engine::Button& FaceButton(engine::Scene& scene, engine::GameObject* parent, const std::string& name,
                           const std::string& caption, engine::Vec2 position, engine::Vec2 size,
                           engine::Color color = colors::Violet);

}  // namespace vantry::app::shell
