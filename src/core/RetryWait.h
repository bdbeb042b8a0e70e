#pragma once
// RetryWait: how long to wait before asking a server again after HTTP 429 (rate limited) or 503.

#include <string_view>

namespace vantry::core {

// Seconds: the server's Retry-After when it is a whole number of seconds (its date form counts as
// absent), else `firstSeconds` doubled per `attempt` (0 for the first retry), between half and all of it.
double RetryWait(std::string_view retryAfter, int attempt, double firstSeconds);

}  // namespace vantry::core
