// The push relay: signed-in players post notifications to push player ids, and each device fetches
// (and so consumes) the notifications waiting for its id.
#pragma once

#include "backend/context.hpp"

namespace backend::push {

Json post(Call& call);     // POST push/notifications {heading, content, playerIds, data}
Json pending(Call& call);  // GET push/pending?playerId=ID

}  // namespace backend::push
