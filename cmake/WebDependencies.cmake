# The browser build's libraries: static archives from the web prefix (see cmake/WebToolchain.cmake),
# under the same target names the desktop build links, so the source folders' CMake files stay as they are.
# Header-only libraries come from a folder of the project's own that links just their headers: putting the
# system include folder on the path would shadow emscripten's C library with the host's.

set(web_headers ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${web_headers})
foreach(dir nlohmann stb)
  if(NOT EXISTS ${web_headers}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${web_headers}/${dir} SYMBOLIC)
  endif()
endforeach()

function(web_archive target)
  set(paths)
  foreach(name ${ARGN})
    find_library(web_lib_${name} NAMES ${name} PATHS ${VANTRY_WEB_PREFIX}/lib NO_DEFAULT_PATH REQUIRED)
    list(APPEND paths ${web_lib_${name}})
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(${target} INTERFACE ${paths})
  target_include_directories(${target} INTERFACE ${VANTRY_WEB_PREFIX}/include ${VANTRY_WEB_PREFIX}/include/SDL2)
endfunction()

web_archive(SDL2::SDL2 SDL2)
web_archive(SDL2_ttf::SDL2_ttf SDL2_ttf freetype)
web_archive(SDL2_image::SDL2_image SDL2_image webp png16 jpeg z)
web_archive(SDL2_mixer::SDL2_mixer SDL2_mixer)
web_archive(GIF::GIF gif)
web_archive(PkgConfig::SODIUM sodium)
web_archive(PkgConfig::QRENCODE qrencode)
web_archive(PkgConfig::WEBP webp webpdemux)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${web_headers})
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)  # no threads in the page
add_library(CURL::libcurl INTERFACE IMPORTED GLOBAL)     # the page's HTTP is the browser's fetch

# Every object of the project: C++ exceptions as wasm exceptions (compile and link; the prebuilt libc++ for
# them is emscripten's "-except" variant), wasm tail calls for symmetric transfer. JavaScript-emulated
# exceptions would wrap every call that may throw in a trampoline out to JavaScript and back.
add_compile_options(-fwasm-exceptions -mtail-call)
add_link_options(-fwasm-exceptions -mtail-call)
add_compile_options(-Wno-deprecated-experimental-coroutine)  # clang 14 with libc++ 13: the only coroutines there are
