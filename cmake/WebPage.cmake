# The browser build's page: vantry.html (our own shell page), vantry.js, vantry.wasm and vantry.data (the
# sounds and the font, preloaded). Included from src/app/CMakeLists.txt.
set(web_dir ${PROJECT_SOURCE_DIR}/web)
set(web_font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
add_executable(vantry BrowserGame.cpp ${web_dir}/memcpy.cpp)
set_source_files_properties(${web_dir}/memcpy.cpp PROPERTIES COMPILE_OPTIONS -mbulk-memory)
vantry_target_defaults(vantry)
target_link_libraries(vantry PRIVATE vantry_app)
set_target_properties(vantry PROPERTIES SUFFIX ".html" LINK_DEPENDS "${web_dir}/shell.html;${web_dir}/vantry-page.js;${web_dir}/wallets.js;${web_dir}/mwa.js;${web_dir}/deeplink.js;${web_dir}/pwa.js;${web_dir}/image-pool.js;${web_dir}/library.js")
target_link_options(vantry PRIVATE
  "SHELL:--shell-file ${web_dir}/shell.html"
  "SHELL:--pre-js ${web_dir}/vantry-page.js"
  "SHELL:--pre-js ${web_dir}/wallets.js"
  "SHELL:--pre-js ${web_dir}/mwa.js"
  "SHELL:--pre-js ${web_dir}/deeplink.js"
  "SHELL:--pre-js ${web_dir}/pwa.js"
  "SHELL:--pre-js ${web_dir}/image-pool.js"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets/audio@/assets/audio"
  "SHELL:--preload-file ${web_font}@/fonts/DejaVuSans.ttf"
  -lidbfs.js -lwebsocket.js
  -sMINIFY_HTML=0 -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  "SHELL:--js-library ${web_dir}/library.js"
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,stringToNewUTF8,FS,HEAPU8)

# The key derivation worker beside the page (vantry-kdf.js, vantry-kdf.wasm): Argon2id (chain/Argon2id, over
# libsodium) alone, so that the page's thread never waits for it (src/chain/KeyDerivationWorker.cpp). The
# memory a keystore's cost asks for (at most 1 GiB) is in buffers of kdf-worker.js, given back in steps; the
# module's own memory stays small.
add_executable(vantry-kdf ${web_dir}/kdf-worker.cpp)
vantry_target_defaults(vantry-kdf)
target_link_libraries(vantry-kdf PRIVATE vantry_chain PkgConfig::SODIUM)
set_target_properties(vantry-kdf PROPERTIES LINK_DEPENDS "${web_dir}/kdf-worker.js")
target_link_options(vantry-kdf PRIVATE
  "SHELL:--pre-js ${web_dir}/kdf-worker.js"
  -sENVIRONMENT=worker -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16777216 -sMAXIMUM_MEMORY=2147483648
  -sEXPORTED_FUNCTIONS=_vantry_kdf,_vantry_kdf_wipe,_malloc,_free)
add_dependencies(vantry vantry-kdf)

# The image workers beside the page (vantry-image.js, vantry-image.wasm): the NFT thumbnails' decode,
# resize and PNG encode (engine/ThumbnailMaker and the codec under it, nothing else of the game), so that
# the page's thread does not do them during a load (src/engine/ThumbnailMakerWorker.cpp, web/image-pool.js).
# Its memory grows with the picture at hand, within the decode budget.
add_executable(vantry-image ${web_dir}/image-worker.cpp)
vantry_target_defaults(vantry-image)
target_link_libraries(vantry-image PRIVATE vantry_engine)
set_target_properties(vantry-image PROPERTIES LINK_DEPENDS "${web_dir}/image-worker.js")
target_link_options(vantry-image PRIVATE
  "SHELL:--pre-js ${web_dir}/image-worker.js"
  -sENVIRONMENT=worker -sFILESYSTEM=0 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16777216 -sMAXIMUM_MEMORY=2147483648
  -sEXPORTED_FUNCTIONS=_vantry_thumbnail,_malloc,_free)
add_dependencies(vantry vantry-image)

# What makes the page one a player keeps: the app icons, drawn by the game's artwork through a small tool
# run under node at build time (tools/vantry-icons.js, not served), the web app manifest, and the service
# worker stamped with the digest of every file of this build (web/stamp-sw.js), rewritten on every build
# that changes one of them.
find_program(VANTRY_NODE NAMES node nodejs REQUIRED)
add_executable(vantry-icons ${web_dir}/icons.cpp)
vantry_target_defaults(vantry-icons)
target_link_libraries(vantry-icons PRIVATE vantry_game vantry_engine)
set_target_properties(vantry-icons PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tools)
target_link_options(vantry-icons PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1)
set(page_icons_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(page_icons ${page_icons_dir}/icon-192.png ${page_icons_dir}/icon-512.png ${page_icons_dir}/icon-maskable-512.png
               ${page_icons_dir}/apple-touch-icon.png)
add_custom_command(OUTPUT ${page_icons}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${page_icons_dir}
  COMMAND ${VANTRY_NODE} ${CMAKE_CURRENT_BINARY_DIR}/tools/vantry-icons.js ${page_icons_dir}
  DEPENDS vantry-icons
  COMMENT "Drawing the page's icons" VERBATIM)
add_custom_target(vantry-page ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web_dir}/manifest.webmanifest ${CMAKE_CURRENT_BINARY_DIR}/manifest.webmanifest
  COMMAND ${VANTRY_NODE} ${web_dir}/stamp-sw.js ${CMAKE_CURRENT_BINARY_DIR} ${web_dir}/sw.js
  DEPENDS ${page_icons} ${web_dir}/sw.js ${web_dir}/stamp-sw.js ${web_dir}/manifest.webmanifest
  COMMENT "Stamping the page's service worker" VERBATIM)
add_dependencies(vantry-page vantry vantry-kdf vantry-image)
