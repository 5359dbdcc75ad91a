// The screenshot script's way into the level select's popups.
#include "select/showcase.hpp"

#include <memory>
#include <sstream>
#include <vector>

#include "app/state/globals.hpp"
#include "engine/core/frame_hooks.hpp"
#include "engine/scene/scene_manager.hpp"
#include "levels/level_facts.hpp"
#include "select/circuits.hpp"
#include "select/level_select.hpp"

namespace qv::select {

namespace {

// Checks a popup request and then carries it out over later frames with two frame hooks that each
// act once. showPopupAfterStartUp parses and range-checks the text into a Request straight away
// and registers the first hook, which waits for the login or menu scene, fills the globals with
// made-up progress and heads for the level select. whenShown registers the second, which waits
// until that scene has settled before the popups open. The progress is written before the scene
// change begins, so the level select can be built from it.
struct Request {
    std::string kind;
    // Both start at 1 so that "circuit:C", which never sets b, still passes the 1-4 check on b.
    int a = 1, b = 1;
};

// Part of the Red and Blue circuits done, some races won, a Grand Prix under way.
void sampleProgress(Globals& g) {
    auto& t = g.collectTable;
    t.firstTimeLevelSelect = true;
    t.trek2RedUnlock = t.level9RedUnlock = t.trek1BlueUnlock = true;
    // Level L sits in row L - 1; the bare indices further down follow the same rule, so [3] is
    // level 4 and [8] is level 9.
    for (int L = 1; L <= 4; ++L)
        g.holoLockTable[L - 1].a = g.modeLockTable[L - 1].a = g.levelLockTable[L - 1].a = true;
    for (int L : {1, 2, 3}) g.holoLockTable[L - 1].d = true;
    g.holoLockTable[0].i = true;
    g.modeLockTable[3].d = g.modeLockTable[2].d = true;
    g.holoLockTable[4].a = g.holoLockTable[8].a = g.holoLockTable[8].d = true;
    g.modeLockTable[8].a = g.levelLockTable[8].a = true;
    g.holoLockTable[0].b = true;
    t.redGP1 = GrandPrixTimes{31.42, 28.7, 0, 0, 32.1, 27.95, 0, 0};
    // Practice records with emblems and the Developer Circuit open, its first two runs beaten.
    t.firstTimePractice = true;
    t.firstTimeDeveloper = true;
    g.records[0].a = 24.5;
    g.records[1].a = 31.25;
    g.records[2].a = 45.67;
    for (int L = 1; L <= 18; ++L) g.holoLockTable[L - 1].g = true;
    g.holoLockTable[0].h = g.holoLockTable[1].h = true;
    // Only the name "Guest" is replaced; a name already chosen stays.
    if (g.name == "Guest") g.name = "Ann";
}

// Everything won first: every circuit open with its ribbon, the Developer Circuit beaten.
void completeProgress(Globals& g) {
    auto& t = g.collectTable;
    t.firstTimeLevelSelect = t.firstTimePractice = t.firstTimeDeveloper = true;
    t.trek1BlueUnlock = t.trek1WhiteUnlock = true;
    for (auto* table : {&g.levelLockTable, &g.modeLockTable, &g.holoLockTable})
        for (auto& r : *table) r.a = r.b = r.c = r.d = r.e = r.f = r.g = r.h = r.i = r.j = r.k = true;
    for (int c = 1; c <= 3; ++c) {
        const FlameCircuit& fc = flameCircuit(c);
        for (int k = 0; k < 4; ++k) {
            // The circuit holds pointers to members of the collect table, so `t.*` sets the flag
            // each one points at. Null entries mean there is no such flag and must be skipped.
            if (fc.gpFirst[k]) t.*fc.gpFirst[k] = true;
            if (fc.gpWon[k]) t.*fc.gpWon[k] = true;
        }
        for (auto f : fc.bossFirst)
            if (f) t.*f = true;
        for (auto f : fc.stationFlags)
            if (f) t.*f = true;
    }
}

void whenShown(std::function<void()> fn) {
    // The hook has to remove itself, but its id is known only after add returns, so the lambda
    // shares a slot that is filled in afterwards.
    auto id = std::make_shared<engine::FrameHooks::Id>(0);
    *id = engine::FrameHooks::instance().add(engine::FramePhase::EnterFrame, [fn, id](double) {
        auto& scenes = engine::SceneManager::current();
        // Popups need a scene that is in place, so nothing happens while a change to it is still
        // running.
        if (scenes.currentName() != "levelSelect" || scenes.isChanging()) return;
        engine::FrameHooks::instance().remove(*id);
        auto* s = dynamic_cast<LevelSelect*>(scenes.scene("levelSelect"));
        if (s) fn();
    });
}

}  // namespace

bool showPopupAfterStartUp(const std::string& what, std::string* error) {
    Request request;
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(what);
    while (std::getline(in, part, ':')) parts.push_back(part);
    // An empty text yields no parts at all; the added one keeps parts[0] valid and is then refused
    // as an unknown kind.
    if (parts.empty()) parts.push_back("");
    request.kind = parts[0];
    const bool single = request.kind == "screen" || request.kind == "complete" ||
                        request.kind == "practice" || request.kind == "developer";
    // The count includes the kind itself: "circuit:2" must have 2 parts and "cup:2:3" must have 3.
    const std::size_t want = single ? 1 : request.kind == "circuit" || request.kind == "solo" ? 2 : 3;
    const bool known = single || request.kind == "circuit" || request.kind == "cup" ||
                       request.kind == "boss" || request.kind == "gp" || request.kind == "solo";
    if (!known || parts.size() != want) {
        if (error)
            *error =
                "expected screen, complete, circuit:C, cup:C:N, boss:C:L, gp:C:N, practice, solo:L or "
                "developer";
        return false;
    }
    try {
        if (want > 1) request.a = std::stoi(parts[1]);
        if (want > 2) request.b = std::stoi(parts[2]);
    } catch (...) {
        if (error) *error = "the numbers must be whole numbers";
        return false;
    }
    // The second number's range depends on the kind: "boss:2:9" passes because 9 is a boss level,
    // while "cup:2:9" fails because cups end at 4.
    const bool ok =
        single ? true
        : request.kind == "solo"
            ? (request.a >= 1 && request.a <= 18)
            : request.a >= 1 && request.a <= 3 &&
                  (request.kind == "boss" ? isBossLevel(request.b) : (request.b >= 1 && request.b <= 4));
    if (!ok) {
        if (error) *error = "circuit 1-3, cup 1-4, boss level 9 or 18, practice level 1-18";
        return false;
    }
    auto id = std::make_shared<engine::FrameHooks::Id>(0);
    *id = engine::FrameHooks::instance().add(engine::FramePhase::EnterFrame, [request, id](double) {
        const std::string now = engine::composer::currentName();
        if (now != "login" && now != "menu") return;
        engine::FrameHooks::instance().remove(*id);
        if (request.kind == "complete")
            completeProgress(globals());
        else
            sampleProgress(globals());
        engine::composer::gotoScene("levelSelect");
        whenShown([request] {
            // No null check is needed here, since whenShown made the same cast in the same frame
            // before calling this.
            auto* s = dynamic_cast<LevelSelect*>(engine::SceneManager::current().scene("levelSelect"));
            if (request.kind == "screen" || request.kind == "complete") return;
            if (request.kind == "practice" || request.kind == "solo") {
                s->showPractice();
                if (request.kind == "solo") s->showSoloRace(request.a);
                return;
            }
            if (request.kind == "developer") {
                s->showDeveloperCircuit();
                return;
            }
            // The popups are opened from the outside in: "gp:2:3" opens circuit 2, then its cup 3,
            // then that cup's Grand Prix.
            s->showCircuitPopup(request.a);
            if (request.kind == "cup") s->showCupPopup(request.a, request.b);
            if (request.kind == "boss") s->showBossLevelPopup(request.a, request.b);
            if (request.kind == "gp") {
                s->showCupPopup(request.a, request.b);
                s->grandPrixPopup(request.a, request.b);
            }
        });
    });
    // True means only that the request was accepted; the popup opens some frames later.
    return true;
}

}  // namespace qv::select
