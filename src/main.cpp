// The quorvex executable: reads the command line, starts the engine and runs the demo (the game comes later).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "src/demo/demo.hpp"

namespace {
void usage() {
    std::fprintf(stderr,
                 "usage: quorvex [--demo] [--headless] [--frames N] [--screenshot PATH] [--data-dir DIR]\n"
                 "               [--backend URL] [--size WIDTHxHEIGHT]\n");
}

bool parseSize(const std::string& s, int& w, int& h) {
    return std::sscanf(s.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}
}  // namespace

int main(int argc, char** argv) {
    engine::EngineConfig config;
    config.headless = false;
    bool demo = false;
    long frames = -1;
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--demo")
            demo = true;
        else if (a == "--headless")
            config.headless = true;
        else if (a == "--frames" && value(v))
            frames = std::strtol(v.c_str(), nullptr, 10);
        else if (a == "--screenshot" && value(v))
            screenshot = v;
        else if (a == "--data-dir" && value(v))
            config.dataDir = v;
        else if (a == "--backend" && value(v))
            config.backendUrl = v;
        else if (a == "--size" && value(v) && parseSize(v, config.pixelWidth, config.pixelHeight))
            continue;
        else {
            usage();
            return 2;
        }
    }
    if (config.headless && frames < 0) frames = 60;  // headless always ends

    engine::Engine eng(config);
    if (!demo) engine::log::info("the game is not part of this build yet; showing the engine demo");
    demo::start();
    int code = eng.run(frames);
    if (!screenshot.empty() && !eng.screenshot(screenshot)) code = 1;
    return code;
}
