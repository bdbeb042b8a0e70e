/*
 * Works the pair list as a queue: new pairs from the spawner join at the back, and the upkeep
 * removes from the front through the destroyer. StartSpawn switches the upkeep on, Reset switches
 * it off.
 */
#include "game/EndlessPipeGenerator.h"

#include "game/PipeGroupDestroyer.h"
#include "game/PipeGroupSpawner.h"

namespace vantry {

void EndlessPipeGenerator::StartSpawn() {
  _pipeList.clear();
  for (int i = 0; i < spawnOnInit; ++i) SpawnPipe();
  _enabled = true;
}

void EndlessPipeGenerator::Reset() {
  _enabled = false;
  // Going backwards, each erase takes the last element, so no remaining index shifts.
  for (int i = static_cast<int>(_pipeList.size()) - 1; i >= 0; --i) UnspawnPipe(i);
  if (spawner) spawner->Reset();
}

void EndlessPipeGenerator::SpawnPipe() {
  if (spawner) _pipeList.push_back(spawner->SpawnPipes());
}

bool EndlessPipeGenerator::CanUnspawn(int index) const {
  if (index < 0 || index >= static_cast<int>(_pipeList.size()) || !destroyer) return false;
  return destroyer->CanDestroy(_pipeList[static_cast<std::size_t>(index)]);
}

void EndlessPipeGenerator::UnspawnPipe(int index) {
  if (index < 0 || index >= static_cast<int>(_pipeList.size())) return;
  if (destroyer) destroyer->Destroy(_pipeList[static_cast<std::size_t>(index)]);
  _pipeList.erase(_pipeList.begin() + index);
}

void EndlessPipeGenerator::Update() {
  if (!_enabled) return;
  // With the defaults, a start makes 3 pairs and the first upkeep frame adds the fourth.
  if (static_cast<int>(_pipeList.size()) < minPipesOnScreen) {
    SpawnPipe();
    return;
  }
  if (CanUnspawn(DefaultIndexToDestroy)) UnspawnPipe(DefaultIndexToDestroy);
}

}  // namespace vantry
