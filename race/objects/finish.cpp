/*
 * Draws the finish picture twice: once as the visible image at the layout's picture size, and once
 * fully transparent, at the line's own size, to carry the sensor. In the battle on levels 9 and 18
 * both move to fixed points and stay unseen. On boss levels otherwise the image gets half alpha at
 * once, and on the rest it fades in.
 */
#include "race/objects/finish.hpp"

#include "levels/level_facts.hpp"
#include "race/objects/object_parts.hpp"

namespace qv::race {

using namespace objects_detail;

void Finish::build(RaceContext& ctx) {
    const LevelLoad& L = *ctx.levelLoad;
    const int n = ctx.level;
    const auto& f = L.finishLine;
    // Level 9's finish is lower in the boss battle; the shared layout is left as read.
    const double height = n == 9 ? (ctx.bossMode ? 50 : 120) : f.height;

    finishImage = picture(*ctx.finishImageGroup, f.image, f.imageW, f.imageH, f.imageX, f.imageY);
    finishImage->name = "finishImage";
    finishImage->alpha = 0;
    finishSensor = picture(*ctx.finishImageGroup, f.image, f.width, height, f.x, f.y);
    finishSensor->alpha = 0;
    finishSensor->name = "finishBox";
    if (n == 9 && ctx.bossMode) {
        finishImage->x = finishSensor->x = -3785;
        finishImage->y = finishSensor->y = -2930;
    } else if (n == 18 && ctx.bossMode) {
        finishImage->x = finishSensor->x = 0;
        finishImage->y = finishSensor->y = -4050;
        finishSensor->rotation = 90;
    } else if (isBossLevel(n)) {
        finishImage->alpha = 0.5;
    } else {
        engine::TweenProps to;
        to.alpha = n == 17 ? 0.05 : n == 2 ? 0.8 : 0.5;
        pauseTween(ctx, finishImage, to, 1000);
    }
    // Added once size, place and rotation are final, so the body matches the line; level 18's
    // battle has turned it by 90 before this.
    addStaticSensor(*finishSensor, "finishBox");

    if (n == 17) {
        auto overlay = [&](const char* path) {
            auto img = picture(*ctx.finishImageGroup, path, f.imageW, f.imageH, f.imageX, f.imageY);
            img->alpha = 0;
            return img;
        };
        finishLineRed = overlay("levels/level17/finishLineRed.png");
        finishLineBlue = overlay("levels/level17/finishLineBlue.png");
        finishLineYellow = overlay("levels/level17/finishLineYellow.png");
        finishLineGreen = overlay("levels/level17/finishLineGreen.png");
    }

    ctx.levelObjectsFront->insert(ctx.finishLineSign);
}

}  // namespace qv::race
