// JavaScript library of the browser build. SDL2's emscripten code calls these runtime functions from
// EM_ASM blocks, which cannot ask for them: vantry_keep_sdl_helpers names them as its dependencies.
mergeInto(LibraryManager.library, {
  vantry_keep_sdl_helpers__deps: ['$dynCall', '$autoResumeAudioContext'],
  vantry_keep_sdl_helpers: function () {},
});
