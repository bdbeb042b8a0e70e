#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/TextField.h"
#include "engine/TextInput.h"
#include "engine/Time.h"
#include "engine/Widgets.h"

namespace vantry::engine {
namespace {

constexpr int W = 720, H = 1280;

// The back end learns where the text fields are and which one takes the typed text, frame by frame: a
// field shows up when drawn, becomes the focused one when focused, and leaves both when hidden.
TEST(TextFieldTest, FieldsOnScreenAndTheFocusedOneAreOfferedEachFrame) {
  Scene scene;
  scene.BeginBatch();
  GameObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  auto field = [&](const std::string& name, Vec2 at) -> TextField& {
    GameObject& o = scene.CreateObject(name, &canvas);
    o.transform.localPosition = at;
    o.transform.size = {400, 80};
    o.AddComponent<Image>();
    o.AddComponent<Button>();
    return o.AddComponent<TextField>();
  };
  TextField& upper = field("Upper", {0, 200});
  TextField& lower = field("Lower", {0, -200});
  scene.EndBatch();
  auto frame = [&](const std::string& typed = "") {
    Input::BeginFrame();
    Input::AddTypedText(typed);
    TextInput::BeginFrame(W, H);
    Time::BeginFrame(1.0f / 60);
    Engine::Simulate(scene);
    scene.EndOfFrame();
  };

  frame();
  ASSERT_EQ(TextInput::Fields().size(), 2u);
  EXPECT_EQ(TextInput::Focused(), nullptr) << "nothing focused yet";
  const Box& top = TextInput::Fields()[0];
  EXPECT_FLOAT_EQ(top.center.x, W / 2.0f);
  EXPECT_FLOAT_EQ(top.center.y, H / 2.0f - 200) << "output pixels, y down";
  EXPECT_FLOAT_EQ(top.size.x, 400);

  // A press on the lower field's button focuses it: it is the one offered as focused, and it takes text.
  ASSERT_TRUE(lower.Object().GetComponent<Button>()->Press());
  frame("ab");
  ASSERT_NE(TextInput::Focused(), nullptr);
  EXPECT_FLOAT_EQ(TextInput::Focused()->center.y, H / 2.0f + 200);
  EXPECT_EQ(lower.Value(), "ab");
  EXPECT_EQ(upper.Value(), "");

  // Hidden: no longer offered, nothing focused, so the back end puts its keyboard away.
  lower.Object().SetActive(false);
  frame("c");
  ASSERT_EQ(TextInput::Fields().size(), 1u);
  EXPECT_EQ(TextInput::Focused(), nullptr);
  EXPECT_EQ(upper.Value(), "") << "the hidden field's focus does not pass on";
}

}  // namespace
}  // namespace vantry::engine
