#pragma once
// EndlessPipeGenerator: keeps the course going — a start creates a first row of pairs, and then every
// frame the upkeep either creates one pair (while fewer than the minimum are alive) or removes the oldest
// one once it is far enough behind. At most one pair is created or removed per frame; creation wins.

#include <vector>

#include "engine/Component.h"
#include "game/PipeGroup.h"

namespace vantry {

class PipeGroupDestroyer;
class PipeGroupSpawner;

class EndlessPipeGenerator : public engine::Component {
 public:
  static constexpr int DefaultIndexToDestroy = 0;  // always the oldest pair

  int spawnOnInit = 3;       // pairs created at once by a start
  int minPipesOnScreen = 4;  // pairs kept alive
  PipeGroupSpawner* spawner = nullptr;
  PipeGroupDestroyer* destroyer = nullptr;

  // A new empty list, `spawnOnInit` pairs, upkeep on.
  void StartSpawn();
  // Upkeep off, every pair destroyed (newest first), the spawner forgets its last pair.
  void Reset();
  void SpawnPipe();
  bool CanUnspawn(int index) const;
  void UnspawnPipe(int index);

  // Live pairs, oldest first.
  const std::vector<PipeGroup>& PipeList() const { return _pipeList; }
  bool UpkeepOn() const { return _enabled; }

  void Update() override;

 private:
  std::vector<PipeGroup> _pipeList;
  bool _enabled = false;  // the upkeep's own switch, apart from the component's enabled flag
};

}  // namespace vantry
