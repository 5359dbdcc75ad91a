// Terrain bodies (ground, ceiling, walls) and the layout's extra ground and ceiling blocks.
#include "engine/core/log.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

namespace phys = engine::physics;

// Turns the loaded level records into pictures and static bodies in the current physics world.
// buildTerrain drives the work: tiles and block make the pictures, shapeFixtures turns a named
// entry of the level's physics data into fixtures, and setObjType tags the bodies. The results
// stay in the race context as groups, block tables and last-block pointers. The level load,
// camera, scenery groups and loop-object group must therefore exist before buildTerrain runs. On
// level 11 the ground, second ground and ground blocks take the car's colour.
void tintWithCar(engine::DisplayObject& o) {
    tint(o, globals().carColor);
}

// Tile positions are relative to the group, so buildTerrain can move a whole layer to the start
// point afterwards.
void tiles(engine::Group& group, const std::vector<ImageTile>& list, bool carTint) {
    for (const auto& t : list) {
        auto img = engine::display::newImageRect(&group, t.image, t.width, t.height);
        img->x = t.x;
        img->y = t.y;
        if (carTint) tintWithCar(*img);
    }
}

// One extra block: its image, its body (a named shape body or a box of its own values), its tag.
ImagePtr block(RaceContext& ctx, engine::Group& group, const BlockRecord& r, const std::string& tag,
               bool carTint) {
    auto img = engine::display::newImageRect(&group, r.image, r.width, r.height);
    img->x = r.x;
    img->y = r.y;
    img->rotation = r.rotation;
    img->alpha = r.alpha;
    // A block with its own BodyParams gets a box the size of its image. Otherwise the record holds
    // a name, and the shape may differ from the picture's outline.
    std::vector<phys::FixtureDef> fixtures;
    if (const auto* values = std::get_if<BodyParams>(&r.physBody))
        fixtures.push_back(phys::FixtureDef::box(r.width, r.height)
                               .material(values->density, values->friction, values->bounce));
    else
        fixtures = shapeFixtures(ctx, std::get<std::string>(r.physBody));
    phys::World::current().addBody(*img, phys::BodyType::Static, fixtures);
    setObjType(*img, tag);
    if (carTint) tintWithCar(*img);
    return img;
}

}  // namespace

std::vector<engine::physics::FixtureDef> shapeFixtures(const RaceContext& ctx, const std::string& name) {
    std::vector<engine::physics::FixtureDef> out;
    for (const Fixture& f : ctx.levelPhysics.get(name)) {
        // A fixture with a radius becomes a circle and its shape list is ignored; without one, the
        // shape is used as a polygon.
        engine::physics::FixtureDef d = f.radius ? engine::physics::FixtureDef::circle(*f.radius)
                                                 : engine::physics::FixtureDef::polygon(f.shape);
        d.material(f.density, f.friction, f.bounce);
        // The filter is narrowed to 16 bits. Category and mask are unsigned, so all sixteen bits
        // are usable, while the group index is signed so that a negative group keeps its sign.
        d.filter.categoryBits = static_cast<std::uint16_t>(f.filter.categoryBits);
        d.filter.maskBits = static_cast<std::uint16_t>(f.filter.maskBits);
        d.filter.groupIndex = static_cast<std::int16_t>(f.filter.groupIndex);
        out.push_back(d);
    }
    // A missing name is logged but does not stop the build: the caller gets an empty list and
    // carries on with it.
    if (out.empty())
        engine::log::warn("race: level " + std::to_string(ctx.level) + " has no body \"" + name + "\"");
    return out;
}

void buildTerrain(RaceContext& ctx) {
    auto& world = phys::World::current();
    const LevelLoad& L = *ctx.levelLoad;
    const bool level11 = ctx.level == 11;

    // 1-2. ground and second ground, both at the start point; the ground carries the level's ground body
    tiles(*ctx.groundGroup, L.ground, level11);
    ctx.groundGroup->x = ctx.startCoordX;
    ctx.groundGroup->y = ctx.startCoordY;
    // One body serves the whole group. Its shapes come from the physics data, not from the tiles,
    // so changing a tile does not change what the car drives on.
    world.addBody(*ctx.groundGroup, phys::BodyType::Static, shapeFixtures(ctx, "levelGround"));
    setObjType(*ctx.groundGroup, "ground");
    // The second ground gets pictures only; no body or type tag is added to it here.
    tiles(*ctx.ground2Group, L.ground2, level11);
    ctx.ground2Group->x = ctx.startCoordX;
    ctx.ground2Group->y = ctx.startCoordY;

    // 3-4. ceiling and walls hang on blank pictures at the same point
    ctx.ceilingBody = engine::display::newImageRect(ctx.camera.get(), "levels/levelBlank.png", 25, 25);
    ctx.ceilingBody->x = ctx.startCoordX;
    ctx.ceilingBody->y = ctx.startCoordY;
    ctx.ceilingBody->alpha = 0.1;
    ctx.ceilingBody->name = "ceilingBody";
    // The picture's 25 by 25 size has no bearing on the collision shape, which comes entirely from
    // the named body.
    world.addBody(*ctx.ceilingBody, phys::BodyType::Static, shapeFixtures(ctx, "levelCeiling"));
    setObjType(*ctx.ceilingBody, "ceiling");
    ctx.walls = engine::display::newImageRect(ctx.camera.get(), "levels/levelBlank.png", 25, 25);
    ctx.walls->x = ctx.startCoordX;
    ctx.walls->y = ctx.startCoordY;
    ctx.walls->alpha = 0;
    ctx.walls->name = "walls";
    world.addBody(*ctx.walls, phys::BodyType::Static, shapeFixtures(ctx, "levelWalls"));
    setObjType(*ctx.walls, "walls");

    // 5. the scenery and ground layers into the camera
    for (const GroupPtr& gr : {ctx.backgroundGroup, ctx.midgroundGroup, ctx.midground2Group,
                               ctx.midground3Group, ctx.finishImageGroup, ctx.ground2Group, ctx.groundGroup})
        ctx.camera->insert(gr);

    // 6-8. extra blocks and blue path images (none in a boss battle)
    ctx.levelBlockGroundGroup = engine::Group::create();
    ctx.levelBlockCeilingGroup = engine::Group::create();
    ctx.levelBlockBlueGroup = engine::Group::create();
    ctx.levelBlockGroundGroup->name = "levelBlockGroundGroup";
    ctx.levelBlockCeilingGroup->name = "levelBlockCeilingGroup";
    ctx.levelBlockBlueGroup->name = "levelBlockBlueGroup";
    // Emptying the tables first keeps blocks of an earlier build on the same context out of this
    // one.
    ctx.lvlBlksTableGround.clear();
    ctx.lvlBlksTableCeiling.clear();
    ctx.lvlBlksTableBlue.clear();
    // Both pointers stay null when their list is empty or the blocks are skipped.
    ctx.lastBlockGround = ctx.lastBlockCeiling = nullptr;
    if (!ctx.bossMode) {
        for (const auto& r : L.levelBlockGround) {
            // Overwritten on each pass, so it ends as the final block in the list, the same object
            // as the table's last entry.
            ctx.lastBlockGround = block(ctx, *ctx.levelBlockGroundGroup, r, "ground", level11);
            ctx.lvlBlksTableGround.push_back(ctx.lastBlockGround);
        }
        for (const auto& r : L.levelBlockCeiling) {
            // Ceiling blocks are never tinted, not even on level 11.
            ctx.lastBlockCeiling = block(ctx, *ctx.levelBlockCeilingGroup, r, "ceiling", false);
            ctx.lvlBlksTableCeiling.push_back(ctx.lastBlockCeiling);
        }
        for (const auto& r : L.levelBlockImageBlue) {
            // Blue path images are pictures only, with no body and no type tag.
            auto img =
                engine::display::newImageRect(ctx.levelBlockBlueGroup.get(), r.image, r.width, r.height);
            img->x = r.x;
            img->y = r.y;
            img->rotation = r.rotation;
            img->alpha = r.alpha;
            ctx.lvlBlksTableBlue.push_back(img);
        }
    }
    for (const GroupPtr& gr :
         {ctx.levelBlockGroundGroup, ctx.levelBlockCeilingGroup, ctx.levelBlockBlueGroup})
        ctx.loopObjects->insert(gr);

    // 10. the blue path images fade in
    for (const auto& img : ctx.lvlBlksTableBlue) {
        // The fade starts from the alpha in the image's record. In a boss battle the table is
        // empty, so nothing is faded.
        engine::TransitionDef d;
        d.props.alpha = 1;
        d.time = 500;
        d.tag = "pause";
        ctx.tween(img, d);
    }

    // 11. level-block sensors
    int i = 0;
    for (const auto& r : L.levelBlockSensors) {
        // Counting starts at 1, so the tests below mean the eighth and sixteenth records.
        // Reordering the level's sensor list would move the wrong ones.
        ++i;
        auto rect = engine::display::newRect(ctx.loopObjects.get(), r.x, r.y, r.width, r.height);
        rect->alpha = 0;
        rect->rotation = r.rotation;
        // These two sensors sit elsewhere in level 9's boss battle. The move comes before
        // addStaticSensor so that the sensor is made at the new place; size and rotation still
        // come from the record.
        if (ctx.level == 9 && ctx.bossMode && i == 8) rect->x = 950, rect->y = -4858;
        if (ctx.level == 9 && ctx.bossMode && i == 16) rect->x = -5600, rect->y = -4440;
        addStaticSensor(*rect, r.objType);
    }
}

}  // namespace qv::race
