// The car set down at given points of a running race (--car-at).
#include "race/car_set_down.hpp"

#include <memory>

#include "app/state/globals.hpp"
#include "engine/physics/body.hpp"
#include "race/race_context.hpp"

namespace qv::race {

void setCarDownAfterGo(const std::vector<engine::Vec2>& points) {
    if (points.empty()) return removeRaceExtension("carSetDowns");
    addRaceExtension("carSetDowns", [points](RaceContext& c) {
        c.hooks.afterWorld.push_back([points](RaceContext& r) {
            RaceContext* rc = &r;
            auto frames = std::make_shared<int>(0);
            r.addFrameListener([rc, points, frames](const engine::FrameEvent&) {
                // Only the frames of a running race count, so a cut-scene holding the car is waited out.
                if (rc->gameIsActive != RaceActivity::Running || rc->inPortal || !rc->bodyPhys ||
                    *frames > 60 * static_cast<int>(points.size()))
                    return;
                if (*frames % 60 == 0 && *frames > 0) {
                    const engine::Vec2 at = points[static_cast<std::size_t>(*frames / 60 - 1)];
                    const double dx = at.x - rc->bodyGroup->x, dy = at.y - rc->bodyGroup->y;
                    for (const GroupPtr& p : {rc->bodyGroup, rc->backWheel, rc->frontWheel})
                        p->x += dx, p->y += dy;
                    for (const auto& b : {rc->bodyPhys, rc->backWheelPhys, rc->frontWheelPhys})
                        if (b) b->setLinearVelocity(0, 0), b->setAngularVelocity(0);
                }
                ++*frames;
            });
        });
    });
}

}  // namespace qv::race
