#pragma once
// BrowserUrlOpener: the browser build's URL opener, a new browsing context through window.open without a
// reference back to this page. Addresses that would run script or read local data in the page's name
// (javascript:, data:, blob:, file:, vbscript:) are refused: some addresses come from NFT documents,
// which anyone can write.

#include "engine/UrlOpener.h"

namespace vantry::engine {

class BrowserUrlOpener final : public UrlOpener {
 protected:
  void Launch(const std::string& url) override;
};

}  // namespace vantry::engine
