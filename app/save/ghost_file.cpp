// Run files and ghost lists: read with a size limit, decoded twice, every row checked.
#include "app/save/ghost_file.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/paths.hpp"
#include "engine/store/json_text.hpp"

namespace qv {

namespace {

// Loads recorded runs from disk and checks them before they are used. A level, a kind and a run
// number give a relative path; the file there is read within a size limit and parsed, and its two
// lists, themselves JSON text, are parsed again and checked row by row. The lists are parallel:
// row i of one belongs to row i of the other. A failure at any step returns a result with only an
// error text, so a run is handed out whole or not at all. This table is the one list of valid
// kinds, which the path and count functions rely on.
const char* const kKinds[] = {"normalRed", "normalBlue", "normalWhite", "mirror",    "invert",
                              "rotation",  "bossRed",    "bossBlue",    "bossWhite", "developer"};

GhostResult fail(std::string why) {
    GhostResult r;
    r.error = std::move(why);
    return r;
}

// A list given as itself or as its JSON text.
std::optional<Json> asList(const Json& v, std::string& why, const char* name) {
    // Works on a copy, which lets checkGhostLists move the finished list into the run.
    Json list = v;
    if (v.is_string()) {
        list = engine::store::parseJsonText(v.get_ref<const std::string&>(), "a ghost list");
        if (list.is_discarded()) {
            why = std::string(name) + " is not JSON text";
            return std::nullopt;
        }
    }
    if (!list.is_array()) {
        why = std::string(name) + " is not a list";
        return std::nullopt;
    }
    return list;
}

bool number(const Json& row, const char* key, double& out) {
    auto it = row.find(key);
    if (it == row.end() || !it->is_number()) return false;
    out = it->get<double>();
    return std::isfinite(out);
}

// A car field: absent, or a whole number small enough to be an index (anything else refuses the file, as
// turning 1e300 into an int is no number at all).
bool optionalInt(const Json& doc, const char* key, std::optional<int>& out) {
    auto it = doc.find(key);
    if (it == doc.end()) return true;
    if (!it->is_number()) return false;
    const double v = it->get<double>();
    // Accepts 3 and 3.0 but refuses 2.5. The bound of one million keeps the cast below within the
    // range of int.
    if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 1e6) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

bool isRunKind(const std::string& kind) {
    return runCount(kind) > 0;
}

// Colours are tried in the order red, blue, white, and each heeds only its own modifier: red with
// mirror gives "mirror", blue with mirror still gives "normalBlue". With no colour the result is
// empty, for which runCount is 0.
std::string holoRunKind(bool red, bool blue, bool white, bool mirror, bool invert, bool rotation) {
    if (red) return mirror ? "mirror" : "normalRed";
    if (blue) return invert ? "invert" : "normalBlue";
    if (white) return rotation ? "rotation" : "normalWhite";
    return {};
}

// The count is also the highest run number aiGhostPath accepts; 0 means the kind is unknown.
int runCount(const std::string& kind) {
    for (const char* k : kKinds)
        if (kind == k) {
            if (kind == "developer") return 1;
            if (kind.rfind("boss", 0) == 0) return 4;
            return 6;
        }
    return 0;
}

// Level 3, "bossRed", run 4 gives "ais/3/bossRed/4.txt", while run 5 gives an empty path. An
// unknown kind has no runs and is refused too, so only names from the table become part of a path.
std::string aiGhostPath(int level, const std::string& kind, int run) {
    if (level < 1 || level > 18 || run < 1 || run > runCount(kind)) return {};
    return "ais/" + std::to_string(level) + "/" + kind + "/" + std::to_string(run) + ".txt";
}

GhostResult checkGhostLists(const Json& list1, const Json& list2) {
    std::string why;
    auto a = asList(list1, why, "ghostTable");
    if (!a) return fail(why);
    auto b = asList(list2, why, "ghostTable2");
    if (!b) return fail(why);
    // Testing the first list is enough, since the sizes must agree below.
    if (a->empty()) return fail("ghostTable has no rows");
    if (a->size() > kMaxGhostRows || b->size() > kMaxGhostRows)
        return fail("more than " + std::to_string(kMaxGhostRows) + " rows");
    if (a->size() != b->size())
        return fail("ghostTable has " + std::to_string(a->size()) + " rows, ghostTable2 " +
                    std::to_string(b->size()));
    GhostRun run;
    // Starting at minus infinity lets the first row have any finite time. Equal times pass: 0,
    // 0.5, 0.5 is accepted, 0.5 followed by 0.4 is not.
    double lastT = -INFINITY;
    for (std::size_t i = 0; i < a->size(); ++i) {
        const Json& r1 = (*a)[i];
        const Json& r2 = (*b)[i];
        // Rows are counted from 1 in messages.
        const std::string at = " in row " + std::to_string(i + 1);
        if (!r1.is_object()) return fail("ghostTable" + at + " is not a record");
        if (!r2.is_object()) return fail("ghostTable2" + at + " is not a record");
        GhostSample s;
        GhostSample2 s2;
        if (!number(r1, "t", s.t) || !number(r1, "x", s.x) || !number(r1, "y", s.y) ||
            !number(r1, "j", s.j) || !number(r1, "g", s.g))
            return fail("ghostTable" + at + ": t, x, y, j and g must be finite numbers");
        if (!number(r2, "r", s2.r) || !number(r2, "b", s2.b) || !number(r2, "f", s2.f) ||
            !number(r2, "a", s2.a) || !number(r2, "m", s2.m))
            return fail("ghostTable2" + at + ": r, b, f, a and m must be finite numbers");
        if (s.t < lastT) return fail("ghostTable" + at + ": t falls");
        lastT = s.t;
        run.samples.push_back(s);
        run.samples2.push_back(s2);
    }
    // The lists are moved only after the loop, because r1 and r2 refer into them. The completion
    // time is not part of the lists; readAiGhostFile fills it in.
    run.ghostTable = std::move(*a);
    run.ghostTable2 = std::move(*b);
    GhostResult r;
    r.run = std::move(run);
    return r;
}

GhostResult readAiGhostFile(int level, const std::string& kind, int runNo, const std::string& documents) {
    const std::string rel = aiGhostPath(level, kind, runNo);
    if (rel.empty())
        return fail("no run file for level " + std::to_string(level) + ", kind \"" + kind + "\", run " +
                    std::to_string(runNo));
    const std::filesystem::path file =
        std::filesystem::path(documents.empty() ? engine::Paths::current().documents : documents) / rel;
    const std::string name = rel;
    // The error_code overloads report a file system failure through ec instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return fail(name + ": missing");
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return fail(name + ": cannot be read");
    if (size > kMaxRunFileBytes) return fail(name + ": larger than 4 MiB");
    // The limit holds for what is read, too: the file may have grown since it was measured.
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(name + ": cannot be read");
    // One byte more than the measured size is requested, so growth shows: for a file measured at
    // 100 bytes, reading 101 means it changed.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A normal read falls short of the request and sets eofbit and failbit, so only badbit counts
    // as an error here.
    if (in.bad()) return fail(name + ": cannot be read");
    if (static_cast<std::uintmax_t>(in.gcount()) > size) return fail(name + ": changed while it was read");
    // Cuts off the unused bytes, which would otherwise follow the JSON as NULs.
    text.resize(static_cast<std::size_t>(in.gcount()));
    const Json doc = engine::store::parseJsonText(text, "run file");
    if (doc.is_discarded() || !doc.is_object()) return fail(name + ": not a JSON record");
    auto t1 = doc.find("ghostTable"), t2 = doc.find("ghostTable2");
    if (t1 == doc.end() || t2 == doc.end()) return fail(name + ": ghostTable or ghostTable2 missing");
    // checkGhostLists would also take real arrays; a run file must hold both lists as JSON text.
    if (!t1->is_string() || !t2->is_string())
        return fail(name + ": ghostTable and ghostTable2 must be JSON text");
    GhostResult r = checkGhostLists(*t1, *t2);
    if (!r) return fail(name + ": " + r.error);
    double time = 0;
    if (!number(doc, "TimeComplete", time) || time <= 0)
        return fail(name + ": TimeComplete must be a finite number above 0");
    r.run->timeComplete = time;
    GhostRun& run = *r.run;
    // Each key is paired with the address of its field in the run, so one loop fills all four. An
    // absent key leaves its field empty and is no error.
    const std::pair<const char*, std::optional<int>*> cars[] = {{"carSelection", &run.carSelection},
                                                                {"carColor", &run.carColor},
                                                                {"carWheel", &run.carWheel},
                                                                {"carDecal", &run.carDecal}};
    for (const auto& [key, slot] : cars)
        if (!optionalInt(doc, key, *slot)) return fail(name + ": " + key + " must be a whole number");
    return r;
}

}  // namespace qv
