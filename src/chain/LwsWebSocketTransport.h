#pragma once
// The libwebsockets transport of the desktop build. The only file that includes the library's headers
// is its source; everything else sees the WebSocketTransport interface.

#include <memory>

#include "chain/WebSocketTransport.h"

namespace vantry::chain {

// A transport with its own service thread, started here and stopped by the destructor.
std::unique_ptr<WebSocketTransport> MakeLwsWebSocketTransport(WebSocketTransport::Events events,
                                                              WebSocketSettings settings = {});

}  // namespace vantry::chain
