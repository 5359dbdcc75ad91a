// The race order of the world layers inside `camera`, and the camera's per-frame follow with parallax.
#include "engine/fx/emitter.hpp"
#include "race/world.hpp"

namespace qv::race {

void showLayers(RaceContext& ctx) {
    // The ceiling, walls and the four scenery groups stay at the bottom; these go above them in order.
    for (const GroupPtr& gr :
         {ctx.ground2Group, ctx.levelObjectsBack, ctx.finishImageGroup, ctx.ghostCarGroup, ctx.holo1Group,
          ctx.holo2Group, ctx.holo3Group, ctx.carGroup, ctx.levelObjectsMiddle, ctx.groundGroup,
          ctx.levelObjectsFront, ctx.loopObjects})
        ctx.camera->insert(gr);
}

void followCamera(RaceContext& ctx) {
    const double W = ctx.W, H = ctx.H;
    // Until the car stands, the camera looks at its start pose.
    const double bx = ctx.carReady ? ctx.bodyGroup->x : ctx.startX;
    const double by = ctx.carReady ? ctx.bodyGroup->y : -0.25 * H - ctx.carRecord->bodyGroupOrg;
    ctx.camera->x = 0.5 * W - bx;
    ctx.camera->y = 0.5 * H - by;
    const std::pair<GroupPtr, double> layers[] = {{ctx.backgroundGroup, 0.75},
                                                  {ctx.midgroundGroup, 0.73},
                                                  {ctx.midground2Group, 0.71},
                                                  {ctx.midground3Group, 0.61}};
    for (const auto& [gr, share] : layers) {
        gr->x = share * bx - 0.5 * H;
        gr->y = share * by - 0.5 * H;
    }
    if (!ctx.ghostedEmitter && ctx.emitter && ctx.carReady)
        ctx.emitter->rotation = ctx.bodyGroup->rotation - (ctx.gravityFlipped ? 180 : 0);
}

void startCameraFollow(RaceContext& ctx) {
    if (ctx.followOn) return;
    ctx.followOn = true;
    RaceContext* c = &ctx;
    followCamera(ctx);
    ctx.addFrameListener([c](const engine::FrameEvent&) { followCamera(*c); });
}

}  // namespace qv::race
