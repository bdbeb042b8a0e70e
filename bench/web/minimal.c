/* The smallest SDL2 page: a window, a software renderer, one clear and present per frame. Its time to
   the first drawn frame is the floor the game's page is measured against (scripts/bench --web). */
#include <SDL.h>
#include <emscripten.h>

static SDL_Renderer* renderer;
static int frames;

static void Frame(void) {
  SDL_SetRenderDrawColor(renderer, 16, 24, 32, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  if (++frames == 1) EM_ASM({ window.firstFrameMs = performance.now(); });
}

int main(void) {
  SDL_Init(SDL_INIT_VIDEO);
  SDL_Window* window = SDL_CreateWindow("minimal", 0, 0, 1170, 2532, 0);
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  emscripten_set_main_loop(Frame, 0, 0);
  return 0;
}
