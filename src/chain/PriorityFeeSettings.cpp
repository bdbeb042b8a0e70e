/*
 * Picks the starting fee mode for a cluster and reads a mode from settings text, writing to the
 * caller's struct only once the text is accepted.
 */
#include "chain/PriorityFeeSettings.h"

#include <charconv>

namespace vantry::chain {

PriorityFeeSettings PriorityFeeSettings::DefaultFor(Cluster cluster) {
  PriorityFeeSettings settings;
  settings.mode = cluster == Cluster::Main ? Mode::Auto : Mode::Off;
  return settings;
}

bool PriorityFeeSettings::ParseMode(std::string_view text, PriorityFeeSettings& into) {
  if (text == "off") {
    into.mode = Mode::Off;
    return true;
  }
  if (text == "auto") {
    into.mode = Mode::Auto;
    return true;
  }
  std::uint64_t price = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, price);
  // "12x" stops before the x and fails, as do "-1" and a number too large for 64 bits; "0" is
  // accepted.
  if (text.empty() || error != std::errc() || stop != end) return false;
  into.mode = Mode::Fixed;
  into.microLamportsPerUnit = price;
  return true;
}

}  // namespace vantry::chain
