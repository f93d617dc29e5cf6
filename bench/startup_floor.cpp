// The least a window costs on this machine: SDL, a window of the game's size, a renderer and the
// frame texture the game draws into, ten frames cleared and shown, and nothing of the game's.
// scripts/startup.sh sets the game's own start beside it.
//
//   startup_floor [--software]
#include <SDL.h>

#include <chrono>
#include <cstring>
#include <iostream>

#include "platform/StartupReport.h"

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  const bool software = argc > 1 && std::strcmp(argv[1], "--software") == 0;
  // The same hints as the game's window.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::cerr << "no display to open a window on: " << SDL_GetError() << "\n";
    return 1;
  }
  const int w = 1366, h = 832;
  SDL_Window* win = SDL_CreateWindow("startup floor", SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_SHOWN);
  SDL_Renderer* ren =
      win ? SDL_CreateRenderer(win, -1,
                               software ? SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE
                                        : SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE)
          : nullptr;
  SDL_Texture* frame =
      ren ? SDL_CreateTexture(ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h)
          : nullptr;
  if (!frame) {
    std::cerr << "no window, renderer or frame texture: " << SDL_GetError() << "\n";
    return 1;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(ren, &info);
  for (int n = 1; n <= 10; ++n) {
    SDL_SetRenderTarget(ren, frame);
    SDL_SetRenderDrawColor(ren, 20, 90, 50, 255);
    SDL_RenderClear(ren);
    SDL_SetRenderTarget(ren, nullptr);
    SDL_RenderCopy(ren, frame, nullptr, nullptr);
    SDL_RenderPresent(ren);
    if (n == 1) tz::report_first_frame(std::cerr, started);
  }
  std::cerr << "bare window at frame 10, " << info.name << ": ";
  tz::report_memory(std::cerr);
  SDL_DestroyTexture(frame);
  SDL_DestroyRenderer(ren);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}
