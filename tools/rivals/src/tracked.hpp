// One object a driver keeps track of from glance to glance: a stick its thumb is on, a creature it chases.
#pragma once

#include <memory>

namespace rivals {

// Known by its owner, not its address: an object made after another was freed may get the same address,
// and whether it does hangs on the heap's state, which the audio decoder's thread and the machine's load
// change. A driver that took the new stick for the old one kept its thumb "down" on a stick it never
// touched, and the same race went two ways.
class Tracked {
  public:
    template <class T>
    void set(const std::shared_ptr<T>& object) {
        ref_ = object;
    }
    void clear() { ref_.reset(); }
    // The very object set last (a freed one never matches a new one); false for none.
    template <class T>
    bool is(const std::shared_ptr<T>& object) const {
        return object && !ref_.owner_before(object) && !object.owner_before(ref_);
    }

  private:
    std::weak_ptr<const void> ref_;
};

}  // namespace rivals
