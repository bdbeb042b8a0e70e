/*
 * Assembles interface pieces in layers: a bare node gets its place and size, a panel adds a drawn
 * picture to a node, and a button adds a picture, a press component and a caption child. Each
 * function returns a reference to what it made, so callers can go on to add components, listeners
 * or children.
 */
#include "app/ShellRecipes.h"

#include <algorithm>

#include "app/Recipes.h"
#include "engine/Widgets.h"
#include "game/Artwork.h"

namespace vantry::app::shell {

using namespace engine;

GameObject& Node(Scene& scene, GameObject* parent, const std::string& name, Vec2 position, Vec2 size) {
  GameObject& o = scene.CreateObject(name, parent);
  o.transform.localPosition = position;
  o.transform.size = size;
  return o;
}

Text& Caption(Scene& scene, GameObject* parent, const std::string& name, const std::string& text, Vec2 position,
              Vec2 size, int fontSize, Color color, bool bold) {
  Text& t = Label(scene, parent, name, text, position, size, fontSize);
  t.color = color;
  t.bold = bold;
  return t;
}

GameObject& CardPanel(Scene& scene, GameObject* parent, const std::string& name, Vec2 position, Vec2 size, Color fill) {
  GameObject& o = Node(scene, parent, name, position, size);
  o.AddComponent<Image>().texture =
      Artwork::Panel(static_cast<int>(size.x), static_cast<int>(size.y), 22, fill, colors::Edge);
  return o;
}

Button& FaceButton(Scene& scene, GameObject* parent, const std::string& name, const std::string& caption, Vec2 position,
                   Vec2 size, Color color) {
  GameObject& o = Node(scene, parent, name, position, size);
  o.AddComponent<Image>().texture = Artwork::ButtonFace(static_cast<int>(size.x), static_cast<int>(size.y), color);
  Button& b = o.AddComponent<Button>();
  // The caption's font is 36% of the button's height, cut to a whole number and capped at 30: a
  // height of 76 gives 27, and 96 gives 30 rather than 34.
  int font = static_cast<int>(std::min(size.y * 0.36f, 30.0f));
  Caption(scene, &o, name + "Text", caption, {0, 3}, {size.x - 16, size.y - 12}, font, colors::Cream, true);
  return b;
}

}  // namespace vantry::app::shell
