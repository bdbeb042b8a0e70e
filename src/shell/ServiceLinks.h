#pragma once
// ServiceLinks: joins the game's seam (GameLinks) to the NFT and highscore services and to the NFT card.
// Every function resolves its service on each call: the links outlive a scene, the services do not, and
// a missing service answers as GameLinks does when a function is unset. Main thread only.

namespace vantry {

struct ServiceLinks {
  // Sets every function of GameLinks::Main() except the fallback sprite, which the scene sets.
  static void Connect();
};

}  // namespace vantry
