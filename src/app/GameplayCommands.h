#pragma once
// GameplayCommands: the flying game's automation commands, over the parts BuildGameplay made:
//   "state"     — score, time scale, the character (position, velocity, tilt), death, the pipe gaps, the
//                 stored best, the selected mint, the current screen and the autopilot's flaps;
//   "autopilot" — {"on": bool} switches the autopilot;
//   "select"    — {"mint": text, "special": bool} selects a stand-in NFT with that mint, as the NFT list would;
//   "sprite"    — the picture the character is drawn with: its "width" and "height" in texels,
//                 "rgbaSha256" (hex, of its RGBA rows top to bottom) and "fallback" (the house bird that
//                 stands in for an NFT without a picture); null "width" and no hash when it has none.

namespace vantry::app {

struct GameplayParts;
struct SceneHandles;

// Adds the commands to every automation driver `handles` will start.
void AddGameplayCommands(SceneHandles& handles, const GameplayParts& parts);

}  // namespace vantry::app
