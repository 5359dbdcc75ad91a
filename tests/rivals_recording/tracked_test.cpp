// A driver's hold on one object: a new object made where a freed one was is not the one it held.
#include "tracked.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace rivals {
namespace {

struct Stick {
    int id;
};

TEST(Tracked, ANewObjectAtAFreedOnesAddressIsNotTheOneHeld) {
    // Both sticks in the same storage, as the heap hands a freed block out again.
    alignas(Stick) unsigned char storage[sizeof(Stick)];
    auto none = [](Stick* s) { s->~Stick(); };
    Tracked held;
    auto first = std::shared_ptr<Stick>(new (storage) Stick{1}, none);
    held.set(first);
    EXPECT_TRUE(held.is(first));
    first.reset();
    auto second = std::shared_ptr<Stick>(new (storage) Stick{2}, none);
    ASSERT_EQ(static_cast<void*>(second.get()), static_cast<void*>(storage));
    EXPECT_FALSE(held.is(second));
    held.set(second);
    EXPECT_TRUE(held.is(second));
}

TEST(Tracked, AnotherLiveObjectNothingAndAClearedHoldAreNotTheOneHeld) {
    auto a = std::make_shared<Stick>(Stick{1}), b = std::make_shared<Stick>(Stick{2});
    Tracked held;
    EXPECT_FALSE(held.is(a));
    held.set(a);
    EXPECT_FALSE(held.is(b));
    EXPECT_FALSE(held.is(std::shared_ptr<Stick>()));
    held.clear();
    EXPECT_FALSE(held.is(a));
}

}  // namespace
}  // namespace rivals
