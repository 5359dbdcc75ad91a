/*
 * Builds the story's trigger sensors and, in the battle, its characters, after making the group
 * for the typed lines. The group and the sensors exist in every race, as the `bossMode` test comes
 * after them.
 */
#include "race/objects/text_sensors.hpp"

#include "engine/display/display.hpp"
#include "race/world.hpp"

namespace qv::race {

void TextSensors::build(RaceContext& ctx) {
    auto group = engine::display::newGroup(ctx.levelBlockBlueGroup.get());
    group->name = "typedTextGroup";
    // `typed` is weak, so the display tree alone keeps the group alive; lock it and test for null
    // before use.
    typed = group;
    for (const auto& s : ctx.levelLoad->textSensors) {
        auto r = engine::display::newRect(ctx.levelObjectsBack.get(), s.x, s.y, s.width, s.height);
        r->alpha = 0;
        r->rotation = s.rotation;
        r->name = s.objType;
        addStaticSensor(*r, s.objType);
        sensors.push_back(r);
    }
    if (!ctx.bossMode) return;
    for (const auto& c : ctx.levelLoad->characterLoad) {
        auto img = engine::display::newImageRect(ctx.levelObjectsFront.get(), c.image, c.width, c.height);
        img->x = c.x;
        img->y = c.y;
        img->alpha = c.alpha;
        img->rotation = c.rotation;
        img->name = "character";
        // No sensor flag here, unlike the text sensors above: the characters are solid, with
        // density 2, friction 3 and no bounce.
        engine::physics::World::current().addBody(*img, engine::physics::BodyType::Static,
                                                  {engine::physics::FixtureDef::bounds().material(2, 3, 0)});
        setObjType(*img, c.objType);
        characters.push_back(img);
    }
}

}  // namespace qv::race
