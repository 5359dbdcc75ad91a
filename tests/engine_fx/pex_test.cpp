// Reading .pex files: every setting, embedded textures, the game's own emitter files and broken files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

#include "engine/display/display.hpp"
#include "engine/fx/emitter.hpp"
#include "engine/fx/emitter_def.hpp"
#include "engine/fx/texture_data.hpp"
#include "engine/testing/harness.hpp"
#include "tests/engine_fx/fx_test_util.hpp"

using namespace engine;
using fxtest::fixture;

namespace {

// Checks the path from a .pex file to an emitter definition: reading the XML, finding or decoding
// the texture, and clamping values. loadPex returns the same definition for a repeated file and
// texture and warns once per bad file, so the fixture calls forgetPexFiles around each test to
// keep one test's loads from deciding another's results. parsePex takes the text directly and
// reports its reason through a string. The last tests call the Base64, inflate and image steps on
// their own, without the fixture.
class FxPex : public ::testing::Test {
  protected:
    void SetUp() override { fx::forgetPexFiles(); }
    void TearDown() override { fx::forgetPexFiles(); }
};

// The channels are floats, so the comparison allows a few units in the last place; 0.1 or 0.2 has
// no exact binary form.
void expectColor(Color c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

}  // namespace

TEST_F(FxPex, EverySettingOfAGravityEmitterIsRead) {
    auto d = fx::loadPex(fixture("spark.pex"));
    // ASSERT rather than EXPECT: a null definition would crash the checks below, so the test has
    // to stop here.
    ASSERT_TRUE(d);
    EXPECT_EQ(d->type, fx::EmitterDef::Type::Gravity);
    EXPECT_EQ(d->textureName, "dot.png");
    EXPECT_EQ(d->texturePath, fixture("dot.png"));  // next to the file
    EXPECT_FALSE(d->embedded);
    EXPECT_DOUBLE_EQ(d->sourcePosition.x, 160);
    EXPECT_DOUBLE_EQ(d->sourcePositionVariance.x, 3);
    EXPECT_DOUBLE_EQ(d->sourcePositionVariance.y, 4);
    EXPECT_DOUBLE_EQ(d->speed, 50);
    EXPECT_DOUBLE_EQ(d->speedVariance, 5);
    EXPECT_DOUBLE_EQ(d->lifespan, 0.5);
    EXPECT_DOUBLE_EQ(d->lifespanVariance, 0.1);
    EXPECT_DOUBLE_EQ(d->angle, 90);
    EXPECT_DOUBLE_EQ(d->angleVariance, 10);
    EXPECT_DOUBLE_EQ(d->gravity.x, 1.5);
    EXPECT_DOUBLE_EQ(d->gravity.y, -20);
    EXPECT_DOUBLE_EQ(d->radialAcceleration, 2);
    EXPECT_DOUBLE_EQ(d->radialAccelVariance, 0.5);
    EXPECT_DOUBLE_EQ(d->tangentialAcceleration, -3);
    EXPECT_DOUBLE_EQ(d->tangentialAccelVariance, 0.25);
    expectColor(d->startColor, 1, 0.5, 0.25, 0.75);
    expectColor(d->startColorVariance, 0.1, 0.2, 0.3, 0.05);
    expectColor(d->finishColor, 0.2, 0.1, 0, 0);
    expectColor(d->finishColorVariance, 0.01, 0.02, 0.03, 0);
    EXPECT_EQ(d->maxParticles, 60);
    EXPECT_DOUBLE_EQ(d->startSize, 12);
    EXPECT_DOUBLE_EQ(d->startSizeVariance, 2);
    EXPECT_DOUBLE_EQ(d->finishSize, 4);
    EXPECT_DOUBLE_EQ(d->finishSizeVariance, 1);  // written "FinishParticleSizeVariance"
    EXPECT_DOUBLE_EQ(d->duration, -1);
    EXPECT_DOUBLE_EQ(d->rotationStart, 15);
    EXPECT_DOUBLE_EQ(d->rotationStartVariance, 5);
    EXPECT_DOUBLE_EQ(d->rotationEnd, 45);
    EXPECT_DOUBLE_EQ(d->rotationEndVariance, 6);
    EXPECT_EQ(d->blendFuncSource, 770);
    EXPECT_EQ(d->blendFuncDestination, 1);
    EXPECT_EQ(d->blendMode(), BlendMode::Add);
    // 60 particles over a life of 0.5 s give 120 a second. The lifespan variance of 0.1 plays no
    // part in the rate.
    EXPECT_DOUBLE_EQ(d->rate(), 120);  // maxParticles / lifespan
}

TEST_F(FxPex, ARadialEmitterWithItsTextureInTheFile) {
    auto d = fx::loadPex(fixture("orbit.pex"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->type, fx::EmitterDef::Type::Radial);
    ASSERT_TRUE(d->embedded);
    EXPECT_EQ(d->embedded->width, 8);
    EXPECT_EQ(d->embedded->height, 8);
    // Byte 3 is the alpha of the top-left pixel, which shows that the pixels were decoded and not
    // just the size.
    EXPECT_EQ(d->embedded->rgba[3], 255);
    EXPECT_DOUBLE_EQ(d->maxRadius, 40);
    EXPECT_DOUBLE_EQ(d->maxRadiusVariance, 4);
    EXPECT_DOUBLE_EQ(d->minRadius, 10);
    EXPECT_DOUBLE_EQ(d->minRadiusVariance, 2);
    EXPECT_DOUBLE_EQ(d->rotatePerSecond, 90);
    EXPECT_DOUBLE_EQ(d->rotatePerSecondVariance, 15);
    // A negative finish size comes through as -1; it is not clamped to 0.
    EXPECT_DOUBLE_EQ(d->finishSize, -1);
    EXPECT_DOUBLE_EQ(d->duration, 1.5);
    EXPECT_EQ(d->blendMode(), BlendMode::Normal);
}

TEST_F(FxPex, PlainBase64TextureDataWithLineBreaks) {
    auto d = fx::loadPex(fixture("plain_data.pex"));
    ASSERT_TRUE(d);
    // embedded stays null when the data can't be decoded, so having an image at all proves the
    // line breaks were skipped.
    ASSERT_TRUE(d->embedded);
    EXPECT_EQ(d->embedded->width, 8);
}

TEST_F(FxPex, ATextureGivenByTheCallerReplacesTheFilesOwn) {
    auto d = fx::loadPex(fixture("orbit.pex"), fixture("dot.png"));
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->embedded);
    EXPECT_EQ(d->texturePath, fixture("dot.png"));
    // These compare pointers, not contents. The texture has to be part of the cache key, or
    // whichever load came first would decide the texture for every later caller.
    EXPECT_NE(fx::loadPex(fixture("orbit.pex")), d);  // cached per file and texture
    EXPECT_EQ(fx::loadPex(fixture("orbit.pex"), fixture("dot.png")), d);
}

TEST_F(FxPex, TheGamesEmitterFilesLoadWithTheirTextures) {
    // Has to exist before the first load, as it collects warnings only while alive.
    fxtest::Warnings w;
    struct Case {
        const char* pex;
        const char* texture;
        const char* expectedTexture;
        fx::EmitterDef::Type type;
    };
    // An empty texture column means the file's own texture name must resolve. emitters/fire1.pex
    // appears both ways and must reach the same path, and the Fire files must find a texture under
    // emitters/ though their own path doesn't name that directory.
    for (const Case& c :
         {Case{"Fire1.pex", "", "emitters/fire.png", fx::EmitterDef::Type::Gravity},
          Case{"Fire2.pex", "", "emitters/fire.png", fx::EmitterDef::Type::Gravity},
          Case{"Fire3.pex", "", "emitters/fire.png", fx::EmitterDef::Type::Gravity},
          Case{"emitters/fire1.pex", "emitters/fire.png", "emitters/fire.png", fx::EmitterDef::Type::Gravity},
          Case{"emitters/fire1.pex", "", "emitters/fire.png", fx::EmitterDef::Type::Gravity},
          Case{"emitters/jellyfish.pex", "emitters/jellyfish.png", "emitters/jellyfish.png",
               fx::EmitterDef::Type::Radial},
          Case{"emitters/jellyfish2.pex", "emitters/jellyfish.png", "emitters/jellyfish.png",
               fx::EmitterDef::Type::Radial}}) {
        auto d = fx::loadPex(c.pex, c.texture);
        ASSERT_TRUE(d) << c.pex;
        EXPECT_EQ(d->texturePath, c.expectedTexture) << c.pex;
        EXPECT_EQ(d->type, c.type) << c.pex;
        EXPECT_GT(d->maxParticles, 0) << c.pex;
        int tw = 0, th = 0;
        // A matching path string doesn't prove there is an image behind it, so the file's size is
        // read too.
        EXPECT_TRUE(imageFileSize(d->texturePath, tw, th)) << d->texturePath;
    }
    // front() on an empty list is no problem here: gtest evaluates the streamed message only when
    // the check fails.
    EXPECT_TRUE(w.lines.empty()) << w.lines.front();
}

TEST_F(FxPex, AMalformedFileWarnsOnceAndGivesAnEmptyEmitter) {
    fxtest::Warnings w;
    engine::testing::Harness h;
    auto a = fx::newEmitter(nullptr, fixture("broken.pex"), "", 100, 100);
    auto b = fx::newEmitter(nullptr, fixture("broken.pex"), "", 200, 100);
    // Two emitters came from the same bad file, so the failure is remembered and not reported for
    // each one.
    EXPECT_EQ(w.count("broken.pex"), 1);
    ASSERT_TRUE(a);
    // The emitter object exists but has no definition. Setting properties, starting, advancing,
    // drawing and removing it must all cope with that, so game code needs no check of its own.
    EXPECT_FALSE(a->def());
    a->alpha = 0.5;
    a->rotation = 90;
    a->start();
    h.advance(500);
    h.engine().render();
    EXPECT_EQ(a->particleCount(), 0u);
    a->removeSelf();
    b->removeSelf();
}

TEST_F(FxPex, FilesThatAreNotEmittersOrMissingWarnOnce) {
    fxtest::Warnings w;
    EXPECT_FALSE(fx::loadPex(fixture("no-such.pex")));
    // The second call fails as well but adds no warning, as the count below shows.
    EXPECT_FALSE(fx::loadPex(fixture("no-such.pex")));
    EXPECT_EQ(w.count("no-such.pex"), 1);
    std::string why;
    EXPECT_FALSE(fx::parsePex("<?xml version=\"1.0\"?><svg/>", "", &why));
    EXPECT_NE(why.find("particleEmitterConfig"), std::string::npos);
    EXPECT_FALSE(fx::parsePex("", "", &why));
    // The length is given because the text begins with a NUL; built from the bare literal, the
    // string would be empty and repeat the case above.
    EXPECT_FALSE(fx::parsePex(std::string("\0\xff\xfe", 3), "", &why));
}

TEST_F(FxPex, ValuesNoEmitterCanUseAreClampedOrDefaulted) {
    fxtest::Warnings w;
    auto d = fx::loadPex(fixture("bad_values.pex"));
    ASSERT_TRUE(d);
    EXPECT_EQ(w.count("bad_values.pex"), 1);  // the texture data
    EXPECT_FALSE(d->embedded);
    EXPECT_EQ(d->texturePath, fixture("no-such-texture.png"));
    // The upper limit for the count, and the same bound that the cut files below are held to.
    EXPECT_EQ(d->maxParticles, 10000);
    EXPECT_DOUBLE_EQ(d->lifespan, 0);
    EXPECT_DOUBLE_EQ(d->speed, 0);
    EXPECT_DOUBLE_EQ(d->startSize, 0);
    EXPECT_FLOAT_EQ(d->startColor.r, 1);
    EXPECT_FLOAT_EQ(d->startColor.g, 1);  // "nan" takes the default
    // With a lifespan of 0, maxParticles / lifespan would divide by zero, so the rate has to be 0
    // instead.
    EXPECT_DOUBLE_EQ(d->rate(), 0);       // no life: nothing to emit
    EXPECT_EQ(d->blendMode(), BlendMode::Normal);
    // It runs and draws without particles; the missing texture warns once when drawn.
    engine::testing::Harness h;
    auto e = Emitter::create(d);
    display::place(nullptr, e);
    h.advance(200);
    h.engine().render();
    EXPECT_EQ(e->particleCount(), 0u);
}

TEST_F(FxPex, EveryCutOfAFileParsesOrFailsCleanly) {
    // A file cut short anywhere (a half-written download, a damaged disk): inside the XML, the Base64, the
    // gzip stream or the PNG. Under the sanitizers this also shows that no cut reads out of bounds.
    std::ifstream in(fixture("orbit.pex"), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 500u);
    for (std::size_t n = 0; n < whole.size(); ++n) {
        std::string why;
        // The view ends at the cut without a terminator, and the rest of the file still follows in
        // memory, so the parser has to go by the length alone.
        auto d = fx::parsePex(std::string_view(whole).substr(0, n), "", &why);
        // Either outcome is allowed for a cut file, but a definition must keep to the particle
        // limit and a refusal must give a reason.
        if (d) {
            EXPECT_LE(d->maxParticles, 10000);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
    EXPECT_TRUE(fx::parsePex(whole, ""));
    // The texture data cut inside well-formed XML reaches the Base64, inflate and PNG steps.
    std::size_t from = whole.find("data=\"") + 6, to = whole.find('"', from);
    // from lies just past data=" (6 characters) and to on the closing quote, so this is the
    // attribute's bare value.
    std::string data = whole.substr(from, to - from);
    for (std::size_t n = 0; n < data.size(); ++n) {
        std::string doc =
            "<particleEmitterConfig><texture data=\"" + data.substr(0, n) + "\"/></particleEmitterConfig>";
        std::string why;
        auto d = fx::parsePex(doc, "", &why);
        // Bad texture data doesn't fail the whole document: the definition comes back with
        // embedded null and the reason in why.
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->embedded) << n;  // nothing short of the whole stream is an image
        // With n = 0 the attribute is empty, and no reason is asked for; each longer cut must
        // explain itself.
        EXPECT_TRUE(n == 0 || !why.empty()) << n;
    }
}

TEST(FxTextureData, DamagedDataIsRefused) {
    std::string bytes;
    EXPECT_TRUE(fx::base64Decode("aGk=", bytes));
    EXPECT_EQ(bytes, "hi");
    EXPECT_TRUE(fx::base64Decode("aG\nk=", bytes));
    EXPECT_EQ(bytes, "hi");
    // Three characters without the closing "=" are refused, so padding is required. Line breaks
    // are skipped, but other characters outside the alphabet, such as "*", are an error.
    EXPECT_FALSE(fx::base64Decode("aGk", bytes));
    EXPECT_FALSE(fx::base64Decode("a*k=", bytes));
    std::string why;
    // A gzip header followed by nothing useful.
    std::string gzipJunk = "H4sIAAAAAAAAA2NkYGBgBAAAAP//";
    // A width of 0 is how decodeTextureData signals failure; the reason goes to why.
    EXPECT_EQ(fx::decodeTextureData(gzipJunk, &why).width, 0);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(fx::decodeTextureData("aGVsbG8gd29ybGQ=", &why).width, 0);  // "hello world" is no image
}

TEST(FxTextureData, InflateRefusesToGrowPastItsLimitOrACutStream) {
    // 1 MB of zeros packs into about a kilobyte: the shape of a file that would unpack without end.
    std::string zeros(1 << 20, '\0');
    // compress2 needs the buffer's size on entry and replaces it with the length it wrote.
    // compressBound gives the worst case, and the resize below trims the unused tail, which would
    // otherwise count as part of the stream.
    uLongf size = compressBound(zeros.size());
    std::string packed(size, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                        reinterpret_cast<const Bytef*>(zeros.data()), zeros.size(), 9),
              Z_OK);
    packed.resize(size);
    std::string out;
    // The output would be 1,048,576 bytes: far over a limit of 4096, but within 2 << 20
    // (2,097,152). Passing the limit is a failure, not a shortened result.
    EXPECT_FALSE(fx::inflateBytes(packed, out, 4096));
    EXPECT_TRUE(fx::inflateBytes(packed, out, 2 << 20));
    EXPECT_EQ(out.size(), zeros.size());
    // Here the limit is ample, so the refusal comes from the stream stopping before its end.
    EXPECT_FALSE(fx::inflateBytes(packed.substr(0, packed.size() / 2), out, 2 << 20));
    EXPECT_FALSE(fx::inflateBytes("not compressed", out, 1024));
}
