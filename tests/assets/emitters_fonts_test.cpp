// Particle files parse and name a texture that exists; the fonts open and draw.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "tests/assets/manifest.hpp"

namespace fs = std::filesystem;

// Opens each shipped particle file and font with a library that can read it, pugixml for the
// emitters and SDL_ttf for the fonts. The manifest supplies the list through entriesOfKind and
// find, and resourceDir turns a listed relative path into one on disk. An ASSERT ends the test
// where a later step would need the missing value, while an EXPECT lets the loop go on to the next
// file.
TEST(AssetEmitters, EveryEmitterParsesAndItsTextureIsAListedPicture) {
    const auto emitters = assets_test::entriesOfKind("emitter");
    ASSERT_FALSE(emitters.empty());
    for (const auto& e : emitters) {
        const std::string path = e["path"];
        pugi::xml_document doc;
        pugi::xml_parse_result parsed = doc.load_file((assets_test::resourceDir() / path).c_str());
        ASSERT_TRUE(parsed) << path << ": " << parsed.description();
        pugi::xml_node root = doc.child("particleEmitterConfig");
        ASSERT_TRUE(root) << path;
        std::string texture = root.child("texture").attribute("name").as_string();
        ASSERT_FALSE(texture.empty()) << path;
        // The texture is named relative to the particle file's own folder.
        std::string resolved = (fs::path(path).parent_path() / texture).lexically_normal().string();
        // find compares paths as plain text, so the joined path has to be normalised first:
        // "emitters/../images/x.png" would match no entry where "images/x.png" does.
        const nlohmann::json* tex = assets_test::find(resolved);
        ASSERT_TRUE(tex) << path << " names " << resolved;
        EXPECT_EQ((*tex)["kind"], "image") << resolved;
        EXPECT_GT(root.child("maxParticles").attribute("value").as_int(), 0) << path;
        EXPECT_GT(root.child("particleLifeSpan").attribute("value").as_double(), 0) << path;
    }
}

TEST(AssetEmitters, TheFlameFinishesAndGhostEmittersAreThere) {
    for (const char* p : {"Fire1.pex", "Fire2.pex", "Fire3.pex", "emitters/fire1.pex", "emitters/fire2.pex",
                          "emitters/fire3.pex", "emitters/jellyfish.pex", "emitters/jellyfish2.pex"}) {
        const nlohmann::json* e = assets_test::find(p);
        ASSERT_TRUE(e) << p;
        EXPECT_EQ((*e)["kind"], "emitter") << p;
    }
}

TEST(AssetFonts, EveryFontOpensAndDrawsText) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    const auto fonts = assets_test::entriesOfKind("font");
    // The lower bound also keeps the loop below from passing with nothing to open.
    ASSERT_GE(fonts.size(), 2u);
    for (const auto& e : fonts) {
        TTF_Font* font =
            TTF_OpenFont((assets_test::resourceDir() / e["path"].get<std::string>()).c_str(), 18);
        ASSERT_TRUE(font) << e["path"] << ": " << TTF_GetError();
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, "Quorvex Racing \u2713", SDL_Color{255, 255, 255, 255});
        // The null test comes first, so a failed render is reported instead of its width being
        // read; SDL_FreeSurface accepts null as well.
        EXPECT_TRUE(s && s->w > 0) << e["path"];
        SDL_FreeSurface(s);
        // A font has to be closed while SDL_ttf is still running, so this stays inside the loop,
        // ahead of TTF_Quit.
        TTF_CloseFont(font);
        EXPECT_TRUE(fs::is_regular_file(assets_test::resourceDir() / e.value("licence", ""))) << e["path"];
    }
    TTF_Quit();
}
