# The browser build: Debian's emscripten, and the libraries of scripts/web-prefix (built from Debian's
# source packages) as the only place dependencies are found. VANTRY_WEB_PREFIX picks a prefix by hand.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(NOT VANTRY_WEB_PREFIX)
  if(DEFINED ENV{VANTRY_WEB_PREFIX})
    set(VANTRY_WEB_PREFIX "$ENV{VANTRY_WEB_PREFIX}")
  else()
    execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/web-prefix" OUTPUT_VARIABLE VANTRY_WEB_PREFIX
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE prefix_status)
    if(NOT prefix_status EQUAL 0)
      message(FATAL_ERROR "scripts/web-prefix failed: the browser libraries are missing")
    endif()
  endif()
  set(VANTRY_WEB_PREFIX "${VANTRY_WEB_PREFIX}" CACHE PATH "Prefix of the browser build's libraries")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${VANTRY_WEB_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${VANTRY_WEB_PREFIX}")
