/*
 * Assembles scene objects from smaller pieces: each function creates its root under the given
 * parent, sets its position and size, adds components and hands back a reference for further
 * changes. Node is the bare base of the artwork pieces, while Panel and Label create their objects
 * directly. Caption is Label with a colour and weight, ShadowedCaption is Caption with a shadow,
 * and the face buttons put a Caption on a drawn face. Nothing is remembered between calls, so a
 * piece depends only on its arguments and the palette.
 */
#include "app/Recipes.h"

#include <algorithm>
#include <utility>

#include "engine/Widgets.h"
#include "game/Artwork.h"
#include "game/AudioFX.h"
#include "services/TextBlimp.h"

namespace vantry::app {

using namespace engine;

// ---- plain pieces

GameObject& Panel(Scene& scene, GameObject* parent, const std::string& name, Vec2 position, Vec2 size, Color color) {
  GameObject& o = scene.CreateObject(name, parent);
  o.transform.localPosition = position;
  o.transform.size = size;
  o.AddComponent<Image>().color = color;
  return o;
}

// Sets the palette's white; Caption calls this and then overwrites the colour, so a change here
// also reaches the captions and button texts built on it.
Text& Label(Scene& scene, GameObject* parent, const std::string& name, const std::string& text, Vec2 position,
            Vec2 size, int fontSize) {
  GameObject& o = scene.CreateObject(name, parent);
  o.transform.localPosition = position;
  o.transform.size = size;
  Text& t = o.AddComponent<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.color = colors::Label;
  return t;
}

Button& TextButton(Scene& scene, GameObject* parent, const std::string& name, const std::string& caption, Vec2 position,
                   Vec2 size) {
  GameObject& o = Panel(scene, parent, name, position, size, colors::Button);
  Button& b = o.AddComponent<Button>();
  // The caption is 24 units narrower than the button, which leaves 12 free on each side when
  // centred: a 440 wide button gets a 416 wide text.
  Label(scene, &o, name + "Text", caption, {0, 0}, {size.x - 24, size.y}, 32).bold = true;
  return b;
}

GameObject& TextBlimpRecipe(Scene& scene, GameObject* parent) {
  GameObject& notice = Panel(scene, parent, "TextBlimp", {0, 0}, {660, 64}, colors::Notice);
  // A notice lies over other pieces, so its background must not catch the presses meant for them.
  notice.GetComponent<Image>()->raycastTarget = false;
  Text& text = Label(scene, &notice, "TextBlimpText", "", {0, 0}, {630, 60}, 24);
  // TextBlimp holds a plain pointer to the label, which is a child of the same notice.
  notice.AddComponent<TextBlimp>().Text = &text;
  return notice;
}

// ---- the game's look

GameObject& Node(Scene& scene, GameObject* parent, const std::string& name, Vec2 position, Vec2 size) {
  GameObject& o = scene.CreateObject(name, parent);
  o.transform.localPosition = position;
  o.transform.size = size;
  return o;
}

GameObject& ScreenRoot(Scene& scene, GameObject& canvas, const std::string& name) {
  // The size is the canvas reference size, so children can be placed in canvas units from the
  // centre.
  return Node(scene, &canvas, name, {0, 0}, {720, 1280});
}

Image& Picture(Scene& scene, GameObject* parent, const std::string& name, std::shared_ptr<Texture> texture,
               Vec2 position, Vec2 size) {
  Image& image = Node(scene, parent, name, position, size).AddComponent<Image>();
  image.texture = std::move(texture);
  image.raycastTarget = false;
  return image;
}

Text& Caption(Scene& scene, GameObject* parent, const std::string& name, const std::string& text, Vec2 position,
              Vec2 size, int fontSize, Color color, bool bold) {
  Text& t = Label(scene, parent, name, text, position, size, fontSize);
  t.color = color;
  t.bold = bold;
  return t;
}

Text& ShadowedCaption(Scene& scene, GameObject* parent, const std::string& name, const std::string& text, Vec2 position,
                      Vec2 size, int fontSize, Color color) {
  Text& t = Caption(scene, parent, name, text, position, size, fontSize, color, true);
  // The offset grows with the text: size 40 gives (4, -5), size 80 gives (5, -6). The cast keeps
  // the fraction; whole-number division would add nothing below size 40.
  t.shadowOffset = {3.0f + static_cast<float>(fontSize) / 40, -4.0f - static_cast<float>(fontSize) / 40};
  t.shadowColor = {0.1f, 0.08f, 0.18f, 0.75f};
  return t;
}

GameObject& CardPanel(Scene& scene, GameObject* parent, const std::string& name, Vec2 position, Vec2 size, Color fill) {
  GameObject& o = Node(scene, parent, name, position, size);
  // The picture is drawn for this panel's own size, with any fraction of a unit cut off, so the
  // corners are not stretched.
  o.AddComponent<Image>().texture =
      Artwork::Panel(static_cast<int>(size.x), static_cast<int>(size.y), 22, fill, colors::Edge);
  return o;
}

Button& FaceButton(Scene& scene, GameObject* parent, const std::string& name, const std::string& caption, Vec2 position,
                   Vec2 size, Color color) {
  GameObject& o = Node(scene, parent, name, position, size);
  o.AddComponent<Image>().texture = Artwork::ButtonFace(static_cast<int>(size.x), static_cast<int>(size.y), color);
  Button& b = o.AddComponent<Button>();
  // The font is 36 % of the height, cut to a whole number and capped: a height of 60 gives 21,
  // while 96 would give 34 and is held at 30.
  int font = static_cast<int>(std::min(size.y * 0.36f, 30.0f));
  Caption(scene, &o, name + "Text", caption, {0, 3}, {size.x - 16, size.y - 12}, font, colors::Cream, true);
  return b;
}

Button& GameScreenButton(Scene& scene, GameObject* parent, const std::string& name, const std::string& caption,
                         Vec2 position, Vec2 size, Color color, AudioFX* click) {
  GameObject& o = Node(scene, parent, name, position, size);
  o.AddComponent<Image>().texture = Artwork::ButtonFace(static_cast<int>(size.x), static_cast<int>(size.y), color);
  Button& b = o.AddComponent<Button>();
  // Without a caption no text child exists, so a lookup of "<name>Text" finds nothing for such a
  // button. The font has no cap here: a height of 120 gives 43.
  if (!caption.empty())
    Caption(scene, &o, name + "Text", caption, {0, 4}, {size.x - 24, size.y - 16}, static_cast<int>(size.y * 0.36f),
            colors::Cream, true);
  // The listener keeps the bare pointer, so the AudioFX must live as long as the button can be
  // pressed.
  if (click) b.AddListener([click] { click->PlayAudio(); });
  return b;
}

}  // namespace vantry::app
