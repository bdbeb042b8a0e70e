/*
 * Pins down whom the message router calls, in which order and from when a change counts. A message
 * goes to the handlers of its exact type, newest first, and handlers added or removed while it is
 * being delivered matter only from the next one on. Recording handlers append their name to
 * `calls`, so the order of names is the order of calls. A throwing handler shows up as an error in
 * the log and not as an exception at the caller, which is why the fixture collects error lines.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/Log.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"

namespace vantry {
namespace {

struct Ping {
  int n = 0;
};
// Derived from Ping so that a test can show that a base type's handler is not called for it.
struct SpecialPing : Ping {};
struct Other {};

// A subscriber whose method is bound to the router.
struct Listener {
  // Points to the fixture's list, so the order of a listener's calls can be compared with that of
  // other handlers.
  std::vector<std::string>* calls;
  std::string name;
  void OnPing(const Ping&) { calls->push_back(name); }
  void OnOther(const Other&) { calls->push_back(name + "-other"); }
};

class MessageRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    errorsId = core::Log::AddReceiver([this](const std::string& text, const std::string&, core::LogLevel level) {
      if (level == core::LogLevel::Error) errors.push_back(text);
    });
  }
  void TearDown() override { core::Log::RemoveReceiver(errorsId); }
  Handler<Ping> Recording(const std::string& name) {
    // The name is captured by value, because the handler is called long after the parameter is
    // gone.
    return Handler<Ping>::From([this, name](const Ping&) { calls.push_back(name); });
  }
  MessageRouter router;
  std::vector<std::string> calls;
  std::vector<std::string> errors;
  core::Log::ReceiverId errorsId = 0;
};

TEST_F(MessageRouterTest, NewestSubscriptionIsCalledFirst) {
  router.AddHandler(Recording("A"));
  router.AddHandler(Recording("B"));
  router.AddHandler(Recording("C"));
  router.RaiseMessage(Ping{});
  EXPECT_EQ(calls, (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(MessageRouterTest, DeliveryIsByExactType) {
  router.AddHandler(Recording("A"));
  router.RaiseMessage(SpecialPing{});
  router.RaiseMessage(Other{});
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(errors.empty());
}

TEST_F(MessageRouterTest, SelfRemovalDuringDispatchTakesEffectAfterIt) {
  // Given an empty handler first, so that the lambda assigned below has a variable to refer to. It
  // captures `self` by reference and so removes the final handler, the one that was subscribed.
  Handler<Ping> self = Handler<Ping>::From([](const Ping&) {});
  Handler<Ping> late = Recording("late");
  self = Handler<Ping>::From([this, &self](const Ping&) {
    calls.push_back("self");
    router.RemoveHandler(self);
  });
  // Subscribed first and therefore called last, after the other handler has already asked for its
  // own removal.
  router.AddHandler(late);
  router.AddHandler(self);
  router.RaiseMessage(Ping{});
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "late"}));
  EXPECT_EQ(router.HandlerCount(typeid(Ping)), 1u);
  calls.clear();
  router.RaiseMessage(Ping{});
  EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
}

TEST_F(MessageRouterTest, RemovingANotYetCalledHandlerDuringDispatchDoesNotPreventItsCall) {
  Handler<Ping> victim = Recording("victim");
  router.AddHandler(victim);
  // Subscribed after the victim and so called before it. The victim still gets this message and is
  // gone afterwards, which leaves the remover as the one handler counted.
  router.AddHandler(Handler<Ping>::From([&](const Ping&) {
    calls.push_back("remover");
    router.RemoveHandler(victim);
  }));
  router.RaiseMessage(Ping{});
  EXPECT_EQ(calls, (std::vector<std::string>{"remover", "victim"}));
  EXPECT_EQ(router.HandlerCount(typeid(Ping)), 1u);
}

TEST_F(MessageRouterTest, HandlerAddedDuringDispatchWaitsForTheNextMessage) {
  router.AddHandler(Handler<Ping>::From([&](const Ping&) {
    calls.push_back("adder");
    router.AddHandler(Recording("new"));
  }));
  router.RaiseMessage(Ping{});
  EXPECT_EQ(calls, (std::vector<std::string>{"adder"}));
}

TEST_F(MessageRouterTest, DeferredRemovalSweepsAllTypesWhileImmediateRemovesTheFirstOnly) {
  Listener listener{&calls, "L"};
  // Two distinct callables bound to the same object and method: both subscribe.
  router.AddHandler(Handler<Ping>::Bind(&listener, &Listener::OnPing));
  // Adding tells the two bound handlers apart, but removing compares object and method, so a
  // freshly bound third one matches either of them. The count goes from 2 to 1 and, after the next
  // subscription, back to 2.
  router.AddHandler(Handler<Ping>::Bind(&listener, &Listener::OnPing));
  EXPECT_EQ(router.HandlerCount(typeid(Ping)), 2u);
  router.RemoveHandler(Handler<Ping>::Bind(&listener, &Listener::OnPing));
  EXPECT_EQ(router.HandlerCount(typeid(Ping)), 1u) << "immediate removal takes the first equal entry only";

  router.AddHandler(Handler<Ping>::Bind(&listener, &Listener::OnPing));
  router.AddHandler(Handler<Other>::From(
      [&](const Other&) { router.RemoveHandler(Handler<Other>::Bind(&listener, &Listener::OnOther)); }));
  // Called before the remover above it, and taken out once the delivery ends. Of the two Other
  // handlers the remover stays, and both Ping handlers stay too: same object, but another method.
  router.AddHandler(Handler<Other>::Bind(&listener, &Listener::OnOther));
  router.RaiseMessage(Other{});
  EXPECT_EQ(router.HandlerCount(typeid(Other)), 1u);
  EXPECT_EQ(router.HandlerCount(typeid(Ping)), 2u) << "a different method is not equal";
}

TEST_F(MessageRouterTest, SameCallableAddedTwiceSubscribesOnce) {
  Handler<Ping> once = Recording("once");
  router.AddHandler(once);
  // A copy of the same handler counts as already subscribed, unlike two handlers bound separately.
  router.AddHandler(once);
  router.RaiseMessage(Ping{});
  EXPECT_EQ(calls, (std::vector<std::string>{"once"}));
}

TEST_F(MessageRouterTest, ThrowingHandlerStopsTheDispatchLogsOnceAndLeavesTheRouterUsable) {
  // Subscribed first, so its turn would come after the throwing handler; that it is not called
  // shows that the delivery stops at the exception.
  router.AddHandler(Recording("skipped"));
  router.AddHandler(Handler<Ping>::From([](const Ping&) { throw std::runtime_error("handler broke"); }));
  router.RaiseMessage(Ping{});
  EXPECT_TRUE(calls.empty());
  ASSERT_EQ(errors.size(), 1u);
  // rfind with position 0 can match only at the start, so this checks the prefix, including the
  // message type's readable name.
  EXPECT_EQ(errors[0].rfind("Exception while raising message vantry::(anonymous namespace)::Ping: ", 0), 0u)
      << errors[0];
  EXPECT_NE(errors[0].find("std::runtime_error: handler broke"), std::string::npos) << errors[0];
  // A new subscription and another message after the failure show that the router did not stay
  // stuck in the broken delivery.
  router.AddHandler(Handler<Other>::From([&](const Other&) { calls.push_back("other"); }));
  router.RaiseMessage(Other{});
  EXPECT_EQ(calls, (std::vector<std::string>{"other"}));
}

TEST_F(MessageRouterTest, CatalogueRecordsCarryTheirFields) {
  std::int32_t seen = 0;
  router.AddHandler(Handler<ScoreChangedMessage>::From([&](const ScoreChangedMessage& m) { seen = m.NewScore; }));
  router.RaiseMessage(ScoreChangedMessage{300});
  EXPECT_EQ(seen, 300);
}

}  // namespace
}  // namespace vantry
