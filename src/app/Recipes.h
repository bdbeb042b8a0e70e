#pragma once
// Recipes: the interface pieces the whole scene is assembled from (the game's screens, the wallet and NFT
// pages, the notices), with the one palette they are coloured from. Each builds one small object subtree
// and returns its root or its main component. Sizes and positions are canvas units (720 × 1280 reference,
// origin at the centre).

#include <memory>
#include <string>

#include "engine/Geometry.h"
#include "engine/Scene.h"

namespace vantry::engine {
class Button;
class Image;
class Text;
class Texture;
}  // namespace vantry::engine

namespace vantry {
class AudioFX;
}

namespace vantry::app {

namespace colors {
// Plain pieces: panels, buttons, labels and notices without artwork.
inline constexpr engine::Color Panel{0.09f, 0.10f, 0.16f, 0.92f};
inline constexpr engine::Color Button{0.36f, 0.27f, 0.85f, 1};
inline constexpr engine::Color Label{1, 1, 1, 1};
inline constexpr engine::Color Notice{0.05f, 0.05f, 0.08f, 0.85f};
// The game's look: pages, cards and their edge, ink on cards, cream over the sky, and the accents.
inline constexpr engine::Color Page{0.11f, 0.10f, 0.20f, 1};
inline constexpr engine::Color Card{0.99f, 0.93f, 0.78f, 1};
inline constexpr engine::Color Edge{0.42f, 0.28f, 0.18f, 1};
inline constexpr engine::Color Ink{0.10f, 0.08f, 0.18f, 1};
inline constexpr engine::Color Cream{1.0f, 0.97f, 0.88f, 1};
inline constexpr engine::Color Gold{1.0f, 0.82f, 0.25f, 1};
inline constexpr engine::Color Go{0.30f, 0.80f, 0.42f, 1};
inline constexpr engine::Color Violet{0.50f, 0.36f, 0.92f, 1};
inline constexpr engine::Color Danger{0.86f, 0.30f, 0.34f, 1};
// The market's two colours: rising (the bottom pipes, the trail going up) and falling.
inline constexpr engine::Color Bull{0.22f, 0.78f, 0.45f, 1};
inline constexpr engine::Color Bear{0.92f, 0.32f, 0.36f, 1};
}  // namespace colors

// ---- plain pieces

// A plain rectangle (an Image without texture) of `size` at `position`.
engine::GameObject& Panel(engine::Scene& scene, engine::GameObject* parent, const std::string& name,
                          engine::Vec2 position, engine::Vec2 size, engine::Color color = colors::Panel);
// A text label; `size` bounds and wraps it.
engine::Text& Label(engine::Scene& scene, engine::GameObject* parent, const std::string& name, const std::string& text,
                    engine::Vec2 position, engine::Vec2 size, int fontSize = 28);
// A button with a caption; the object carries the Button and its background Image, the caption is a
// child named "<name>Text".
engine::Button& TextButton(engine::Scene& scene, engine::GameObject* parent, const std::string& name,
                           const std::string& caption, engine::Vec2 position, engine::Vec2 size = {440, 96});
// The template of one notice: a dark strip with a TextBlimp and its text.
engine::GameObject& TextBlimpRecipe(engine::Scene& scene, engine::GameObject* parent);

// ---- the game's look

// An empty node of `size` at `position`.
engine::GameObject& Node(engine::Scene& scene, engine::GameObject* parent, const std::string& name,
                         engine::Vec2 position, engine::Vec2 size);
// An empty node the size of the canvas, at its centre: the root of one screen.
engine::GameObject& ScreenRoot(engine::Scene& scene, engine::GameObject& canvas, const std::string& name);
// A picture that lets presses through.
engine::Image& Picture(engine::Scene& scene, engine::GameObject* parent, const std::string& name,
                       std::shared_ptr<engine::Texture> texture, engine::Vec2 position, engine::Vec2 size);
// A text in `color`; `size` bounds and wraps it.
engine::Text& Caption(engine::Scene& scene, engine::GameObject* parent, const std::string& name,
                      const std::string& text, engine::Vec2 position, engine::Vec2 size, int fontSize,
                      engine::Color color = colors::Cream, bool bold = false);
// A bold caption with a dark drop shadow, for text over the sky.
engine::Text& ShadowedCaption(engine::Scene& scene, engine::GameObject* parent, const std::string& name,
                              const std::string& text, engine::Vec2 position, engine::Vec2 size, int fontSize,
                              engine::Color color);
// A rounded panel picture that takes presses (and so keeps them off what lies below).
engine::GameObject& CardPanel(engine::Scene& scene, engine::GameObject* parent, const std::string& name,
                              engine::Vec2 position, engine::Vec2 size, engine::Color fill = colors::Card);
// A button with a face picture and a caption child named "<name>Text" (at most 30 high), for the pages
// and panels.
engine::Button& FaceButton(engine::Scene& scene, engine::GameObject* parent, const std::string& name,
                           const std::string& caption, engine::Vec2 position, engine::Vec2 size,
                           engine::Color color = colors::Violet);
// A button of the game's own screens: a face picture, a caption that grows with the button (none when
// `caption` is empty) and `click` played on every press (when given).
engine::Button& GameScreenButton(engine::Scene& scene, engine::GameObject* parent, const std::string& name,
                                 const std::string& caption, engine::Vec2 position, engine::Vec2 size,
                                 engine::Color color, AudioFX* click);

}  // namespace vantry::app
