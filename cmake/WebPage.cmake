# The browser build's page: vantry.html (our own shell page), vantry.js, vantry.wasm and vantry.data (the
# sounds and the font, preloaded). Included from src/app/CMakeLists.txt.
set(web_dir ${PROJECT_SOURCE_DIR}/web)
set(web_font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
add_executable(vantry BrowserGame.cpp)
vantry_target_defaults(vantry)
target_link_libraries(vantry PRIVATE vantry_app)
set_target_properties(vantry PROPERTIES SUFFIX ".html" LINK_DEPENDS "${web_dir}/shell.html;${web_dir}/vantry-page.js;${web_dir}/wallets.js;${web_dir}/mwa.js;${web_dir}/deeplink.js;${web_dir}/library.js")
target_link_options(vantry PRIVATE
  "SHELL:--shell-file ${web_dir}/shell.html"
  "SHELL:--pre-js ${web_dir}/vantry-page.js"
  "SHELL:--pre-js ${web_dir}/wallets.js"
  "SHELL:--pre-js ${web_dir}/mwa.js"
  "SHELL:--pre-js ${web_dir}/deeplink.js"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets/audio@/assets/audio"
  "SHELL:--preload-file ${web_font}@/fonts/DejaVuSans.ttf"
  -lidbfs.js -lwebsocket.js
  -sMINIFY_HTML=0 -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  "SHELL:--js-library ${web_dir}/library.js"
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,stringToNewUTF8,FS,HEAPU8)

# The key derivation worker beside the page (vantry-kdf.js, vantry-kdf.wasm): libsodium's crypto_pwhash
# alone, so that the page's thread never waits for Argon2id (src/chain/KeyDerivationWorker.cpp). Its memory
# grows to what a keystore's cost asks for (at most 1 GiB) and goes when the worker is ended.
add_executable(vantry-kdf ${web_dir}/kdf-worker.cpp)
target_link_libraries(vantry-kdf PRIVATE PkgConfig::SODIUM)
set_target_properties(vantry-kdf PROPERTIES LINK_DEPENDS "${web_dir}/kdf-worker.js")
target_link_options(vantry-kdf PRIVATE
  "SHELL:--pre-js ${web_dir}/kdf-worker.js"
  -sENVIRONMENT=worker -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16777216 -sMAXIMUM_MEMORY=2147483648
  -sEXPORTED_FUNCTIONS=_vantry_kdf,_vantry_kdf_wipe,_malloc,_free)
add_dependencies(vantry vantry-kdf)
