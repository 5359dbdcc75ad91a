// The player's social state from the backend: challenge lists, friend requests and the friends list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/nubix/mod_nubix.hpp"
#include "app/save/progress_sync.hpp"

namespace qv {

class SocialSync {
  public:
    using Done = std::function<void()>;

    SocialSync(Globals& g, SaveStore& store, ModNubix& client, ProgressSync& progress);

    // The four `Challenges` queries ("received", "sent", "complete1", "complete2"), started together.
    // `numChallenges` counts what they keep; an answer with an error leaves its list as it was.
    // `done` runs when all four have answered.
    void queryChallenges(Done done = {});

    // Asks for every friend's user record and then replaces `friendsList` with the fresh entries,
    // sorted by name, one per e-mail. A friend whose lookup fails keeps the entry it had, so a passing
    // network fault does not drop the friendship. When builds overlap, the last one started wins.
    void buildFriendsList(Done done = {});

    // Settles the friend requests in both directions; `done` runs when both queries were handled
    // (lookups and updates they started may still be under way).
    void updateFriendRequests(Done done = {});

  private:
    void handleRequests(const Json& objects);
    void settleAccepted(const Json& request);
    void settleRemoval(const Json& request);

    Globals& g_;
    SaveStore& store_;
    ModNubix& client_;
    ProgressSync& progress_;
    std::uint64_t buildGeneration_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// The social sync of this process, on globals(), saveStore(), the client `nubix` and progressSync().
SocialSync& socialSync();

}  // namespace qv
