#include "app/Recipes.h"

#include "engine/Widgets.h"
#include "services/TextBlimp.h"

namespace vantry::app {

using namespace engine;

GameObject& Panel(Scene& scene, GameObject* parent, const std::string& name, Vec2 position, Vec2 size, Color color) {
  GameObject& o = scene.CreateObject(name, parent);
  o.transform.localPosition = position;
  o.transform.size = size;
  o.AddComponent<Image>().color = color;
  return o;
}

Text& Label(Scene& scene, GameObject* parent, const std::string& name, const std::string& text, Vec2 position,
            Vec2 size, int fontSize) {
  GameObject& o = scene.CreateObject(name, parent);
  o.transform.localPosition = position;
  o.transform.size = size;
  Text& t = o.AddComponent<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.color = palette::Label;
  return t;
}

Button& TextButton(Scene& scene, GameObject* parent, const std::string& name, const std::string& caption, Vec2 position,
                   Vec2 size) {
  GameObject& o = Panel(scene, parent, name, position, size, palette::Button);
  Button& b = o.AddComponent<Button>();
  Label(scene, &o, name + "Text", caption, {0, 0}, {size.x - 24, size.y}, 32).bold = true;
  return b;
}

GameObject& TextBlimpRecipe(Scene& scene, GameObject* parent) {
  GameObject& notice = Panel(scene, parent, "TextBlimp", {0, 0}, {660, 64}, palette::Notice);
  notice.GetComponent<Image>()->raycastTarget = false;
  Text& text = Label(scene, &notice, "TextBlimpText", "", {0, 0}, {630, 60}, 24);
  notice.AddComponent<TextBlimp>().Text = &text;
  return notice;
}

}  // namespace vantry::app
