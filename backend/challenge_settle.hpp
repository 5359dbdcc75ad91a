// The server routine `settleChallenge`: the friend's time ends a challenge and leaves the challenger's
// result in the challenger's userData, in one transaction.
#pragma once

#include "backend/context.hpp"

namespace backend::settle {

// POST code/settleChallenge {challengeId, friendTime}. Only the challenge's friend may settle it, and only
// while it is "new"; the answer is {outcome: "win" | "tie" | "loss" (the friend's side), creatorTime}.
Json settleChallenge(Call& call);

}  // namespace backend::settle
