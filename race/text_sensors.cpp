// The boss levels' story: text sensors, the talking characters, and the lines typed into the world.
#include "race/text_sensors.hpp"

#include "app/shell/shell_state.hpp"
#include "engine/display/display.hpp"
#include "levels/level_facts.hpp"
#include "race/objects/text_sensors.hpp"

namespace qv::race {

namespace {

// Writes story lines one letter at a time through timers. typeLine finds the text and its speaker
// and schedules a callback per character; typeLetter draws each into a group that the TextSensors
// object holds only weakly. lineFlag picks the context flag that marks a line as typed to its end,
// which silences later replays. typeClosingLine works the same way beside the car, but keeps no
// flag. Callbacks compare their race pointer with the current race before using it, since the race
// may have ended meanwhile.
bool* lineFlag(RaceContext& ctx, int n) {
    switch (n) {
        case 1:
            return &ctx.textSensor1Hit;
        case 2:
            return &ctx.textSensor2Hit;
        case 3:
            return &ctx.textSensor3Hit;
        case 4:
            return &ctx.textSensor4Hit;
        default:
            return nullptr;
    }
}

}  // namespace

// The returned pointer does not own the group, so use it at once rather than storing it.
engine::Group* typedTextGroup() {
    RaceContext* c = currentRace();
    const TextSensors* t = c ? c->kind<TextSensors>() : nullptr;
    return t ? t->typed.lock().get() : nullptr;
}

// For a 10-character line, characters 1 to 5 sound and 6 to 10 are silent. A line of five
// characters or fewer makes no sound at all.
bool typingSound(int i, int n, bool typedBefore) {
    return !typedBefore && i < n - 4;
}

TextPtr typeLetter(RaceContext& ctx, const std::string& character, double x, double y, int index,
                   int speaker) {
    const TextSensors* story = ctx.kind<TextSensors>();
    auto group = story ? story->typed.lock() : nullptr;
    if (!group) return nullptr;
    engine::TextDef def;
    def.text = character;
    def.font = shell::kDisplayFont;
    def.fontSize = 10;
    def.align = engine::TextAlign::Center;
    def.color =
        ctx.level == 18 && speaker == 1 ? engine::Color::rgb(0.3, 0.3, 0.3) : engine::Color::rgb(1, 1, 1);
    // The index starts at 1, so the first letter stands 10 to the right of x; with x = 100, the
    // third lands at 130.
    auto t = engine::display::newText(group.get(), def, x + 10.0 * index, y);
    t->name = "typedLetter";
    return t;
}

void typeLine(RaceContext& ctx, int n) {
    const LevelLoad& L = *ctx.levelLoad;
    const SensorBox* line = nullptr;
    // The search does not stop at a match, so the last record with this type wins.
    for (const auto& s : L.textSensors)
        if (s.objType == "textSensor" + std::to_string(n)) line = &s;
    // This check protects the n - 1 index below; without a matching sensor or character, nothing
    // is typed.
    if (!line || n < 1 || n > static_cast<int>(L.characterLoad.size())) return;
    const Character& who = L.characterLoad[n - 1];
    const double x = who.x - (n == 3 ? 320 : 360), y = who.y - 100;
    const int count = static_cast<int>(line->text.size());
    RaceContext* c = &ctx;
    for (int i = 1; i <= count; ++i) {
        const std::string ch = line->text[i - 1];
        // All timers are set at once, so a 20-character line ends after 1000 ms. The letter and
        // position are copied because the callback outlives this call.
        ctx.timer(50.0 * i, [c, ch, x, y, i, n, count] {
            if (currentRace() != c) return;
            typeLetter(*c, ch, x, y, i, n);
            bool* flag = lineFlag(*c, n);
            // The flag is read when the letter falls due, not when it was scheduled, so a run
            // already under way goes silent once another run of the same line finishes.
            if (flag && typingSound(i, count, *flag) && c->sounds.typeSound) {
                engine::audio::PlayDef d;
                d.channel = 25;
                engine::audio::play(c->sounds.typeSound, d);
            }
            // Set after the sound test and only on the final character, so a line cut short still
            // sounds next time.
            if (flag && i == count) *flag = true;
        });
    }
}

void typeClosingLine(RaceContext& ctx) {
    if (!isBossLevel(ctx.level)) return;
    const bool nine = ctx.level == 9;
    // One character per entry (the lines are plain ASCII).
    const std::string line =
        nine ? "Quor, she is in another castle. We were too late. Please help find and rescue her!"
             : "Son?!?";
    // Level 9's line has 82 characters, so 1 to 77 sound and the last appears after 4100 ms.
    const int count = static_cast<int>(line.size()), sounded = nine ? count - 5 : 1;
    const double dx = nine ? -400 : 20;
    RaceContext* c = &ctx;
    // The text is captured by value because the delayed case runs after this function has
    // returned.
    auto typeAll = [c, line, count, sounded, dx] {
        if (currentRace() != c) return;
        for (int i = 1; i <= count; ++i)
            c->timer(50.0 * i, [c, ch = line.substr(static_cast<std::size_t>(i - 1), 1), i, sounded, dx] {
                // The car's group is checked for each letter, as it may go away while the line is
                // being typed.
                if (currentRace() != c || !c->bodyGroup) return;
                // Speaker 0 keeps the letters white on level 18 too.
                typeLetter(*c, ch, c->bodyGroup->x + dx, c->bodyGroup->y - 100, i, 0);
                if (i <= sounded && c->sounds.typeSound) {
                    engine::audio::PlayDef d;
                    d.channel = 25;
                    c->typingChannel = engine::audio::play(c->sounds.typeSound, d);
                }
            });
    };
    if (nine)
        typeAll();
    else
        ctx.timer(3000, typeAll);
}

void installTextSensors() {
    addRaceExtension("textSensors", [](RaceContext& c) {
        // After the boss set-up and its enemies, before the ghost car.
        c.hooks.levelObjects.push_back([](RaceContext& r) { buildObjectKinds(r, BuildStage::Story); });
        // The car body's contacts type the lines (sensor_rules.cpp).
    });
}

}  // namespace qv::race
