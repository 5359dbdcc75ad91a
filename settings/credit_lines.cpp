// What the credits say. The names credit what made the game: its engine, its tools, its tests and the
// libraries it stands on.
#include "settings/end_credits.hpp"

namespace qv::settings {

namespace {

// Builds the credits as a flat list of text lines, where an empty string is a blank line.
// creditsKind reads from the globals why the credits are being shown and yields a number from 1 to
// 5; creditLines takes that number, but only its last line depends on it, through closingText.
// Section titles pass through heading, which adds 12 characters on each side.
std::string heading(const std::string& words) {
    return "**********  " + words + "  **********";
}

}  // namespace

// The first match wins, so opening the credits from the settings gives 1 even if a
// finished-circuit flag is still set. Finishing White gives 5 instead of 4 once `extremeLevel` is
// above 0, and an unset level counts as 0. With no flag set the result is 1 again.
int creditsKind(const Globals& g) {
    if (g.cameFromSettings) return 1;
    if (g.justFinishedRed) return 2;
    if (g.justFinishedBlue) return 3;
    if (g.justFinishedWhite) return g.collectTable.extremeLevel.value_or(0) > 0 ? 5 : 4;
    if (g.justFinishedDeveloper) return 5;
    return 1;
}

// Kinds 2 to 5 share one text, and so does any number other than 1.
std::string closingText(int kind) {
    return kind == 1 ? "Thanks for playing" : "A NEW CHALLENGE AWAITS";
}

std::vector<std::string> creditLines(int kind) {
    std::vector<std::string> l;
    // Each literal is copied into a string of its own, and "" becomes a blank line.
    auto add = [&](std::initializer_list<const char*> lines) {
        for (const char* s : lines) l.emplace_back(s);
    };
    auto blanks = [&](int n) { l.insert(l.end(), n, std::string()); };

    add({"This game is dedicated", "to everyone who ever raced a friend", "just one more time"});
    // Three opening lines and nine blanks put the first heading at index 12.
    blanks(9);
    l.push_back(heading("Original Game Design by"));
    // The closing "" sets the section apart from the next heading; a new section needs one too.
    add({"The Quorvex Racing design notes", ""});
    l.push_back(heading("Directed by"));
    add({"The scene manager", "The event loop", "A virtual clock of 60 frames a second", ""});
    l.push_back(heading("Produced by"));
    add({"CMake", "ccache", "The continuous build with its sanitizers", ""});
    l.push_back(heading("Programmed by"));
    add({"C++20", ""});
    l.push_back(heading("Database Management by"));
    add({"SQLite through SQLiteCpp", "nlohmann-json", ""});
    l.push_back(heading("Music by"));
    add({"The seeded track arranger", "Its oscillators and envelopes", "Its noise and one-pole filters",
         "libvorbisenc", "libvorbisfile", "OpenAL Soft", "The thirty loops of the music table", ""});
    l.push_back(heading("Graphics by"));
    add({"cairo", "SDL2", "SDL2_image", "SDL2_ttf", "The DejaVu fonts", "The car recipes",
         "The wheel, decal and rank recipes", "The button and panel recipes", "The background recipes",
         "The race item and HUD recipes", "The effect sheet recipes", "The creature recipes",
         "The level tool's terrain", "The particle-file writer", "pugixml", "Box2D's debug outlines", ""});
    l.push_back(heading("Game Testers"));
    add({"GoogleTest (who still says the last lap was too easy)",
         "GoogleMock",
         "The headless harness",
         "Its touch and key drivers",
         "Its alert and text-field drivers",
         "The loopback backend",
         "The shell fixture",
         "Real save files in temporary folders",
         "AddressSanitizer",
         "UndefinedBehaviorSanitizer",
         "Google Benchmark",
         "The screenshot script",
         "The level tool's autopilot",
         "The asset manifest",
         "The missing-image placeholder",
         "OpenAL's loopback device",
         "The dummy video driver",
         "The closed-port check",
         "The real-time drain",
         "The recorded rival runs",
         "The ghost recorder",
         "The physics step",
         "The race clock",
         "Every engineer's worktree",
         ""});
    l.push_back(heading("Quorvex Racing was created with"));
    add({"", "Game engine: our own, on SDL2 and Box2D 2.4", "Image editor: cairo, by recipe",
         "Image compressor: libpng", "Physics-shape editor: the level tool",
         "Audio editor: the asset synthesiser", "Backend service: quorvex-backend with OpenSSL and libcurl",
         "Cloud host: a loopback port on your own machine", ""});
    l.push_back(heading("Special Thanks to"));
    add({"", "Our families, for every late night", "", "Our friends, for every rematch", "",
         "The Box2D and SDL forums", "", "The makers of the DejaVu fonts", "",
         "The local game developers' meet-up", "", "Every library named above", "", "You, the player", "",
         "Everyone this game is dedicated to"});
    // The thanks end without a blank of their own, so the gap before the closing text is exactly
    // these nine lines.
    blanks(9);
    // This must stay last, as it is the text the credits end on.
    l.push_back(" " + closingText(kind) + " ");
    return l;
}

}  // namespace qv::settings
