/*
 * Keeps the best score in an optional cache, filled from the preference store on first use and
 * replaced before each write.
 */
#include "game/GameSaver.h"

#include <limits>

#include "core/Log.h"
#include "engine/Application.h"
#include "engine/PreferenceStore.h"

namespace vantry {

using engine::Application;

const SaveGameData& GameSaver::CurrentSave() {
  // LoadGame leaves a value in every case, so the dereference below is valid.
  if (!_currentSave) LoadGame();
  return *_currentSave;
}

void GameSaver::LoadGame() {
  std::int64_t stored = Application::Preferences().GetInt(HighestScoreKey, 0);
  // A hand-edited store may hold any integer; the score is 32-bit.
  if (stored > std::numeric_limits<std::int32_t>::max()) stored = std::numeric_limits<std::int32_t>::max();
  if (stored < std::numeric_limits<std::int32_t>::min()) stored = std::numeric_limits<std::int32_t>::min();
  _currentSave = SaveGameData{static_cast<std::int32_t>(stored)};
}

// Nothing is compared here: a lower score would replace a higher one, so the caller checks first.
void GameSaver::SaveGame(const std::optional<SaveGameData>& saveData) {
  if (saveData)
    _currentSave = saveData;
  else
    LoadGame();
  Application::Preferences().SetInt(HighestScoreKey, _currentSave->HighestScore);
  // A failed flush is only logged; the new best stays in the cache.
  if (auto saved = Application::Preferences().Save(); !saved)
    core::Log::Warning("The best score could not be saved: " + saved.Error());
}

}  // namespace vantry
