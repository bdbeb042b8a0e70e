#include "engine/FontFile.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <vector>

namespace vantry::engine {

TTF_Font* FontFile::Open(const std::string& path, int pixelSize, bool bold) {
  // Never freed: fonts read from these bytes until they are closed, some only at the process end.
  static auto* files = new std::map<std::string, std::unique_ptr<std::vector<unsigned char>>>();
  auto& bytes = (*files)[path];
  if (!bytes) {
    std::size_t size = 0;
    void* data = SDL_LoadFile(path.c_str(), &size);
    if (!data) {
      files->erase(path);
      return nullptr;  // SDL_LoadFile has set the error TTF_GetError reads
    }
    const auto* begin = static_cast<const unsigned char*>(data);
    bytes = std::make_unique<std::vector<unsigned char>>(begin, begin + size);
    SDL_free(data);
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
  TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
  if (font && bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  return font;
}

}  // namespace vantry::engine
