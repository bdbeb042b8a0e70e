/*
 * Checks how a ServiceFactory registers, creates, hands out and forgets services. The fixture
 * gives each test its own factory bound to its own scene, so registrations do not carry over from
 * one test to the next. The tests register a ready instance or a class to create, resolve it by
 * type, and compare pointers and the counters in the small types below to see what was created or
 * called. The last tests cover what outlives a Reset and what is left after a component is
 * destroyed.
 */
#include <gtest/gtest.h>

#include "engine/Scene.h"
#include "services/ServiceFactory.h"

namespace vantry {
namespace {

struct IGreeter {
  virtual ~IGreeter() = default;
};
struct Greeter : IGreeter {
  // Static, so it outlives a single test; SetUp sets it back to 0 to let each test count from
  // there.
  static inline int made = 0;
  Greeter() { ++made; }
};
struct Counter : engine::Component {};
struct Keeper : engine::Component, IMultiSceneSingleton {
  int told = 0;  // calls of HandleNewSceneLoaded
  int ran = 0;   // routines that actually ran
  // Not itself a coroutine: told rises at the call, ran only when the returned routine is run.
  engine::Routine HandleNewSceneLoaded() override {
    ++told;
    // The counter is passed as a parameter, not captured: the lambda object is gone after the
    // return, while parameters live on in the coroutine's frame.
    return [](int& n) -> engine::Routine {
      ++n;
      co_return;
    }(ran);
  }
};

class ServiceFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory.SetScene(&scene);
    Greeter::made = 0;
  }
  engine::Scene scene;
  ServiceFactory factory;  // a fresh registry; the process-wide one is ServiceFactory::Instance()
};

TEST_F(ServiceFactoryTest, LaterRegistrationOfAnInstanceReplacesTheEarlierOne) {
  scene.BeginBatch();
  auto& a = scene.CreateObject("a").AddComponent<Counter>();
  auto& b = scene.CreateObject("b").AddComponent<Counter>();
  scene.EndBatch();
  factory.RegisterSingleton<Counter>(&a);
  factory.RegisterSingleton<Counter>(&b);
  EXPECT_EQ(factory.Resolve<Counter>().get(), &b);
}

TEST_F(ServiceFactoryTest, KeysAreExactTypes) {
  auto greeter = std::make_unique<Greeter>();
  factory.RegisterSingleton<Greeter>(greeter.get());
  // Greeter derives from IGreeter, yet a lookup by the base finds nothing.
  EXPECT_EQ(factory.Resolve<IGreeter>(), nullptr);
  EXPECT_EQ(factory.Resolve<Greeter>().get(), greeter.get());
}

TEST_F(ServiceFactoryTest, OnDemandSingletonIsCreatedOnceAndOnlyWhenAllowed) {
  factory.RegisterSingleton<IGreeter, Greeter>();
  // The argument true asks for an existing instance only, so nothing is created here.
  EXPECT_EQ(factory.Resolve<IGreeter>(true), nullptr);
  EXPECT_EQ(Greeter::made, 0);
  auto first = factory.Resolve<IGreeter>();
  auto second = factory.Resolve<IGreeter>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Greeter::made, 1);
}

TEST_F(ServiceFactoryTest, TransientsAreNewEveryTimeEvenWhenOnlyExistingIsAsked) {
  factory.RegisterTransient<IGreeter, Greeter>();
  auto a = factory.Resolve<IGreeter>(true);
  auto b = factory.Resolve<IGreeter>(true);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(Greeter::made, 2);
}

TEST_F(ServiceFactoryTest, ComponentSingletonLivesOnANewObjectNamedAfterTheType) {
  factory.RegisterSingleton<Counter>();
  auto counter = factory.Resolve<Counter>();
  ASSERT_NE(counter, nullptr);
  // The expected name spells out the enclosing namespaces, so moving or renaming Counter changes
  // it.
  EXPECT_EQ(counter->Object().Name(), "vantry::(anonymous namespace)::Counter (singleton)");
}

TEST_F(ServiceFactoryTest, IsEmptyUntilRegistrationAndAgainAfterReset) {
  EXPECT_TRUE(factory.IsEmpty());
  factory.RegisterTransient<IGreeter, Greeter>();
  EXPECT_FALSE(factory.IsEmpty());
  factory.Reset();
  EXPECT_TRUE(factory.IsEmpty());
  EXPECT_EQ(factory.Resolve<IGreeter>(), nullptr);
}

TEST_F(ServiceFactoryTest, ResetKeepsMultiSceneSingletonsUnderTheirKeyMappedToTheirOwnClass) {
  factory.RegisterSingleton<IMultiSceneSingleton, Keeper>();
  auto keeper = factory.Resolve<IMultiSceneSingleton>();
  auto* concrete = dynamic_cast<Keeper*>(keeper.get());
  ASSERT_NE(concrete, nullptr);
  EXPECT_EQ(concrete->told, 1) << "told once when created";
  EXPECT_EQ(concrete->ran, 0) << "but its routine is not started";
  factory.RegisterSingleton<IGreeter, Greeter>();
  factory.Reset();
  EXPECT_FALSE(factory.IsEmpty());
  EXPECT_EQ(factory.Resolve<IMultiSceneSingleton>(), keeper);
  EXPECT_EQ(factory.Resolve<IGreeter>(), nullptr);
  ASSERT_NE(factory.SingletonMapping(typeid(IMultiSceneSingleton)), nullptr);
  EXPECT_EQ(*factory.SingletonMapping(typeid(IMultiSceneSingleton)), typeid(Keeper));
  // This call also runs the routine, so told goes from 1 to 2 and ran from 0 to 1.
  factory.HandleNewSceneLoaded();
  EXPECT_EQ(concrete->told, 2);
  EXPECT_EQ(concrete->ran, 1);
}

TEST_F(ServiceFactoryTest, DestroyedComponentResolvesToNullInsteadOfDangling) {
  factory.RegisterSingleton<Counter>();
  auto counter = factory.Resolve<Counter>();
  scene.Destroy(counter->Object());
  // Let go only after Destroy has used it, so that the test holds no handle when the frame ends.
  counter.reset();
  scene.EndOfFrame();
  EXPECT_EQ(factory.Resolve<Counter>(), nullptr);
}

}  // namespace
}  // namespace vantry
