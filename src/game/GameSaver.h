#pragma once
// GameSaver: the local best score, kept in the preference store under "HighestScore" (0 when absent) and
// flushed to disk on every write, so the best survives an abrupt end. Main thread only.

#include <optional>

#include "engine/Component.h"
#include "game/SaveGameData.h"

namespace vantry {

class GameSaver : public engine::Component {
 public:
  static constexpr const char* HighestScoreKey = "HighestScore";

  // The loaded save, loading it first when there is none.
  const SaveGameData& CurrentSave();
  bool HasCurrentSave() const { return _currentSave.has_value(); }
  // Reads the save from the preference store.
  void LoadGame();
  // Keeps `saveData` (or reloads when none), writes it and flushes the store.
  void SaveGame(const std::optional<SaveGameData>& saveData);

 private:
  std::optional<SaveGameData> _currentSave;
};

}  // namespace vantry
