// The tutorial dialogs (dialogs.cpp): `globals().displayTalk(title, message)`, one open at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "race/race_context.hpp"

namespace qv::race {

// Dialogs asked for while one was open, opened in turn as each one closes. One per race at
// `RaceContext::pendingTalks`.
struct PendingTalks {
    struct Talk {
        std::string title, message;
        std::function<void()> before, after;  // run just before and just after the dialog opens
    };
    std::vector<Talk> list;
};

void installDialogs(RaceContext& ctx);
// The tutorial dialog's layout (dim cover, box, title, text) over the HUD: it pauses the world and the race;
// a tap on the cover runs `onTap` from `tapAfterMs` on (at once when 0). Returns the cover.
std::shared_ptr<engine::Rect> buildTutorialDialog(RaceContext& ctx, const std::string& title,
                                                  const std::string& message, double tapAfterMs,
                                                  std::function<void()> onTap);
// Opens the next dialog asked for while one was open, if none is open now.
void openNextTalk(RaceContext& ctx);

}  // namespace qv::race
