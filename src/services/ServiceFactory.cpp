/*
 * Keeps the registry's tables as vectors of key and value, searched by exact type, where a
 * repeated key overwrites in place. Resolve looks for a mapping first and an instance second, so
 * an instance without a mapping is not handed out; registering an object and Reset therefore write
 * both.
 */
#include "services/ServiceFactory.h"

namespace vantry {

ServiceFactory& ServiceFactory::Instance() {
  static ServiceFactory instance;
  return instance;
}

void ServiceFactory::Put(Table<Recipe>& table, std::type_index key, Recipe recipe) {
  for (auto& [k, v] : table)
    if (k == key) {
      v = std::move(recipe);
      return;
    }
  table.emplace_back(key, std::move(recipe));
}

const ServiceFactory::Recipe* ServiceFactory::Find(const Table<Recipe>& table, std::type_index key) {
  for (auto& [k, v] : table)
    if (k == key) return &v;
  return nullptr;
}

void ServiceFactory::PutInstance(std::type_index key, Entry instance) {
  for (auto& [k, v] : _singletonInstances)
    if (k == key) {
      v = std::move(instance);
      return;
    }
  _singletonInstances.emplace_back(key, std::move(instance));
}

// The result points into the table, so a later PutInstance that appends may leave it dangling.
ServiceFactory::Entry* ServiceFactory::FindInstance(std::type_index key) {
  for (auto& [k, v] : _singletonInstances)
    if (k == key) return &v;
  return nullptr;
}

void ServiceFactory::HandleNewSceneLoaded() {
  // Collected first, because a scene-loaded routine may register a service and so change the table
  // while it is walked.
  std::vector<Entry> multis;
  for (auto& [k, v] : _singletonInstances)
    if (v.multi) multis.push_back(v);
  for (auto& i : multis) {
    // The life token is tested before the component pointer is followed, as that pointer dangles
    // once the object is freed.
    if (!i.isComponent || i.life.expired() || i.component->Object().Destroyed()) continue;
    i.component->StartRoutine(i.multi->HandleNewSceneLoaded());
  }
}

void ServiceFactory::Reset() {
  Table<Entry> kept;
  for (auto& [k, v] : _singletonInstances)
    if (v.multi) kept.emplace_back(k, v);
  _singletons.clear();
  _transients.clear();
  _singletonInstances.clear();
  for (auto& [key, instance] : kept) {
    _singletonInstances.emplace_back(key, instance);
    // The mapping names the instance's own class; the instance already exists, so nothing is created.
    Recipe own{instance.runtimeClass, [kept = instance](ServiceFactory&) { return kept; }};
    _singletons.emplace_back(key, std::move(own));
  }
}

const std::type_info* ServiceFactory::SingletonMapping(const std::type_info& key) const {
  const Recipe* r = Find(_singletons, std::type_index(key));
  return r ? r->concrete : nullptr;
}

}  // namespace vantry
