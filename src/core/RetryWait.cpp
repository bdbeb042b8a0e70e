/*
 * Picks a wait in seconds from the server's text when usable, otherwise from a randomised
 * exponential backoff.
 */
#include "core/RetryWait.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace vantry::core {

double RetryWait(std::string_view retryAfter, int attempt, double firstSeconds) {
  // At most six digits are accepted, so the conversion below cannot throw and the result never
  // exceeds 999999.
  if (!retryAfter.empty() && retryAfter.size() <= 6 &&
      std::all_of(retryAfter.begin(), retryAfter.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::stod(std::string(retryAfter));
  static std::minstd_rand jitter(std::random_device{}());
  // With firstSeconds 1 and attempt 3, full is 8 and the wait falls between 4 and 8. Growth stops
  // at attempt 16.
  const double full = firstSeconds * std::pow(2.0, std::min(attempt, 16));
  return full * std::uniform_real_distribution<double>(0.5, 1.0)(jitter);
}

}  // namespace vantry::core
