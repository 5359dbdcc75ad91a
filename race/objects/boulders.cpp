/*
 * Turns each boulder record of the level into a static image body at the same index of `boulder`,
 * then moves the first four by setting their coordinates in a repeating four-step loop. Each frame
 * reads the targets from the matching record and the current step from `phase_`, which the clock's
 * start puts back to 0.
 */
#include "race/objects/boulders.hpp"

#include "race/world.hpp"

namespace qv::race {

namespace phys = engine::physics;

void Boulders::build(RaceContext& ctx) {
    for (const auto& r : ctx.levelLoad->levelBoulder) {
        auto img = engine::display::newImageRect(ctx.levelObjectsBack.get(), r.image, r.width, r.height);
        img->x = r.x;
        img->y = r.y;
        const auto* name = std::get_if<std::string>(&r.physBody);
        phys::World::current().addBody(
            *img, phys::BodyType::Static,
            name ? shapeFixtures(ctx, *name) : std::vector<phys::FixtureDef>{phys::FixtureDef::bounds()});
        setObjType(*img, r.objType);
        img->rotation = r.rotation;
        img->alpha = r.alpha;
        img->name = "boulder";
        boulder.push_back(img);
    }
}

void Boulders::frame(RaceContext& ctx, double k) {
    const auto& list = ctx.levelLoad->levelBoulder;
    for (std::size_t i = 0; i < boulder.size() && i < list.size() && i < phase_.size(); ++i) {
        const ObjPtr& b = boulder[i];
        if (!b) continue;
        const auto& e = list[i];
        const bool ceiling = objType(b.get()) == "ceiling";
        int& ph = phase_[i];
        // The steps are separate ifs, so a step that ends hands over within the same frame; only 3
        // back to 0 waits for the next.
        if (ph == 0) {
            if (b->x <= e.stopX)
                b->x += 2 * k;
            else
                ph = 1;
        }
        if (ph == 1) {
            if (ceiling ? b->y >= e.upY : b->y <= e.upY)
                b->y += (ceiling ? -1 : 1) * k;
            else
                ph = 2;
        }
        if (ph == 2) {
            // Strides of 100 can overshoot: with `restartX` 0 and k 1, x 104 stops at 4, but x 5
            // stops at -95.
            if (b->x >= e.restartX + 5)
                b->x -= 100 * k;
            else
                ph = 3;
        }
        if (ph == 3) {
            if (ceiling ? b->y <= e.y : b->y >= e.y)
                b->y += (ceiling ? 1 : -1) * k;
            else
                ph = 0;
        }
    }
}

}  // namespace qv::race
