/*
 * Builds a level's switches, its lock blocks and, on level 5, two backdrops, then hands contacts
 * on to the switch rules. Switches are sprites with tagged static sensors, and lock blocks are
 * pictures with static bodies. Level number, `bossLevel` and `bossMode` decide what is made and
 * what is solid. The sprites and blocks stay in this object's fields, where a field for a single
 * item keeps the last one built.
 */
#include "race/objects/switches.hpp"

#include "levels/level_facts.hpp"
#include "race/level_rules.hpp"
#include "race/objects/object_parts.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

namespace phys = engine::physics;
using namespace objects_detail;

// Common to all the switch kinds: the sprite plays `sequence` from the record's first sheet and
// goes into levelObjectsBack. `tag` identifies the sensor in contacts, while `name` is the display
// object's name; the two often differ, as with "wheelSwitchOff" and "wheelSwitch".
SpritePtr switchSprite(RaceContext& ctx, const SwitchRecord& r, double alpha, const std::string& tag,
                       const std::string& name, const std::string& sequence) {
    auto s = recordSprite(ctx.levelObjectsBack.get(), r.image, r.switchLayout1, r.switchSequence1, sequence);
    s->x = r.x;
    s->y = r.y;
    s->rotation = r.rotation;
    s->alpha = alpha;
    s->name = name;
    addStaticSensor(*s, tag);
    return s;
}

// One lock block: its picture in `group`, a body (none when `fixtures` says so), static, tagged.
ImagePtr makeLockBlock(engine::Group& group, const LockBlock& r,
                       std::optional<std::vector<phys::FixtureDef>> fixtures) {
    auto img = engine::display::newImageRect(&group, r.image, r.width, r.height);
    img->x = r.x;
    img->y = r.y;
    // An absent `fixtures` leaves the block as a picture without a body. The tag below is set
    // either way.
    if (fixtures) phys::World::current().addBody(*img, phys::BodyType::Static, *fixtures);
    setObjType(*img, r.objType);
    img->rotation = r.rotation;
    img->alpha = r.alpha;
    return img;
}

// The last three arguments are density, friction and bounce, so `2, 3, 0` means friction 3 and no
// bounce.
std::vector<phys::FixtureDef> box(double w, double h, double d, double f, double b) {
    return {phys::FixtureDef::box(w, h).material(d, f, b)};
}

// The record's own body: a named shape body, or a box of the picture's size with the values it holds.
std::vector<phys::FixtureDef> recordBody(const RaceContext& ctx, const LockBlock& r) {
    // A record holding BodyParams gets a box of its own width and height; otherwise `physBody`
    // must hold a string, since std::get throws on any other alternative.
    if (const auto* v = std::get_if<BodyParams>(&r.physBody))
        return box(r.width, r.height, v->density, v->friction, v->bounce);
    return shapeFixtures(ctx, std::get<std::string>(r.physBody));
}

}  // namespace

// Tags depend on list position, so reordering a level's secret switches changes what they do. On
// level 10, k = 1 gives "secretSwitchOff", k = 2 gives "secretSwitch2" and k = 3 gives an empty
// tag. On level 18 and in the default case k is ignored, so all the switches there share one tag.
std::string secretSwitchTag(int level, int k) {
    switch (level) {
        case 10:
        case 15:
            return k == 1 ? "secretSwitchOff" : k == 2 ? "secretSwitch2" : "";
        case 13:
            return k >= 1 && k <= 4 ? "secretSwitch" + std::to_string(k) : "";
        case 17:
            return k == 1 ? "secretSwitch1" : k == 2 ? "secretSwitch2" : "";
        case 18:
            return "secretSwitch1";
        default:
            return "secretSwitchOff";
    }
}

// The order of these calls is the order the bodies enter the physics world: switches first, then
// lock blocks. The backdrops have no bodies.
void Switches::build(RaceContext& ctx) {
    buildSwitches(ctx);
    buildLockBlocks(ctx);
    buildLevel5Backdrops(ctx);
}

void Switches::buildSwitches(RaceContext& ctx) {
    Globals& g = globals();
    Switches& o = *this;
    const LevelLoad& L = *ctx.levelLoad;
    const int level = ctx.level;
    // Falls back to full opacity both when the list is missing and when it is there without an
    // alpha.
    auto listAlpha = [](const std::optional<SwitchList>& l) { return l && l->alpha ? *l->alpha : 1.0; };

    // 1. wheel switches (level 18)
    if (level == 18 && L.wheelSwitch)
        for (const auto& r : L.wheelSwitch->entries)
            o.wheelSwitchSprite =
                switchSprite(ctx, r, listAlpha(L.wheelSwitch), "wheelSwitchOff", "wheelSwitch", "switchOff");

    // 2. secret switches
    int k = 0;
    // k counts from 1, as secretSwitchTag expects.
    for (const auto& r : L.secretSwitch) {
        ++k;
        auto s =
            switchSprite(ctx, r, r.alpha.value_or(1), secretSwitchTag(level, k), "secretSwitch", "switchOff");
        // switchSprite has already placed the sprite in levelObjectsBack; level 10 hands it on to
        // levelObjectsFront.
        if (level == 10) ctx.levelObjectsFront->insert(s);
        o.secretSwitches.push_back(s);
        ctx.secretSwitch = s;
    }

    // 3. super and super duper secret switches: level 18 with bossLevel (the battle and developer races)
    if (level == 18 && g.bossLevel) {
        // The two lists are tested separately, so a layout may have one without the other. With
        // several entries each gets its sprite and sensor, but the field keeps the last.
        if (L.superSecretSwitch)
            for (const auto& r : L.superSecretSwitch->entries)
                o.superSecretSwitchSprite =
                    switchSprite(ctx, r, listAlpha(L.superSecretSwitch), "superSecretSwitchOff",
                                 "superSecretSwitch", "switchOff");
        if (L.superDuperSecretSwitch)
            for (const auto& r : L.superDuperSecretSwitch->entries)
                o.superDuperSecretSwitchSprite =
                    switchSprite(ctx, r, listAlpha(L.superDuperSecretSwitch), "superDuperSecretSwitchOff",
                                 "superDuperSecretSwitch", "switchOff");
    }

    // 4. gravity switch (level 18, every race)
    if (level == 18 && L.gravitySwitch)
        for (const auto& r : L.gravitySwitch->entries)
            o.gravitySwitchSprite = switchSprite(ctx, r, listAlpha(L.gravitySwitch), "gravitySwitchOff",
                                                 "gravitySwitch", "gravityOff");
}

// Both groups are created and inserted even when their tables are empty, so after build
// `lockBlockGroup` and `lockBlockGroup2` are set on every level. `lockBlock` and `lockBlock2` stay
// null when no record was built.
void Switches::buildLockBlocks(RaceContext& ctx) {
    Switches& o = *this;
    const LevelLoad& L = *ctx.levelLoad;
    const int level = ctx.level;

    // 5. lock blocks
    o.lockBlockGroup = engine::Group::create();
    o.lockBlockGroup->name = "lockBlockGroup";
    int k = 0;
    for (const auto& r : L.lockBlockTable) {
        ++k;
        // Stays empty for level 18's first block outside the battle, which makeLockBlock takes as
        // "no body". The other blocks get the body their record asks for.
        std::optional<std::vector<phys::FixtureDef>> body;
        if (level == 18 && k == 1) {
            // Solid in the battle only; outside it the car passes the cage.
            if (ctx.bossMode) body = box(r.width, r.height, 2, 3, 0);
        } else {
            body = recordBody(ctx, r);
        }
        o.lockBlock = makeLockBlock(*o.lockBlockGroup, r, body);
        o.lockBlocks.push_back(o.lockBlock);
    }
    (isBossLevel(level) ? ctx.levelObjectsFront : ctx.levelObjectsBack)->insert(o.lockBlockGroup);

    // 6. second lock blocks (filled on 5, 10 and 18 only)
    o.lockBlockGroup2 = engine::Group::create();
    o.lockBlockGroup2->name = "lockBlockGroup2";
    if ((level == 5 || level == 10 || level == 18) && L.lockBlockTable2)
        for (const auto& r : *L.lockBlockTable2) {
            // Level 18 gives its second blocks a fixed box and does not read the record's
            // `physBody`; levels 5 and 10 do read it.
            o.lockBlock2 = makeLockBlock(*o.lockBlockGroup2, r,
                                         level == 18 ? box(r.width, r.height, 2, 3, 0) : recordBody(ctx, r));
            o.lockBlocks2.push_back(o.lockBlock2);
        }
    ctx.levelObjectsFront->insert(o.lockBlockGroup2);
}

void Switches::buildLevel5Backdrops(RaceContext& ctx) {
    if (ctx.level != 5) return;
    Switches& o = *this;
    // Both pictures share one size and centre, so they cover each other exactly: 5600 wide around
    // x = -1200 reaches from -4000 to 1600. Alpha alone decides which one shows, and the first
    // starts visible.
    auto bg = [&](const char* path, double alpha) {
        auto img = engine::display::newImageRect(ctx.levelObjectsBack.get(), path, 5600, 3200);
        img->x = -1200;
        img->y = -1600;
        img->alpha = alpha;
        return img;
    };
    o.addedBg = bg("levels/level5/addedBg1.png", 1);
    o.addedBg2 = bg("levels/level5/addedBg2.png", 0);
    o.addedBg->name = "addedBg";
    o.addedBg2->name = "addedBg2";
    ctx.addedBg = o.addedBg;
    ctx.addedBg2 = o.addedBg2;
}

// The result of switchRules is passed back unchanged, so it decides whether the contact counts as
// taken.
bool Switches::contact(RaceContext& ctx, ContactPart part, const engine::physics::CollisionEvent& e) {
    return switchRules(ctx, part, e);
}

}  // namespace qv::race
