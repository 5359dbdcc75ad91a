/*
 * Places the tutorial's invisible sensors and its blinking arrows in levelObjectsBack, and builds
 * nothing when the tutorial is off. The two lists are optional and independent of each other.
 */
#include "race/objects/tutorial_sensors.hpp"

#include "engine/time/transition.hpp"
#include "race/objects/object_parts.hpp"

namespace qv::race {

using namespace objects_detail;

void TutorialSensors::build(RaceContext& ctx) {
    if (!globals().tutorialOn) return;
    const LevelLoad& L = *ctx.levelLoad;
    if (L.tutorialSensor)
        for (const auto& r : *L.tutorialSensor) {
            auto s = sensorRect(*ctx.levelObjectsBack, r.x, r.y, r.width, r.height, r.objType, r.rotation);
            // The name repeats the tag, so a sensor can be found by display name as well as in a
            // contact.
            s->name = r.objType;
            tutorialSensors.push_back(s);
        }
    if (L.arrowSigns)
        for (const auto& a : *L.arrowSigns) {
            auto img = picture(*ctx.levelObjectsBack, a.image, a.width, a.height, a.x, a.y);
            img->rotation = a.rotation;
            img->alpha = 0.7;
            // Blink gets no "pause" tag here, unlike the tweens made through pauseTween.
            engine::transition::blink(img, 1000);
            arrowSigns.push_back(img);
        }
}

}  // namespace qv::race
