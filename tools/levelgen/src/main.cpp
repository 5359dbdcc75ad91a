// The level tool: builds every level's shape and layout data and its terrain pictures from the track
// sources under levels/src, draws an overview of each level and checks the result.
//
//   quorvex_levelgen [--root DIR] [--level N] [--check]
//
// Without --check it writes levels/data/, the pictures under levels/levelN/ and levels/overview/; with
// --check it writes nothing and fails when the committed data is stale or breaks a rule.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "checks.hpp"
#include "generate.hpp"
#include "pictures.hpp"
#include "stars.hpp"
#include "track.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Shapes: one body per line, so that a change shows as a change of the bodies it touches.
std::string shapeText(const json& shape) {
    std::string out = "{\"bodies\": [\n";
    const auto& bodies = shape["bodies"];
    for (std::size_t i = 0; i < bodies.size(); ++i)
        out += bodies[i].dump() + (i + 1 < bodies.size() ? ",\n" : "\n");
    return out + "]}\n";
}

std::string layoutText(const json& layout) {
    return layout.dump(1) + "\n";
}

void writeText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

}  // namespace

int main(int argc, char** argv) {
    fs::path root = QUORVEX_RESOURCE_DIR;
    bool check = false;
    int only = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--root" && i + 1 < argc)
            root = argv[++i];
        else if (a == "--level" && i + 1 < argc)
            only = std::stoi(argv[++i]);
        else if (a == "--check")
            check = true;
        else if (a == "--drive") {
            // The drive check races the real game: its contact rules, surface grip and level objects.
            std::cerr << "quorvex_levelgen: the drive check is quorvex_rivals --drive [--level N]\n";
            return 2;
        } else {
            std::cerr << "usage: quorvex_levelgen [--root DIR] [--level N] [--check]\n";
            return 2;
        }
    }
    int failures = 0, notes = 0;
    for (int n = 1; n <= 18; ++n) {
        if (only && n != only) continue;
        const fs::path src = root / "levels" / "src" / ("level" + std::to_string(n) + ".jsonc");
        try {
            json source = json::parse(readText(src), nullptr, true, true);
            levelgen::Track track = levelgen::buildTrack(source);
            json layout = levelgen::layoutJson(track);
            const std::string shape = shapeText(levelgen::shapeJson(track));
            const std::string lay = layoutText(layout);
            const fs::path data = root / "levels" / "data";
            const fs::path shapeFile = data / ("level" + std::to_string(n) + ".json");
            const fs::path layoutFile = data / ("levelLoad" + std::to_string(n) + ".json");
            if (check) {
                if (!fs::exists(shapeFile) || readText(shapeFile) != shape || !fs::exists(layoutFile) ||
                    readText(layoutFile) != lay) {
                    std::cout << "level " << n << ": data is stale; run quorvex_levelgen\n";
                    ++failures;
                }
            } else {
                writeText(shapeFile, shape);
                writeText(layoutFile, lay);
                for (const auto& job : levelgen::pictureJobs(track, layout))
                    levelgen::drawPicture(track, layout, job, root);
                levelgen::drawOverview(track, layout,
                                       root / "levels" / "overview" / ("level" + std::to_string(n) + ".png"));
            }
            levelgen::CheckReport rep = levelgen::checkLevel(n, root, &track);
            std::size_t pieces = 0;
            for (const auto& [name, body] : track.bodies) pieces += body.polys.size();
            std::cout << "level " << n << ": " << pieces << " pieces, "
                      << (rep.errors.empty() ? "checks pass" : "CHECKS FAIL") << "\n";
            for (const auto& e : rep.errors) std::cout << "  " << e << "\n";
            failures += static_cast<int>(rep.errors.size());
            notes += static_cast<int>(rep.notes.size());
        } catch (const std::exception& e) {
            std::cout << "level " << n << ": " << src.string() << ": " << e.what() << "\n";
            ++failures;
        }
    }
    if (notes) std::cout << notes << " pictures named by the layouts are owed by the asset tool\n";
    return failures ? 1 : 0;
}
