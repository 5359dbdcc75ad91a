// The race context's helpers: frame listeners, race timers and tweens, extensions and object tags.
#include "race/race_context.hpp"

#include <algorithm>
#include <unordered_map>

#include "engine/scene/scene.hpp"
#include "engine/time/timer.hpp"
#include "engine/time/transition.hpp"

namespace qv::race {

// Ties what a race creates to that race's context. Object tags live in a table the context owns
// and are reached through currentRace(), so without a current race a tag is not stored and reads
// as an empty string. Timers, tweens and frame listeners are started in the engine and their
// handles recorded in the context's lists. Extensions differ: their list belongs to the whole
// program and outlives each race. The sound helpers accept an empty handle, so callers need not
// check that a sound was loaded.
struct ObjectTags {
    struct Tags {
        std::string objType, myName;
    };
    // Keyed by address, which is sound only while an entry is dropped together with its object;
    // tagsOf sees to that.
    std::unordered_map<const engine::DisplayObject*, Tags> table;
};

// Shared ownership lets the remove listeners hold weak references to the table.
std::shared_ptr<ObjectTags> makeObjectTags() {
    return std::make_shared<ObjectTags>();
}

namespace {

// The tags of the race now built: they go with its context, so no object of a later race can meet an
// earlier race's tag at a reused address.
ObjectTags* raceTags() {
    RaceContext* c = currentRace();
    return c ? c->tags.get() : nullptr;
}

// Finds the object's tags or creates them, with one remove listener for each new entry. The
// pointer stays good when other entries are added, as unordered_map does not move its elements,
// but not once the object is removed.
ObjectTags::Tags* tagsOf(engine::DisplayObject& object) {
    RaceContext* c = currentRace();
    if (!c || !c->tags) return nullptr;
    auto& table = c->tags->table;
    auto it = table.find(&object);
    if (it != table.end()) return &it->second;
    // The entry goes with the object, so a later object at the same address starts untagged.
    object.addRemoveListener([w = std::weak_ptr<ObjectTags>(c->tags)](engine::DisplayObject& o) {
        // An object may outlive its race; the table is gone then and there is nothing to erase.
        if (auto t = w.lock()) t->table.erase(&o);
    });
    return &table[&object];
}

// An object's tags in the race now built; null when it has none.
const ObjectTags::Tags* findTags(const engine::DisplayObject* object) {
    // Reading does not create an entry, unlike tagsOf, so asking about untagged objects leaves the
    // table as it is.
    const ObjectTags* tags = object ? raceTags() : nullptr;
    if (!tags) return nullptr;
    auto it = tags->table.find(object);
    return it == tags->table.end() ? nullptr : &it->second;
}

// The list is built on first use, so it is ready however early an extension is added.
std::vector<std::pair<std::string, Hook>>& extensions() {
    static std::vector<std::pair<std::string, Hook>> list;
    return list;
}

// objType and myName return references, so the "no tag" answer needs a string that outlives the
// call.
const std::string kNone;

}  // namespace

// The pointers lead into this object and are valid only as long as it is. A new sound field must
// be added here too, or code that walks this list will miss it.
std::vector<engine::audio::SoundHandle*> RaceSounds::all() {
    return {&bgSound,          &bgSound2,           &raceFinishedSound, &raceFinishedSoundLoss,
            &raceWinJingle,    &raceLoseJingle,     &gravityUpSound,    &gravityDownSound,
            &jumpSound,        &engineStartSound,   &zeroGBoostSound,   &engineStopSound,
            &tileCollectSound, &secretSound,        &portalInSound,     &portalOutSound,
            &boostCanonSound,  &nitroBoostSound,    &timerSound,        &countGoSound,
            &count1Sound,      &correctAnswerSound, &wrongAnswerSound,  &wipeoutStartSound,
            &count2Sound,      &lapComplete,        &count3Sound,       &itemCollectSound,
            &silverArrowSound, &typeSound,          &counterSound,      &gravSensorIn,
            &gravSensorOut,    &secretSound2,       &bossBounceSound,   &ghostSound,
            &skullSound,       &pigSquealSound,     &punchSound,        &bossFightSound2,
            &bossGrowSound};
}

engine::ListenerId RaceContext::addFrameListener(engine::RuntimeEvents::FrameListener fn) {
    auto id = engine::runtime::addEnterFrame(std::move(fn));
    frameListeners.push_back(id);
    return id;
}

// Uses the scene's own timer when there is a scene, otherwise the engine's general one. The handle
// is recorded either way.
engine::TimerHandle RaceContext::timer(double ms, std::function<void()> fn) {
    auto cb = [fn = std::move(fn)](const engine::TimerEvent&) { fn(); };
    auto h = gameScene ? gameScene->performWithDelay(ms, cb) : engine::timer::performWithDelay(ms, cb);
    gameTimers.push_back(h);
    return h;
}

engine::TransitionHandle RaceContext::tween(const ObjPtr& target, engine::TransitionDef def) {
    auto h = engine::transition::to(target, std::move(def));
    gameTransitions.push_back(h);
    return h;
}

void RaceContext::run(const std::vector<Hook>& list) {
    // A hook may add hooks; walk by index so that the list may grow meanwhile.
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Copied, not referenced: if the hook adds to this same list, the vector may reallocate
        // and destroy the function while it runs.
        Hook h = list[i];
        if (h) h(*this);
    }
}

// A name is registered once: adding it again replaces the old hook and moves it to the end. With A
// and B in the list, adding A again gives B, A.
void addRaceExtension(const std::string& name, Hook install) {
    removeRaceExtension(name);
    extensions().emplace_back(name, std::move(install));
}

void removeRaceExtension(const std::string& name) {
    auto& l = extensions();
    l.erase(std::remove_if(l.begin(), l.end(), [&](const auto& e) { return e.first == name; }), l.end());
}

const std::vector<std::pair<std::string, Hook>>& raceExtensions() {
    return extensions();
}

void setObjType(engine::DisplayObject& object, const std::string& type) {
    if (auto* t = tagsOf(object)) t->objType = type;
}

// The reference leads into the table: a later setObjType changes the text behind it and removing
// the object ends it. Copy the string if it must outlast either.
const std::string& objType(const engine::DisplayObject* object) {
    const ObjectTags::Tags* t = findTags(object);
    return t ? t->objType : kNone;
}

void setMyName(engine::DisplayObject& object, const std::string& name) {
    if (auto* t = tagsOf(object)) t->myName = name;
}

const std::string& myName(const engine::DisplayObject* object) {
    const ObjectTags::Tags* t = findTags(object);
    return t ? t->myName : kNone;
}

engine::physics::BodyPtr addStaticSensor(engine::DisplayObject& object, const std::string& type,
                                         engine::physics::Filter filter) {
    auto fixture = engine::physics::FixtureDef::bounds().material(0, 0, 0).sensor();
    fixture.filter = filter;
    auto body =
        engine::physics::World::current().addBody(object, engine::physics::BodyType::Static, {fixture});
    // The tag is what the collision rules go by, and it is stored only while a race is current.
    setObjType(object, type);
    return body;
}

int playOn(const engine::audio::SoundHandle& sound, int channel, int loops) {
    // Callers keep the result and take 0 as "no channel", as coinPickup does before it stops the
    // last sound.
    if (!sound) return 0;
    engine::audio::PlayDef d;
    d.channel = channel;
    d.loops = loops;
    return engine::audio::play(sound, d);
}

int playOn(const engine::audio::SoundHandle& sound, int channel,
           std::function<void(const engine::audio::CompletionEvent&)> done) {
    if (!sound) {
        // Without a sound the callback still runs, at once and before this returns, so work that
        // waits for it is not lost. It gets a default event.
        if (done) done(engine::audio::CompletionEvent{});
        return 0;
    }
    engine::audio::PlayDef d;
    d.channel = channel;
    d.onComplete = std::move(done);
    return engine::audio::play(sound, d);
}

// Nothing stored means full volume; values outside the range are pulled in, so 1.7 gives 1 and
// -0.2 gives 0.
float volumeOf(const std::optional<double>& stored) {
    return static_cast<float>(std::clamp(stored.value_or(1.0), 0.0, 1.0));
}

// Clears only the present motion of the parts that exist. A force applied afterwards, such as a
// cannon's delayed push, moves the car again.
void stopCar(RaceContext& ctx) {
    for (auto* p : {&ctx.bodyPhys, &ctx.backWheelPhys, &ctx.frontWheelPhys})
        if (*p) {
            (*p)->setLinearVelocity(0, 0);
            (*p)->setAngularVelocity(0);
        }
}

}  // namespace qv::race
