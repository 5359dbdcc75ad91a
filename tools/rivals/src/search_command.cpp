// The levers search: for each run, the skill (stat levels, surges, start) whose recorded time comes
// nearest its band's target, found by a bisection over the skill (faster with more skill), so the same
// build always finds the same levers. The table it writes is what recording reads.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "app/state/globals.hpp"
#include "bands.hpp"
#include "commands.hpp"
#include "levers.hpp"
#include "recorder.hpp"
#include "workers.hpp"

namespace rivals {

constexpr double kCruiseBase = 300, kCruiseStep = 20;  // zero gravity: the speed steered for, by skill
constexpr int kMinSkill = -10;

Levers leversForSkill(int s) {
    // Below 1 the skill slows the driving instead of the car: the stats of skill 13 (a car that climbs
    // everything the tracks hold) with a speed cap under gravity and a slower cruise in zero gravity.
    if (s <= 0) {
        Levers l = leversForSkill(13);
        s = std::max(s, kMinSkill);
        l.driving.speedCap = 700 + 40 * s;
        l.driving.cruise = 560 + 25 * s;
        return l;
    }
    Levers l;
    s = std::min(s, 25);
    // Grip leads the other stats: below about level 12 a car slides back down the steep climbs.
    l.stats = {s, s, s, s, std::min(25, s + 6)};
    l.surges = s >= 16 ? std::min(6, (s - 14) / 2) : 0;
    l.driving.perfectStart = s >= 14;
    l.driving.surgeEverySeconds = l.surges > 0 ? 8 : 0;
    l.driving.cruise = kCruiseBase + kCruiseStep * s;
    return l;
}

namespace {

// waitAt: where the wait comes: 0 on the line at GO, 2 after the last lap's last checkpoint, 1 after its
// first (where no road follows the last one to stand on).
Levers withDelay(Levers l, double delay, int waitAt = 0) {
    (waitAt ? l.driving.finishDelay : l.driving.startDelay) = delay;
    if (waitAt) l.driving.finishWaitAfter = waitAt;
    return l;
}

const char* waitLabel(int waitAt) {
    return waitAt == 2 ? " at the finish" : waitAt == 1 ? " after the last lap's checkpoint 1" : "";
}

// Near enough a run's target to end its search: a ladder's steps lie about 1 % apart, and each run must
// be quicker than the one before it.
constexpr double kClose = 0.003;

// A race's time when it was stopped at its cutoff: slower than the cutoff, by how much unknown.
constexpr double kSlower = std::numeric_limits<double>::infinity();

struct Found {
    int skill = 0;
    double time = 0, delay = 0;
    bool finished = false, inBand = false;
    int waitAt = 0;     // as withDelay's
    bool kept = false;  // the table's own levers (or their wait corrected) landed in the band
};

// Races already run by this search, one file each, shared by its workers: the runs of a ladder (and the
// three boss kinds, one car) race the same car on the same course, and their bisections begin with the
// same skills, so about four races in ten were races another run had run. A race is the same race
// whoever runs it (the archive's bytes do not depend on the worker), so its time can be taken over.
// A worker about to race one claims it first, so a second worker asking for it waits for that time
// rather than racing it beside it. A run's search also offers the races it will ask for next, in the
// order it asks (the wait scan's candidates, the next bisection steps): workers with no run left race
// them ahead of it. The search still takes its answers in its own order, so which worker raced what
// changes nothing in the table.
struct RaceMemo {
    std::filesystem::path dir;  // empty: no memo

    // The level, style and car, and the levers as the table holds them: the race a recording of that row
    // of the table would be (a file name: the levers' JSON holds no slash).
    static std::string keyOf(const RaceOrder& o, const Levers& l) {
        char race[128];
        std::snprintf(race, sizeof race, "%d_%d_%d_%d_%d_%d_%d ", o.level, static_cast<int>(o.style), o.car,
                      o.color, o.wheel, o.decal, o.framesPerLap);
        return race + leversText(l);
    }
    // The race's time (nullopt: it did not finish; kSlower: slower than `cutoff`), if some worker has run
    // it far enough: a race stopped at a lower cutoff than this one's tells nothing.
    std::optional<std::optional<double>> find(const std::string& key, std::optional<double> cutoff) const {
        if (dir.empty()) return std::nullopt;
        std::ifstream in(dir / key);
        int ok = 0;
        double t = 0;
        if (!(in >> ok >> t)) return std::nullopt;
        if (ok == 2) {  // stopped at cutoff t
            if (cutoff && *cutoff <= t) return std::optional<double>(kSlower);
            return std::nullopt;
        }
        return ok ? std::optional<double>(t) : std::optional<double>();
    }
    // `t` as `find` returns it, from a race stopped at `cutoff` if it is kSlower.
    void keep(const std::string& key, const std::optional<double>& t, std::optional<double> cutoff) const {
        if (dir.empty()) return;
        // Written whole, then renamed: a worker reading it meanwhile sees it complete or not at all.
        const std::filesystem::path part = dir / (key + ".part" + std::to_string(getpid()));
        {
            std::ofstream out(part, std::ios::binary);
            char line[64];
            const bool stopped = t && *t == kSlower;
            std::snprintf(line, sizeof line, "%d %.17g\n",
                          stopped ? 2
                          : t     ? 1
                                  : 0,
                          stopped ? cutoff.value_or(0.0)
                          : t     ? *t
                                  : 0.0);
            out << line;
        }
        std::error_code ec;
        std::filesystem::rename(part, dir / key, ec);
    }
    // True: this worker races `key` now. False: another worker claimed it first.
    bool claim(const std::string& key) const {
        if (dir.empty()) return true;
        const int fd = open((dir / (key + ".claim")).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) return errno != EEXIST;
        const std::string pid = std::to_string(getpid());
        if (write(fd, pid.data(), pid.size()) < 0) {
        }  // an empty claim reads as one being written: its race is waited for until it is kept
        close(fd);
        return true;
    }
    // Another worker is racing `key`: claimed, its time not yet kept, the claimant still there.
    bool pending(const std::string& key) const {
        if (dir.empty() || std::filesystem::exists(dir / key)) return false;
        std::ifstream in(dir / (key + ".claim"));
        pid_t pid = 0;
        if (!(in >> pid)) return true;  // being written this moment
        return pid > 0 && kill(pid, 0) == 0;
    }
    bool known(const std::string& key) const {
        return std::filesystem::exists(dir / key) || std::filesystem::exists(dir / (key + ".claim"));
    }
    // Claims and races left from a search whose workers have all stopped.
    void clearClaims() const {
        if (dir.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(dir / "offered", ec);
        for (const auto& e : std::filesystem::directory_iterator(dir, ec))
            if (e.path().extension() == ".claim") std::filesystem::remove(e.path(), ec);
    }
};

// One race of the search: run `id` with the levers of skill `s` and the wait.
struct Ask {
    int skill = 0;
    double delay = 0;
    int waitAt = 0;
    std::optional<double> cutoff;
};

// A row of the table as the skill and wait the search would write for it; nullopt for levers it never
// writes (set by hand).
std::optional<Ask> askOf(const Levers& l) {
    const int waitAt = l.driving.finishDelay > 0 ? l.driving.finishWaitAfter : 0;
    if (waitAt && l.driving.startDelay > 0) return std::nullopt;
    const double delay = waitAt ? l.driving.finishDelay : l.driving.startDelay;
    const std::string text = leversText(l);
    for (int s = kMinSkill; s <= 25; ++s)
        if (leversText(withDelay(leversForSkill(s), delay, waitAt)) == text) return Ask{s, delay, waitAt, {}};
    return std::nullopt;
}

// A race a run's search asked for and saw finish: the same race for every run of its ladder (one car).
struct Known {
    Ask ask;
    double time = 0;
};

RaceOrder orderOf(const RunId& id, const Ask& a, Levers& l) {
    RaceOrder o = orderFor(id);
    l = withDelay(leversForSkill(a.skill), a.delay, a.waitAt);
    o.stats = l.stats, o.surges = l.surges, o.driving = l.driving;
    return o;
}

// Races `a` for run `id` and keeps its time in the memo (claimed by the caller).
std::optional<double> raceAndKeep(const RunId& id, const Ask& a, const std::filesystem::path& root,
                                  const RaceMemo& memo, bool fullRaces, bool ahead) {
    Levers l;
    RaceOrder o = orderOf(id, a, l);
    const std::string key = RaceMemo::keyOf(o, l);
    if (!fullRaces) o.stopAfterSeconds = a.cutoff;
    const Recording r = record(o, root);
    if (std::getenv("QUORVEX_SEARCH_TRACE"))
        std::fprintf(stderr,
                     ahead ? "  raced ahead for %s: skill-level %d, wait %.2f%s: %s %.2f (%d frames)\n"
                           : "  %s skill %d wait %.2f%s: %s %.2f (%d frames)\n",
                     memberName(id).c_str(), a.skill, a.delay, waitLabel(a.waitAt),
                     r.ok        ? "ok"
                     : r.stopped ? "stopped"
                                 : r.why.c_str(),
                     r.levelTime, r.frames);
    const std::optional<double> t = r.ok        ? std::optional<double>(r.levelTime)
                                    : r.stopped ? std::optional<double>(kSlower)
                                                : std::nullopt;
    memo.keep(key, t, a.cutoff);
    return t;
}

// The races a run's search will ask for next, in its order, for the other workers: `sure` ones (the search
// goes through them all, or up to the first that lands in the band) before they take their next run, the
// others (either of a bisection's next steps) once no run is left. One file a list, withdrawn when the
// search has what it needs from it.
class Offer {
  public:
    Offer(const RaceMemo& memo, const RunId& id, const std::vector<Ask>& asks, bool sure) {
        if (memo.dir.empty() || asks.empty()) return;
        static int made = 0;
        std::error_code ec;
        std::filesystem::create_directories(memo.dir / "offered", ec);
        char name[64];
        std::snprintf(name, sizeof name, "%d_%06d", static_cast<int>(getpid()), made++);
        path_ = memo.dir / "offered" / name;
        const std::filesystem::path part = path_.string() + ".part";
        {
            std::ofstream out(part, std::ios::binary);
            out << id.level << ' ' << id.kind << ' ' << id.run << ' ' << (sure ? 1 : 0) << '\n';
            char line[96];
            for (const Ask& a : asks) {
                std::snprintf(line, sizeof line, "%d %.17g %d %.17g\n", a.skill, a.delay, a.waitAt,
                              a.cutoff.value_or(-1.0));
                out << line;
            }
        }
        std::filesystem::rename(part, path_, ec);
    }
    ~Offer() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove(path_, ec);
    }
    Offer(const Offer&) = delete;
    Offer& operator=(const Offer&) = delete;

  private:
    std::filesystem::path path_;
};

// Races the first offered race nobody has raced or claimed (only the sure ones while runs are left to take).
// False: none.
bool raceAhead(const std::filesystem::path& root, const RaceMemo& memo, bool fullRaces, bool onlySure) {
    std::error_code ec;
    std::vector<std::filesystem::path> offers;
    for (const auto& e : std::filesystem::directory_iterator(memo.dir / "offered", ec))
        if (e.path().extension() != ".part") offers.push_back(e.path());
    std::sort(offers.begin(), offers.end());
    for (const auto& p : offers) {
        std::ifstream in(p);
        RunId id;
        int sure = 0;
        if (!(in >> id.level >> id.kind >> id.run >> sure) || (onlySure && !sure)) continue;
        for (Ask a; in >> a.skill >> a.delay >> a.waitAt;) {
            double cut = -1;
            in >> cut;
            a.cutoff = cut < 0 ? std::nullopt : std::optional<double>(cut);
            Levers l;
            const std::string key = RaceMemo::keyOf(orderOf(id, a, l), l);
            if (memo.known(key) || !memo.claim(key)) continue;
            raceAndKeep(id, a, root, memo, fullRaces, true);
            return true;
        }
    }
    return false;
}

// `asked` gets every finished race the search asked for, in its order: which they are follows from the
// races alone, so it does not depend on the workers either.
Found search(const RunId& id, const Band& band, const std::filesystem::path& root, const RaceMemo& memo,
             bool fullRaces, const std::optional<Ask>& held, std::vector<Known>& asked) {
    std::map<int, double> times;  // skill -> time, finished runs only
    // Where only "slower than the band" matters (the bisection, the scans), a race is stopped once its
    // time is past `cutoff` (kSlower): the slow skills' long races are most of a search's work otherwise.
    auto race = [&](int s, double delay, int waitAt, std::optional<double> cutoff) -> std::optional<double> {
        const Ask ask{s, delay, waitAt, cutoff};
        Levers l;
        const std::string key = RaceMemo::keyOf(orderOf(id, ask, l), l);
        const bool trace = std::getenv("QUORVEX_SEARCH_TRACE") != nullptr;
        for (bool mine = memo.claim(key);; mine = memo.claim(key)) {
            if (auto known = memo.find(key, cutoff)) {
                if (trace)
                    std::fprintf(stderr, "  %s skill %d wait %.2f%s: %s %.2f (raced before)\n",
                                 memberName(id).c_str(), s, delay, waitLabel(waitAt),
                                 *known ? "ok" : "did not finish", known->value_or(0.0));
                return *known;
            }
            if (mine || !memo.pending(key)) break;
            usleep(20000);  // another worker is racing it
        }
        return raceAndKeep(id, ask, root, memo, fullRaces, false);
    };
    auto raced = [&](int s, double delay, int waitAt = 0,
                     std::optional<double> cutoff = std::nullopt) -> std::optional<double> {
        const auto t = race(s, delay, waitAt, cutoff);
        if (t && *t != kSlower) asked.push_back({{s, delay, waitAt, {}}, *t});
        return t;
    };
    // The levers the table holds come first: where the race has not moved since they were found (most
    // runs, most times the search is asked for) one race shows them in the band again, and a race moved a
    // little (a change to one level's physics) comes back into it with its wait corrected. Only runs
    // these miss are searched from scratch, which takes dozens of races.
    if (held) {
        double wait = held->delay;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto t = raced(held->skill, wait, held->waitAt);
            if (t && band.holds(*t)) return {held->skill, *t, wait, true, true, held->waitAt, true};
            if (!t || id.kind == "developer") break;
            // A wait can be lengthened for a race too quick, or shortened as far as none at all.
            const double next = std::round(std::max(0.0, wait + band.target - *t) * 100) / 100;
            if (std::abs(next - wait) < 0.005) break;
            wait = next;
        }
    }
    // A tenth over the target, and never inside the band: a race slower than that is not the one
    // nearest the target unless nothing finite is nearer, and then it is raced out (below).
    const double cutoff = std::max(band.high, 1.1 * band.target);
    auto timeAt = [&](int s, std::optional<double> cut = std::nullopt) -> std::optional<double> {
        const auto t = raced(s, 0, 0, cut);
        if (t) times[s] = *t;
        return t;
    };
    if (id.kind == "developer") {
        // The fastest the driver gets (the developer's run is the fastest of its level); the most skill is
        // not always the fastest, as a car too fast for a turn loses time there.
        const std::vector<int> skills{25, 22, 19, 16, 13};
        std::vector<Ask> asks;
        for (int s : skills) asks.push_back({s, 0, 0, std::nullopt});
        const Offer offer(memo, id, asks, true);
        for (int s : skills) timeAt(s);
    } else {
        int lo = kMinSkill, hi = 25;
        bool met = false;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            // The next two steps either way, raced ahead by idle workers.
            std::vector<Ask> asks;
            std::vector<std::pair<int, int>> halves{{lo, mid - 1}, {mid + 1, hi}};
            for (int depth = 0; depth < 2; ++depth) {
                std::vector<std::pair<int, int>> next;
                for (const auto& [a, b] : halves)
                    if (a <= b) {
                        const int m = (a + b) / 2;
                        asks.push_back({m, 0, 0, cutoff});
                        next.push_back({a, m - 1}), next.push_back({m + 1, b});
                    }
                halves = next;
            }
            const Offer offer(memo, id, asks, false);
            const auto t = timeAt(mid, cutoff);
            // A step as near the target as the fine step asks for ends the search there.
            if (t && band.holds(*t) && std::abs(*t - band.target) <= kClose * band.target) {
                met = true;
                break;
            }
            if (!t || *t > band.target)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        // The most skill is not always the quickest (a car too fast for a turn loses time there): near the
        // band's fast end, where the bisection found nothing quick enough, the other high skills are tried.
        if (!met && std::none_of(times.begin(), times.end(),
                                 [&](const auto& st) { return st.second <= band.target; })) {
            std::vector<Ask> asks;
            for (int s : {22, 19, 16})
                if (!times.count(s)) asks.push_back({s, 0, 0, cutoff});
            const Offer offer(memo, id, asks, true);
            for (const Ask& a : asks) timeAt(a.skill, cutoff);
        }
    }
    if (id.kind != "developer") {
        // The stopped races are slower than the cutoff: none is the nearest the target while a finished
        // one lies in the band or no further from the target than the cutoff. Otherwise they are raced out.
        double nearest = kSlower;
        bool inBand = false;
        for (const auto& [s, t] : times)
            if (t != kSlower) nearest = std::min(nearest, std::abs(t - band.target)), inBand |= band.holds(t);
        std::vector<Ask> asks;
        for (const auto& [s, t] : times)
            if (t == kSlower) asks.push_back({s, 0, 0, std::nullopt});
        const Offer offer(memo, id, !inBand && nearest > cutoff - band.target ? asks : std::vector<Ask>{},
                          true);
        if (!inBand && nearest > cutoff - band.target)
            for (auto it = times.begin(); it != times.end();) {
                if (it->second == kSlower) {
                    if (const auto t = raced(it->first, 0)) {
                        it->second = *t;
                    } else {
                        it = times.erase(it);
                        continue;
                    }
                }
                ++it;
            }
    }
    Found best;
    for (const auto& [s, t] : times) {
        if (id.kind == "developer") {
            if (!best.finished || t < best.time) best = {s, t, 0, true, band.holds(t)};
            continue;
        }
        const bool in = band.holds(t);
        const bool better =
            !best.finished || (in && !best.inBand) ||
            (in == best.inBand && std::abs(t - band.target) < std::abs(best.time - band.target));
        if (better) best = {s, t, 0, true, in};
    }
    if (id.kind == "developer" || !best.finished) return best;
    // The fine step: skill levels move a run's time in steps wider than a ladder's 3 %, so a skill still
    // quicker than the target waits for the difference: on the line at GO, or, where that changes the whole
    // race (the level's moving parts and ball pits run on the race clock and are met at another moment),
    // after the last lap's last checkpoint. The time is measured again and the wait corrected; a wait that
    // strands the car is nudged; a correction that comes back to a wait already tried moves on; and the
    // next quicker skills get their turn.
    const auto close = [&](double t) { return std::abs(t - band.target) <= kClose * band.target; };
    const auto done = [&] { return best.inBand && close(best.time); };
    // One series of waits at a skill: each wait follows from the race before it, so the series is the
    // same whoever races it.
    struct Series {
        int waitAt = 0;
        double delay = 0;
        std::vector<double> tried;
        int attempt = 0;
    };
    const auto nextWait = [](Series& se) {
        double wait = std::max(0.0, std::round(se.delay * 100) / 100);
        for (double w : se.tried)
            if (std::abs(w - wait) < 0.05)
                wait = std::max(0.0, std::round((wait + 0.61 * (se.attempt + 1)) * 100) / 100);
        se.tried.push_back(wait);
        return wait;
    };
    const auto afterRace = [&](Series& se, double wait, const std::optional<double>& got) {
        // A wait that strands the car: try beside it.
        se.delay = got ? wait + band.target - *got : wait + (se.attempt % 2 ? -0.37 : 0.29);
        ++se.attempt;
    };
    // After checkpoint 1 last: the drive from there to the line is the least alike from race to race.
    constexpr int kWaitsAt[] = {0, 2, 1};
    // The next race of every series of these skills not yet raced, as far as the memo already tells how
    // each goes on, offered to idle workers: the series of a run then race side by side.
    std::optional<Offer> lookahead;
    const auto offerSeries = [&](const std::vector<int>& skills) {
        std::vector<Ask> asks;
        for (int s : skills)
            for (int waitAt : kWaitsAt) {
                Series se{waitAt, band.target - times[s], {}, 0};
                while (se.attempt < 6) {
                    const double wait = nextWait(se);
                    const Ask a{s, wait, waitAt, std::nullopt};
                    Levers l;
                    const auto known = memo.find(RaceMemo::keyOf(orderOf(id, a, l), l), std::nullopt);
                    if (!known) {
                        asks.push_back(a);
                        break;
                    }
                    afterRace(se, wait, *known);
                }
            }
        lookahead.reset();
        lookahead.emplace(memo, id, asks, false);
    };
    const auto fine = [&](int s, const std::vector<int>& ahead) {
        for (int waitAt : kWaitsAt) {
            Series se{waitAt, band.target - times[s], {}, 0};
            while (se.attempt < 6 && !done()) {
                const double wait = nextWait(se);
                offerSeries(ahead);
                const auto got = raced(s, wait, waitAt);
                afterRace(se, wait, got);
                if (!got) continue;
                const double t = *got;
                const bool in = band.holds(t);
                if ((in && !best.inBand) ||
                    (in == best.inBand && std::abs(t - band.target) < std::abs(best.time - band.target)))
                    best = {s, t, wait, true, in, waitAt};
            }
        }
        lookahead.reset();
    };
    std::vector<int> quicker;
    for (const auto& [s, t] : times)
        if (t <= band.target) quicker.push_back(s);
    std::sort(quicker.begin(), quicker.end(), [&](int a, int b) { return times[a] > times[b]; });
    if (quicker.size() > 3) quicker.resize(3);
    for (std::size_t k = 0; k < quicker.size(); ++k)
        if (!done()) fine(quicker[k], {quicker.begin() + static_cast<std::ptrdiff_t>(k), quicker.end()});
    // Still outside the band: the skills not yet raced, nearest the best one first, each quick enough
    // given its turn, until one lands in the band.
    if (!best.inBand) {
        std::vector<int> rest;
        for (int s = kMinSkill; s <= 25; ++s)
            if (!times.count(s)) rest.push_back(s);
        std::sort(rest.begin(), rest.end(),
                  [&](int a, int b) { return std::abs(a - best.skill) < std::abs(b - best.skill); });
        std::vector<Ask> asks;
        for (int s : rest) asks.push_back({s, 0, 0, cutoff});
        const Offer offer(memo, id, asks, false);
        for (int s : rest) {
            if (best.inBand) break;
            const auto t = timeAt(s, cutoff);
            if (t && band.holds(*t))
                best = {s, *t, 0, true, true, 0};
            else if (t && *t <= band.target)
                fine(s, {s});
        }
    }
    // Still outside: where a wait does not move the time by about the wait (level 6 in rotation, whose runs
    // come home only in windows, and a longer wait can meet a quicker one), a scan of waits at its skill.
    if (!best.inBand) {
        const int s = best.skill;
        // Each wait is a race of its own: the other workers race the scan ahead before their next run, and
        // the first in its order that lands in the band is taken, whichever worker raced it.
        std::vector<Ask> asks;
        for (int waitAt : {1, 2})
            for (int k = 1; k <= 40; ++k) asks.push_back({s, k * 0.5, waitAt, cutoff});
        const Offer offer(memo, id, asks, true);
        for (int waitAt : {1, 2})
            for (int k = 1; k <= 40 && !best.inBand; ++k)
                if (const auto t = raced(s, k * 0.5, waitAt, cutoff); t && band.holds(*t))
                    best = {s, *t, k * 0.5, true, true, waitAt};
    }
    return best;
}

struct Searched {
    bool ok = false;
    std::string why;  // when not ok
    Found found;
    std::vector<Known> asked;
};

// The ladder runs (of the ones searched) not faster than the run before them: of each such pair the one
// further from its step, its band narrowed to lie strictly between its neighbours' times.
std::vector<std::size_t> outOfOrder(const std::vector<RunId>& runs, const std::vector<Searched>& found,
                                    std::vector<std::optional<Band>>& bands) {
    std::map<std::pair<int, std::string>, std::map<int, std::size_t>>
        ladders;  // (level, kind) -> run -> index
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (isLadderKind(runs[i].kind) && found[i].ok && bands[i])
            ladders[{runs[i].level, runs[i].kind}][runs[i].run] = i;
    const auto timeOf = [&](std::size_t i) { return found[i].found.time; };
    const auto offStep = [&](std::size_t i) {
        return std::abs(timeOf(i) - bands[i]->target) / bands[i]->target;
    };
    std::set<std::size_t> again;
    for (const auto& [key, ladder] : ladders)
        for (auto it = std::next(ladder.begin(), ladder.empty() ? 0 : 1); it != ladder.end(); ++it) {
            const auto prev = std::prev(it);
            if (prev->first != it->first - 1 || timeOf(it->second) < timeOf(prev->second)) continue;
            again.insert(offStep(it->second) >= offStep(prev->second) ? it->second : prev->second);
        }
    constexpr double kApart = 0.01;  // the clock's hundredths
    for (std::size_t i : again) {
        const auto& ladder = ladders[{runs[i].level, runs[i].kind}];
        Band& b = *bands[i];
        if (auto slower = ladder.find(runs[i].run - 1);
            slower != ladder.end() && !again.count(slower->second))
            b.high = std::min(b.high, timeOf(slower->second) - kApart);
        if (auto quicker = ladder.find(runs[i].run + 1);
            quicker != ladder.end() && !again.count(quicker->second))
            b.low = std::max(b.low, timeOf(quicker->second) + kApart);
        if (b.target > b.high || b.target < b.low) b.target = (b.low + b.high) / 2;
    }
    return {again.begin(), again.end()};
}

}  // namespace

int runSearchCommand(const std::vector<std::string>& args) {
    const std::filesystem::path root = rootOption(args);
    const int jobs = jobsOption(args);
    const std::set<int> levels = levelsOption(args);
    std::set<std::string> kinds;
    int maxRun = 0;
    if (auto k = optionValue(args, "--kinds")) {
        std::stringstream in(*k);
        for (std::string part; std::getline(in, part, ',');) kinds.insert(part);
    }
    if (auto r = optionValue(args, "--runs")) maxRun = std::atoi(r->c_str());
    std::vector<RunId> runs;
    for (const RunId& id : allRuns())
        if ((levels.empty() || levels.count(id.level)) && (kinds.empty() || kinds.count(id.kind)) &&
            (maxRun <= 0 || id.run <= maxRun))
            runs.push_back(id);
    std::filesystem::path file;
    auto levers = leversOption(args, "--levers", file);
    if (!levers) return 1;
    std::map<std::string, Levers> table = std::move(*levers);
    const auto stars = qv::defaultRecordStarTable();
    std::vector<std::optional<Band>> bands;
    for (const RunId& id : runs) bands.push_back(bandFor(id, stars[static_cast<std::size_t>(id.level - 1)]));
    std::vector<Searched> found(runs.size());
    RaceMemo memo;
    memo.dir = std::filesystem::temp_directory_path() / ("quorvex_rivals_races." + std::to_string(getpid()));
    std::error_code memoError;
    // --memo DIR keeps the races in DIR after the search and takes those already there, so a search
    // stopped part way goes on where it was. Only for one build: a race is keyed by its levers, not by the
    // code that raced it.
    const auto kept = optionValue(args, "--memo");
    if (kept)
        memo.dir = *kept;
    else
        std::filesystem::remove_all(memo.dir, memoError);
    // --no-memo races every race itself (the memo's test compares the two tables).
    if (std::find(args.begin(), args.end(), "--no-memo") != args.end() ||
        (!std::filesystem::create_directories(memo.dir, memoError) &&
         !std::filesystem::is_directory(memo.dir)))
        memo.dir.clear();
    memo.clearClaims();  // a kept folder's claims are of workers gone
    // --full-races races every race to its end (the memo's test holds the tables equal).
    const bool fullRaces = std::find(args.begin(), args.end(), "--full-races") != args.end();
    // --cold searches every run from scratch, whatever levers the table holds for it.
    const bool cold = std::find(args.begin(), args.end(), "--cold") != args.end();
    // Where each run's search begins: the table's levers, then what the search found for it.
    std::vector<std::optional<Ask>> held(runs.size());
    if (!cold)
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (auto row = table.find(memberName(runs[i])); row != table.end()) held[i] = askOf(row->second);
    // The races each ladder's searches asked for and saw finish, all of its runs together.
    std::map<std::pair<int, std::string>, std::vector<Known>> pool;
    // Searches the runs named by `which` against `bands`, into `found`.
    auto searchAll = [&](std::vector<std::size_t> which) {
        // Every run 1 first, then every run 2, and so on: a ladder's next run then mostly starts once the one
        // before it has run the races they share, rather than beside it. Within each, the longest races
        // first (the band's target is about a race's length), so the last runs taken are short ones and
        // no worker is left racing a long ladder alone while the others sit idle.
        const auto length = [&](std::size_t i) { return bands[i] ? bands[i]->target : 0.0; };
        std::stable_sort(which.begin(), which.end(), [&](std::size_t a, std::size_t b) {
            if (runs[a].run != runs[b].run) return runs[a].run < runs[b].run;
            return length(a) > length(b);
        });
        const auto results = inWorkers(
            which.size(), jobs,
            [&](std::size_t k) {
                const std::size_t i = which[k];
                if (!bands[i]) return WorkResult{true, false, "no star times for its level"};
                std::vector<Known> asked;
                const Found f = search(runs[i], *bands[i], root, memo, fullRaces, held[i], asked);
                char line[128];
                std::snprintf(line, sizeof line, "%d %d %.2f %.2f %d %d\n", f.skill, f.inBand ? 1 : 0, f.time,
                              f.delay, f.waitAt, f.kept ? 1 : 0);
                std::string text = line;
                for (const Known& k : asked) {
                    std::snprintf(line, sizeof line, "%d %.17g %d %.17g\n", k.ask.skill, k.ask.delay,
                                  k.ask.waitAt, k.time);
                    text += line;
                }
                return WorkResult{true, f.finished, f.finished ? text : "no skill level finishes the race"};
            },
            memo.dir.empty() ? std::function<bool(bool)>{}
                             : [&](bool itemsLeft) { return raceAhead(root, memo, fullRaces, itemsLeft); });
        memo.clearClaims();
        for (std::size_t k = 0; k < which.size(); ++k) {
            Searched& s = found[which[k]];
            const WorkResult& w = results[k];
            s = Searched{};
            s.ok = w.ok;
            if (!w.ok) {
                s.why = w.done ? w.text : "its worker stopped";
                continue;
            }
            int in = 0, kept = 0;
            std::sscanf(w.text.c_str(), "%d %d %lf %lf %d %d", &s.found.skill, &in, &s.found.time,
                        &s.found.delay, &s.found.waitAt, &kept);
            s.found.finished = true, s.found.inBand = in != 0, s.found.kept = kept != 0;
            if (!cold) held[which[k]] = Ask{s.found.skill, s.found.delay, s.found.waitAt, {}};
            std::istringstream rest(w.text.substr(std::min(w.text.size(), w.text.find('\n') + 1)));
            for (Known r; rest >> r.ask.skill >> r.ask.delay >> r.ask.waitAt >> r.time;) s.asked.push_back(r);
            if (isLadderKind(runs[which[k]].kind)) {
                auto& p = pool[{runs[which[k]].level, runs[which[k]].kind}];
                p.insert(p.end(), s.asked.begin(), s.asked.end());
            }
        }
    };
    std::vector<std::size_t> all(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) all[i] = i;
    searchAll(all);
    // A ladder runs faster with the run number, but each run is searched on its own, and two neighbours can
    // land on the same time (the same quickest skill) or the wrong way round inside their overlapping 3 %.
    // The run of such a pair further from its step is searched again, its band narrowed to lie strictly
    // between its neighbours' times.
    for (int pass = 0; pass < 3; ++pass) {
        const auto again = outOfOrder(runs, found, bands);
        if (again.empty()) break;
        // A race the ladder's searches already saw finish inside the narrowed band, nearest its target,
        // serves: on a course whose times come in windows (level 15 in rotation) the runs of a ladder
        // share one window, and a run aiming at its own target between windows would find none.
        std::vector<std::size_t> rest;
        int taken = 0;
        for (std::size_t i : again) {
            const Band& b = *bands[i];
            const Known* pick = nullptr;
            for (const Known& k : pool[{runs[i].level, runs[i].kind}])
                if (b.holds(k.time) &&
                    (!pick || std::abs(k.time - b.target) < std::abs(pick->time - b.target)))
                    pick = &k;
            if (!pick) {
                rest.push_back(i);
                continue;
            }
            ++taken;
            found[i].found = {pick->ask.skill, pick->time, pick->ask.delay, true, true, pick->ask.waitAt};
            if (!cold) held[i] = pick->ask;
        }
        std::printf(
            "quorvex_rivals: %zu runs out of their ladder's order, %d of them given a race their "
            "ladder ran, the rest searched again\n",
            again.size(), taken);
        std::fflush(stdout);
        if (!rest.empty()) searchAll(rest);
    }
    if (!memo.dir.empty() && !kept) std::filesystem::remove_all(memo.dir, memoError);
    int failures = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::string label = "level " + std::to_string(runs[i].level) + ", kind " + runs[i].kind +
                                  ", run " + std::to_string(runs[i].run);
        if (!found[i].ok) {
            ++failures;
            std::cerr << "quorvex_rivals: " << label << ": " << found[i].why << "\n";
            continue;
        }
        const Found& f = found[i].found;
        const Band& band = *bands[i];
        table[memberName(runs[i])] = withDelay(leversForSkill(f.skill), f.delay, f.waitAt);
        std::printf("%s: skill %d, wait %.2f s%s, %.2f s (band %.2f-%.2f s, target %.2f s)%s%s\n",
                    label.c_str(), f.skill, f.delay, waitLabel(f.waitAt), f.time, band.low, band.high,
                    band.target, f.kept ? ", the table's levers" : "", f.inBand ? "" : "  OUT OF BAND");
        if (!f.inBand) {
            ++failures;
            std::cerr << "quorvex_rivals: " << label << ": cannot reach its band: best " << f.time
                      << " s at skill " << f.skill << "\n";
        }
    }
    std::ofstream(file, std::ios::binary) << leversTableText(table);
    std::printf("quorvex_rivals: levers of %zu runs written to %s; %d cannot reach their band\n", runs.size(),
                file.c_str(), failures);
    return failures ? 1 : 0;
}

}  // namespace rivals
