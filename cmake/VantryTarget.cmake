# Shared settings for every target of the project: the language level and warnings.
function(vantry_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(VANTRY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# vantry_expose(TARGET FOLDER): TARGET, and whoever links it, may include "FOLDER/..." from src/FOLDER.
# Each folder gets an include root of its own in the build tree (include/FOLDER/FOLDER, a link to
# src/FOLDER), so a target sees exactly its own folder and those of the libraries it links, directly or
# through them: an include of any other folder of src/ does not compile. Which of the folders seen this
# way a file may include directly is the table of scripts/check-layers.
function(vantry_expose target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# Back ends of one platform each, relative to src/; the other platform's build leaves them out.
set(VANTRY_DESKTOP_SOURCES core/CurlTransport.cpp core/DeepLinkChannel.cpp chain/LwsWebSocketTransport.cpp
    chain/KeyDerivationThread.cpp engine/DesktopUrlOpener.cpp engine/ThumbnailMakerThread.cpp app/GameApp.cpp
    app/main.cpp)
set(VANTRY_BROWSER_SOURCES core/FetchTransport.cpp chain/BrowserWebSocketTransport.cpp chain/KeyDerivationWorker.cpp
    engine/BrowserStorage.cpp engine/BrowserFileStorage.cpp engine/BrowserUrlOpener.cpp engine/BrowserCanvas.cpp
    engine/ThumbnailMakerWorker.cpp app/BrowserGame.cpp app/BrowserWalletBridge.cpp app/PageDeepLink.cpp)

# vantry_platform_sources(VAR): drops from the list in VAR the files that belong to the other platform.
function(vantry_platform_sources var)
  if(EMSCRIPTEN)
    set(other ${VANTRY_DESKTOP_SOURCES})
  else()
    set(other ${VANTRY_BROWSER_SOURCES})
  endif()
  foreach(file ${other})
    list(REMOVE_ITEM ${var} ${PROJECT_SOURCE_DIR}/src/${file})
  endforeach()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

# vantry_library(NAME DEPS...) builds the library of one source folder from every .cpp in it (those of
# this platform).
function(vantry_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  vantry_platform_sources(sources)
  add_library(${name} STATIC ${sources})
  vantry_target_defaults(${name})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  vantry_expose(${name} ${folder})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# vantry_test(NAME DEPS...) builds one GoogleTest target from every .cpp in the current folder and
# registers its cases with CTest.
function(vantry_test name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  vantry_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
