#pragma once
// Recipes for the interface pieces the scene is assembled from: each builds one small object subtree and
// returns its root. Sizes and positions are canvas units (720 × 1280 reference, origin at the centre).

#include <string>

#include "engine/Geometry.h"
#include "engine/Scene.h"

namespace vantry::engine {
class Button;
class Text;
}  // namespace vantry::engine

namespace vantry::app {

namespace palette {
inline constexpr engine::Color Panel{0.09f, 0.10f, 0.16f, 0.92f};
inline constexpr engine::Color Button{0.36f, 0.27f, 0.85f, 1};
inline constexpr engine::Color Label{1, 1, 1, 1};
inline constexpr engine::Color Notice{0.05f, 0.05f, 0.08f, 0.85f};
}  // namespace palette

// A plain rectangle (an Image without texture) of `size` at `position`.
engine::GameObject& Panel(engine::Scene& scene, engine::GameObject* parent, const std::string& name,
                          engine::Vec2 position, engine::Vec2 size, engine::Color color = palette::Panel);
// A text label; `size` bounds and wraps it.
engine::Text& Label(engine::Scene& scene, engine::GameObject* parent, const std::string& name, const std::string& text,
                    engine::Vec2 position, engine::Vec2 size, int fontSize = 28);
// A button with a caption; the object carries the Button and its background Image, the caption is a
// child named "<name>Text".
engine::Button& TextButton(engine::Scene& scene, engine::GameObject* parent, const std::string& name,
                           const std::string& caption, engine::Vec2 position, engine::Vec2 size = {440, 96});
// The template of one notice: a dark strip with a TextBlimp and its text.
engine::GameObject& TextBlimpRecipe(engine::Scene& scene, engine::GameObject* parent);

}  // namespace vantry::app
