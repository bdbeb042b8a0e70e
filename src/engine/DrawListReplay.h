#pragma once
// DrawListReplay: the calls of a recorded DrawList made again through SDL alone, on a renderer of its own,
// with its own copies of the pictures: no scene, no widgets, no caches. The floor the frame benchmark
// compares the game's frame with. Main thread only.

#include <SDL.h>

#include <cstddef>
#include <vector>

#include "engine/DrawList.h"

namespace vantry::engine {

class DrawListReplay {
 public:
  // Does not own `sdl`; `list` outlives this.
  DrawListReplay(SDL_Renderer* sdl, const DrawList& list);
  ~DrawListReplay();
  DrawListReplay(const DrawListReplay&) = delete;
  DrawListReplay& operator=(const DrawListReplay&) = delete;

  // The next recorded frame, round the list.
  void Frame();

 private:
  SDL_Renderer* _sdl;
  const DrawList& _list;
  std::vector<SDL_Texture*> _textures;  // by picture
  std::size_t _next = 0;
};

}  // namespace vantry::engine
