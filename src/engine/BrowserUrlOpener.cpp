/*
 * Opens an address through JavaScript and logs a warning when it does not parse or its scheme is
 * refused; URL parsing lowercases the scheme, so the list needs lower case only.
 */
#include "engine/BrowserUrlOpener.h"

#include <emscripten.h>

#include "core/Log.h"

namespace vantry::engine {

namespace {
// clang-format off
EM_JS(int, vantry_open_url, (const char* urlText), {
  let url;
  try { url = new URL(UTF8ToString(urlText)); } catch (e) { return 0; }
  if (["javascript:", "data:", "blob:", "file:", "vbscript:"].includes(url.protocol)) return 0;
  window.open(url.href, "_blank", "noopener");
  return 1;
});
// clang-format on
}  // namespace

void BrowserUrlOpener::Launch(const std::string& url) {
  if (!vantry_open_url(url.c_str())) core::Log::Warning("The page does not open that kind of address");
}

}  // namespace vantry::engine
