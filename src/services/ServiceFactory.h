#pragma once
// ServiceFactory: the one registry through which the parts of the game find each other's services.
//
// Long-lived services are scene components that register themselves in their creation step
// (`RegisterSingleton<TheirClass>(this)`); consumers resolve them by exact type from their start step on.
// The registry can also create a singleton on first request (a component type on a new scene object
// named "<type> (singleton)", any other type by its default constructor) or a new transient object on
// every request. Keys are exact types: a service registered under its class is not found under a base.
// Every registration overwrites an earlier one for the same key. Main thread only.
//
// Resolve hands out shared pointers: owning ones for objects the registry created (transients, plain
// singletons), non-owning ones for scene components, which the scene owns.
// @warning A registered component whose object was destroyed resolves to null (it would dangle otherwise).

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "core/TypeName.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "services/IMultiSceneSingleton.h"

namespace vantry {

class ServiceFactory {
 public:
  static ServiceFactory& Instance();

  // The scene in which component singletons created on demand are placed.
  void SetScene(engine::Scene* scene) { _scene = scene; }

  bool IsEmpty() const { return _singletons.empty() && _transients.empty(); }

  template <class T>
  void RegisterSingleton() {
    RegisterSingleton<T, T>();
  }
  template <class TAbstract, class TConcrete>
  void RegisterSingleton() {
    static_assert(std::is_base_of_v<TAbstract, TConcrete>, "the concrete type must be a TAbstract");
    Put(_singletons, typeid(TAbstract), MakeRecipe<TAbstract, TConcrete>());
  }
  // Registers an existing object (usually `this` of a service component), not owned by the registry.
  template <class T>
  void RegisterSingleton(T* instance) {
    Put(_singletons, typeid(T), MakeRecipe<T, T>());
    PutInstance(typeid(T), Wrap<T>(instance));
  }
  template <class TAbstract, class TConcrete>
  void RegisterTransient() {
    static_assert(std::is_base_of_v<TAbstract, TConcrete>, "the concrete type must be a TAbstract");
    Put(_transients, typeid(TAbstract), MakeRecipe<TAbstract, TConcrete>());
  }

  template <class T>
  std::shared_ptr<T> Resolve(bool onlyExisting = false) {
    if (const Recipe* recipe = Find(_singletons, typeid(T))) {
      if (Entry* existing = FindInstance(typeid(T))) return Live<T>(*existing);
      if (onlyExisting) return nullptr;
      Entry made = recipe->create(*this);
      PutInstance(typeid(T), made);
      // Told once; the returned routine is not started.
      if (made.multi) (void)made.multi->HandleNewSceneLoaded();
      return std::static_pointer_cast<T>(made.object);
    }
    if (const Recipe* recipe = Find(_transients, typeid(T)))
      return std::static_pointer_cast<T>(recipe->create(*this).object);
    return nullptr;
  }

  // Starts the scene-loaded routine of every live component singleton that is a multi-scene singleton.
  void HandleNewSceneLoaded();
  // Forgets every registration except the multi-scene singletons, which are kept under their keys with
  // their own run-time class as the mapping.
  void Reset();

  // The concrete type registered for `key` as a singleton, if any (tests and diagnostics).
  const std::type_info* SingletonMapping(const std::type_info& key) const;

 private:
  struct Entry {
    std::shared_ptr<void> object;  // points at the key type
    std::weak_ptr<void> life;      // expires when a component's object is freed; empty for plain objects
    bool isComponent = false;
    engine::Component* component = nullptr;
    IMultiSceneSingleton* multi = nullptr;
    const std::type_info* runtimeClass = nullptr;
  };
  struct Recipe {
    const std::type_info* concrete;
    std::function<Entry(ServiceFactory&)> create;
  };
  template <class V>
  using Table = std::vector<std::pair<std::type_index, V>>;  // insertion order, as iteration needs

  template <class T>
  static Entry Wrap(T* object) {
    Entry i;
    if constexpr (std::is_base_of_v<engine::Component, T>) {
      i.object = std::shared_ptr<void>(std::shared_ptr<void>(), static_cast<void*>(object));
      i.isComponent = true;
      i.component = object;
      i.life = object->LifeToken();
    } else {
      i.object = std::shared_ptr<void>(std::shared_ptr<void>(), static_cast<void*>(object));
    }
    Classify<T>(i, object);
    return i;
  }
  template <class T, class C>
  static void Classify(Entry& i, C* object) {
    if constexpr (std::is_polymorphic_v<C>) {
      i.multi = dynamic_cast<IMultiSceneSingleton*>(object);
      i.runtimeClass = &typeid(*object);
    } else {
      i.runtimeClass = &typeid(C);
    }
  }
  template <class TAbstract, class TConcrete>
  static Recipe MakeRecipe() {
    return Recipe{&typeid(TConcrete), [](ServiceFactory& self) -> Entry {
                    if constexpr (std::is_base_of_v<engine::Component, TConcrete>) {
                      auto& object = self._scene->CreateObject(core::TypeName<TAbstract>() + " (singleton)");
                      TConcrete& c = object.template AddComponent<TConcrete>();
                      Entry i = Wrap<TAbstract>(static_cast<TAbstract*>(&c));
                      i.isComponent = true;
                      i.component = &c;
                      i.life = c.LifeToken();
                      Classify<TAbstract>(i, &c);
                      return i;
                    } else {
                      auto owned = std::make_shared<TConcrete>();
                      Entry i;
                      i.object = std::static_pointer_cast<TAbstract>(owned);
                      Classify<TAbstract>(i, owned.get());
                      return i;
                    }
                  }};
  }
  template <class T>
  static std::shared_ptr<T> Live(const Entry& i) {
    if (i.isComponent && i.life.expired()) return nullptr;
    return std::static_pointer_cast<T>(i.object);
  }

  static void Put(Table<Recipe>& table, std::type_index key, Recipe recipe);
  static const Recipe* Find(const Table<Recipe>& table, std::type_index key);
  void PutInstance(std::type_index key, Entry instance);
  Entry* FindInstance(std::type_index key);

  Table<Recipe> _singletons;
  Table<Recipe> _transients;
  Table<Entry> _singletonInstances;
  engine::Scene* _scene = nullptr;
};

}  // namespace vantry
