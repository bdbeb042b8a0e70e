#include "services/TextBlimp.h"

#include "engine/Widgets.h"

namespace vantry {

void TextBlimp::SetData(const std::string& text) {
  if (Text) Text->text = text;
}

}  // namespace vantry
