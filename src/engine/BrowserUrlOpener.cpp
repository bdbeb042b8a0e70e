// The browser build's URL opener: a new browsing context through window.open, without a reference back
// to this page. Addresses that would run script or read local data in the page's name (javascript:, data:,
// blob:, file:) are refused: some addresses come from NFT documents, which anyone can write.
#include <emscripten.h>

#include "core/Log.h"
#include "engine/UrlOpener.h"

namespace vantry::engine {

namespace {
// clang-format off
EM_JS(int, vantry_open_url, (const char* urlText), {
  let url;
  try {
    url = new URL(UTF8ToString(urlText));
  } catch (e) {
    return 0;
  }
  if ([ "javascript:", "data:", "blob:", "file:", "vbscript:" ].includes(url.protocol)) return 0;
  window.open(url.href, "_blank", "noopener");
  return 1;
});
// clang-format on
}  // namespace

UrlOpener& UrlOpener::Main() {
  static UrlOpener opener;
  return opener;
}

void UrlOpener::Open(const std::string& url) {
  _opened.push_back(url);
  if (!vantry_open_url(url.c_str())) core::Log::Warning("The page does not open that kind of address");
}

}  // namespace vantry::engine
