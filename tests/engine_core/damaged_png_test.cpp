// Damaged PNG files are refused before the decoder sees them (a damaged file can make it loop for ever):
// each is a broken asset, warned once and drawn as the placeholder. The fixtures are made here from a
// sound PNG, damaged as the fault report describes.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <string>

#include "engine/display/display.hpp"
#include "engine/display/renderer.hpp"
#include "engine/display/sdl/picture_decode.hpp"
#include "engine/fx/texture_data.hpp"
#include "engine/store/crypto.hpp"
#include "engine/testing/harness.hpp"
#include "tests/support/log_capture.hpp"

using namespace engine;

namespace {

// A sound PNG of w x h pixels, as SDL_image writes it (IHDR, IDAT, IEND), in memory.
std::string soundPng(const engine::testing::Harness& h, int w, int hi) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, hi, 32, SDL_PIXELFORMAT_RGBA32);
    for (int i = 0; i < w * hi; ++i)
        static_cast<Uint32*>(s->pixels)[i] = 0xff00ff00u + static_cast<Uint32>(i * 2654435761u % 255);
    const std::string file = h.dataDir() + "/sound.png";
    EXPECT_EQ(IMG_SavePNG(s, file.c_str()), 0);
    SDL_FreeSurface(s);
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
std::uint32_t get32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}
// The chunk whose type starts at `typeAt` gets its CRC written anew, so only the damage meant is left.
void fixCrc(std::string& b, std::size_t typeAt) {
    const std::uint32_t length = get32(b, typeAt - 4);
    put32(
        b, typeAt + 4 + length,
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(b.data() + typeAt), length + 4)));
}

struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
    const char* why;  // part of the refusal
};

const Damage kDamages[] = {
    {"TruncatedInData", [](std::string& b) { b.resize(b.find("IDAT") + 20); }, "runs past the end"},
    {"TruncatedBeforeEnd", [](std::string& b) { b.resize(b.size() - 12); }, "ends inside a chunk"},
    {"SignatureOnly", [](std::string& b) { b.resize(8); }, "ends inside a chunk"},
    {"BadDataCrc", [](std::string& b) { b[b.find("IDAT") + 6] ^= 0x41; }, "IDAT fails its CRC"},
    {"BadHeaderCrc", [](std::string& b) { b[29] ^= 1; }, "IHDR fails its CRC"},
    {"HugeHeader",
     [](std::string& b) {
         put32(b, 16, 0x7fffffffu);
         put32(b, 20, 0x7fffffffu);
         fixCrc(b, 12);
     },
     "outside"},
    {"TooLittleDataForItsSize",  // a few bytes naming 8000 x 8000: the decoder would churn for a second a
                                 // load
     [](std::string& b) {
         put32(b, 16, 8000);
         put32(b, 20, 8000);
         fixCrc(b, 12);
     },
     "cannot hold its size"},
    {"ZeroWidth",
     [](std::string& b) {
         put32(b, 16, 0);
         fixCrc(b, 12);
     },
     "outside"},
    {"ImpossibleDepth",
     [](std::string& b) {
         b[24] = 3;  // 3 bits for RGBA
         fixCrc(b, 12);
     },
     "bit depth"},
    {"ChunkLengthPastTheEnd", [](std::string& b) { put32(b, b.find("IDAT") - 4, 0x00fffff0u); },
     "runs past the end"},
    {"ChunkLengthOverTwoGiB", [](std::string& b) { put32(b, b.find("IDAT") - 4, 0xfffffff0u); },
     "runs past the end"},
    {"NotALetterType",
     [](std::string& b) {
         b[b.find("IEND")] = '\x01';
         fixCrc(b, b.size() - 8);
     },
     "four letters"},
    {"NoImageData",
     [](std::string& b) {
         const std::size_t at = b.find("IDAT") - 4;
         b.erase(at, 12 + get32(b, at));
     },
     "no image data"},
    {"HeaderNotFirst",
     [](std::string& b) {
         b.replace(12, 4, "tEXt");
         fixCrc(b, 12);
     },
     "begin with its header"},
};

class DamagedPng : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedPng, IsRefusedBeforeDecoding) {
    engine::testing::Harness h;
    std::string bytes = soundPng(h, 6, 5);
    ASSERT_FALSE(pngProblem(bytes)) << *pngProblem(bytes);
    GetParam().apply(bytes);
    auto problem = pngProblem(bytes);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find(GetParam().why), std::string::npos) << *problem;
    std::string error;
    EXPECT_EQ(decodePicture(bytes, error), nullptr);
    EXPECT_NE(error.find("damaged PNG"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedPng, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedPngFile, ASoundPngStillDecodes) {
    engine::testing::Harness h;
    std::string error;
    SDL_Surface* s = decodePicture(soundPng(h, 6, 5), error);
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(s->w, 6);
    EXPECT_EQ(s->h, 5);
    SDL_FreeSurface(s);
}

// A file of 196 bytes, as in the report: a small PNG whose image data was overwritten. It draws the
// placeholder with one warning, frame after frame, and the loop goes on.
TEST(DamagedPngFile, DrawsThePlaceholderWithOneWarning) {
    testsupport::LogCapture log(testsupport::LogCapture::Keep::WarningsAndErrors);
    engine::testing::Harness h;
    std::string bytes = soundPng(h, 4, 4);
    const std::size_t data = bytes.find("IDAT") + 4;
    for (std::size_t i = data; i < bytes.size() - 12; ++i) bytes[i] = static_cast<char>(0xa5 ^ i);
    while (bytes.size() < 196) bytes.insert(data, 1, '\x5a');
    bytes.resize(196);
    const std::string path = h.dataDir() + "/damaged.png";
    std::ofstream(path, std::ios::binary) << bytes;

    EXPECT_EQ(display::newImage(nullptr, path)->width(), 4);  // the header's size is kept for the placeholder
    auto img = display::newImageRect(nullptr, path, 40, 30);
    img->x = 200;
    img->y = 200;
    for (int i = 0; i < 3; ++i) h.engine().render();
    int warnings = 0;
    for (const auto& l : log.lines) warnings += l.find("damaged.png") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    PixelImage shot = h.engine().renderer().readPixels();
    int magenta = 0;  // content (200, 200) is pixel (400, 400): the 80 x 60 pixels around it
    for (int y = 372; y < 428; ++y)
        for (int x = 362; x < 438; ++x) {
            const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
            magenta += p[0] > 200 && p[1] < 50 && p[2] > 200;
        }
    EXPECT_GT(magenta, 100) << "the placeholder's magenta";
}

// A huge header is refused before its size is taken: the placeholder keeps the box size.
TEST(DamagedPngFile, AHugeHeaderIsNotTakenAsTheSize) {
    testsupport::LogCapture log(testsupport::LogCapture::Keep::WarningsAndErrors);
    engine::testing::Harness h;
    std::string bytes = soundPng(h, 4, 4);
    put32(bytes, 16, 1u << 20);
    fixCrc(bytes, 12);
    const std::string path = h.dataDir() + "/huge.png";
    std::ofstream(path, std::ios::binary) << bytes;
    auto img = display::newImage(nullptr, path);
    EXPECT_FALSE(img->loaded());
    EXPECT_EQ(img->width(), 64);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(DamagedPngFile, EmbeddedTextureDataIsCheckedToo) {
    engine::testing::Harness h;
    std::string bytes = soundPng(h, 4, 4);
    bytes[bytes.find("IDAT") + 6] ^= 0x41;
    std::string why;
    EXPECT_EQ(fx::decodeTextureData(engine::store::base64Encode(bytes), &why).width, 0);
    EXPECT_NE(why.find("damaged PNG"), std::string::npos) << why;
}

}  // namespace
