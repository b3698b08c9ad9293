/* The yardstick for the start with a display: the least an SDL2 program does to show a
 * bitmap. Opens a window of the bitmap's size, draws the bitmap into it and waits
 * until it is closed. */
#include <SDL.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    SDL_Log("usage: sdl-show IMAGE.bmp");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Surface* picture = SDL_LoadBMP(argv[1]);
  if (picture == NULL) return 1;
  SDL_Window* window = SDL_CreateWindow("sdl-show", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, picture->w, picture->h, 0);
  if (window == NULL) return 1;
  SDL_Event event;
  for (int done = 0; !done && SDL_WaitEvent(&event);) {
    if (event.type == SDL_QUIT) done = 1;
    if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                          event.window.event == SDL_WINDOWEVENT_SHOWN)) {
      SDL_BlitSurface(picture, NULL, SDL_GetWindowSurface(window), NULL);
      SDL_UpdateWindowSurface(window);
    }
  }
  SDL_FreeSurface(picture);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
