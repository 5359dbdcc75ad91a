// Reading .pex files with pugixml: element names are matched without case, since the format's writers
// disagree on it ("particleLifeSpan" / "particleLifespanVariance", "FinishParticleSizeVariance").
#include "engine/fx/emitter_def.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <tuple>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/fx/texture_data.hpp"

namespace engine::fx {
namespace {

// Beyond this an emitter is a mistake in the file, not a look: it would only cost frames.
constexpr int kMaxParticlesLimit = 10000;

std::string lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// Child elements of the root by lower-case name. It stores pugixml handles, not copies, so the
// document must outlive it. A missing element yields an empty node, whose attributes are empty as
// well, so lookups end in the fallback without further checks.
class Fields {
  public:
    explicit Fields(const pugi::xml_node& root) {
        // emplace does not overwrite: of two elements with the same name apart from case, the
        // first counts.
        for (pugi::xml_node n : root.children())
            if (n.type() == pugi::node_element) nodes_.emplace(lower(n.name()), n);
    }
    pugi::xml_node node(const char* name) const {
        auto it = nodes_.find(lower(name));
        return it == nodes_.end() ? pugi::xml_node() : it->second;
    }
    // A number attribute; `fallback` when it is missing, not a number, or not finite.
    double get(const char* name, const char* attr, double fallback) const {
        pugi::xml_attribute a = node(name).attribute(attr);
        if (!a) return fallback;
        const char* text = a.value();
        char* end = nullptr;
        double v = std::strtod(text, &end);
        // Text after a number is tolerated, so "12px" reads as 12, while "abc", "nan" and "1e999"
        // (infinite) take the fallback.
        if (end == text || !std::isfinite(v)) return fallback;
        return v;
    }
    double value(const char* name, double fallback) const { return get(name, "value", fallback); }
    // Each axis falls back by itself, so an element with only x keeps the default y.
    Vec2 vec(const char* name, Vec2 fallback) const {
        return {get(name, "x", fallback.x), get(name, "y", fallback.y)};
    }
    // Serves both colours and their variances, hence the range down to -1; emit() clamps the final
    // channel to 0 to 1.
    Color color(const char* name, Color fallback) const {
        return {float(std::clamp(get(name, "red", fallback.r), -1.0, 1.0)),
                float(std::clamp(get(name, "green", fallback.g), -1.0, 1.0)),
                float(std::clamp(get(name, "blue", fallback.b), -1.0, 1.0)),
                float(std::clamp(get(name, "alpha", fallback.a), -1.0, 1.0))};
    }

  private:
    std::map<std::string, pugi::xml_node> nodes_;
};

// With the error code overload a file system error counts as "not there" instead of throwing.
bool resourceExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(Paths::current().resolveResource(path), ec);
}

std::string join(const std::string& dir, const std::string& name) {
    // Normalising works on the text alone: "fx/fire" and "../tex/a.png" give "fx/tex/a.png", with
    // forward slashes on every platform.
    return dir.empty() ? name : (std::filesystem::path(dir) / name).lexically_normal().generic_string();
}

// Next to the file first (the usual way), else as a resource path of its own.
std::string resolveTexture(const std::string& baseDir, const std::string& name) {
    if (name.empty()) return {};
    std::string beside = join(baseDir, name);
    // With "fx" and "img/a.png", the result is "fx/img/a.png" unless only "img/a.png" exists. When
    // neither does, the path beside the file is returned, so a result does not prove that there is
    // a file.
    if (resourceExists(beside) || !resourceExists(name)) return beside;
    return name;
}

// The replacement texture is part of the key because it changes the stored definition: one file
// used with two textures gives two entries.
struct CacheKey {
    std::string path, texture;
    bool operator<(const CacheKey& o) const { return std::tie(path, texture) < std::tie(o.path, o.texture); }
};

std::map<CacheKey, std::shared_ptr<const EmitterDef>>& cache() {
    static std::map<CacheKey, std::shared_ptr<const EmitterDef>> c;
    return c;
}

}  // namespace

// A destination factor of 1 means Add whatever the source is. 774 (0x0306) with 0 means Multiply;
// other pairs, such as the default 770 and 771, mean Normal.
BlendMode EmitterDef::blendMode() const {
    constexpr int kOne = 1, kZero = 0, kDstColor = 0x0306;
    if (blendFuncDestination == kOne) return BlendMode::Add;
    if (blendFuncSource == kDstColor && blendFuncDestination == kZero) return BlendMode::Multiply;
    return BlendMode::Normal;
}

// Without a rate of its own the emitter refills as particles die: 100 particles living 2 s need 50
// per second. A lifespan of 0 gives 0, at which advance() emits nothing.
double EmitterDef::rate() const {
    if (emissionRate > 0) return emissionRate;
    return lifespan > 0 ? maxParticles / lifespan : 0;
}

// `error` may also be set on success, when an embedded texture cannot be decoded; loadPex() uses
// that to warn about a file it still accepts.
std::optional<EmitterDef> parsePex(std::string_view xml, const std::string& baseDir, std::string* error) {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        if (error) *error = std::string("it is not XML (") + parsed.description() + ")";
        return std::nullopt;
    }
    pugi::xml_node root = doc.document_element();
    if (lower(root.name()) != "particleemitterconfig") {
        if (error) *error = "it is not a particle emitter (no particleEmitterConfig)";
        return std::nullopt;
    }
    Fields f(root);
    EmitterDef d;
    // Anything but exactly 1, a missing element included, means gravity mode.
    d.type = f.value("emitterType", 0) == 1 ? EmitterDef::Type::Radial : EmitterDef::Type::Gravity;

    pugi::xml_node tex = f.node("texture");
    d.textureName = tex.attribute("name").value();
    // A missing attribute reads as an empty string in pugixml, not as null, so looking at its
    // first character is allowed.
    if (const char* data = tex.attribute("data").value(); *data) {
        std::string why;
        PixelImage img = decodeTextureData(data, &why);
        if (img.width > 0) {
            // Counts across all files parsed in this run, so a file parsed again after
            // forgetPexFiles() gets a new key and cannot pick up the earlier picture.
            static std::atomic<std::uint64_t> next{0};
            d.embedded = std::make_shared<const PixelImage>(std::move(img));
            d.embeddedKey = "fx:pexTexture#" + std::to_string(++next);
        } else if (error)
            *error = why;  // not fatal: the named file, if any, is used instead
    }
    if (!d.embedded) d.texturePath = resolveTexture(baseDir, d.textureName);

    d.sourcePosition = f.vec("sourcePosition", {});
    d.sourcePositionVariance = f.vec("sourcePositionVariance", {});
    d.speed = f.value("speed", 0);
    d.speedVariance = f.value("speedVariance", 0);
    d.lifespan = std::max(0.0, f.value("particleLifeSpan", 1));
    // The random spread is symmetric around 0, so the sign of a variance carries no meaning.
    d.lifespanVariance = std::fabs(f.value("particleLifespanVariance", 0));
    d.angle = f.value("angle", 0);
    d.angleVariance = f.value("angleVariance", 0);
    d.gravity = f.vec("gravity", {});
    d.radialAcceleration = f.value("radialAcceleration", 0);
    d.radialAccelVariance = f.value("radialAccelVariance", 0);
    d.tangentialAcceleration = f.value("tangentialAcceleration", 0);
    d.tangentialAccelVariance = f.value("tangentialAccelVariance", 0);
    d.startColor = f.color("startColor", d.startColor);
    d.startColorVariance = f.color("startColorVariance", d.startColorVariance);
    // The fallback is the struct's own default, white with alpha 0, so particles without a finish
    // colour fade out.
    d.finishColor = f.color("finishColor", d.finishColor);
    d.finishColorVariance = f.color("finishColorVariance", d.finishColorVariance);
    // Clamped as a double, since converting an out-of-range double to int is undefined: 1e12
    // becomes 10000 and -5 becomes 0, which the emitter can reserve.
    d.maxParticles =
        static_cast<int>(std::clamp(f.value("maxParticles", 100), 0.0, double(kMaxParticlesLimit)));
    d.startSize = std::max(0.0, f.value("startParticleSize", 16));
    d.startSizeVariance = std::fabs(f.value("startParticleSizeVariance", 0));
    // Needs startSize to be read first: without a finish size the particles keep the file's start
    // size as their target. The next line leaves -1 alone, as emit() tests for it, and raises
    // other negative sizes to 0.
    d.finishSize = f.value("finishParticleSize", d.startSize);
    if (d.finishSize != -1) d.finishSize = std::max(0.0, d.finishSize);
    d.finishSizeVariance = std::fabs(f.value("finishParticleSizeVariance", 0));
    d.duration = f.value("duration", -1);
    // 0 is not "emit nothing" but tells rate() to work it out from maxParticles and lifespan.
    d.emissionRate = std::max(0.0, f.value("emissionRate", 0));
    d.maxRadius = f.value("maxRadius", 0);
    d.maxRadiusVariance = f.value("maxRadiusVariance", 0);
    d.minRadius = f.value("minRadius", 0);
    d.minRadiusVariance = f.value("minRadiusVariance", 0);
    d.rotatePerSecond = f.value("rotatePerSecond", 0);
    d.rotatePerSecondVariance = f.value("rotatePerSecondVariance", 0);
    d.rotationStart = f.value("rotationStart", 0);
    d.rotationStartVariance = f.value("rotationStartVariance", 0);
    d.rotationEnd = f.value("rotationEnd", 0);
    d.rotationEndVariance = f.value("rotationEndVariance", 0);
    // OpenGL enums fit in 16 bits; clamping first keeps a wild number from overflowing the int.
    d.blendFuncSource = static_cast<int>(std::clamp(f.value("blendFuncSource", 770), 0.0, 65535.0));
    d.blendFuncDestination = static_cast<int>(std::clamp(f.value("blendFuncDestination", 771), 0.0, 65535.0));
    d.yCoordFlipped = f.value("yCoordFlipped", 0) == 1;
    return d;
}

std::shared_ptr<const EmitterDef> loadPex(const std::string& path, const std::string& texturePath) {
    // By the file's full path: another engine may have another resource folder.
    CacheKey key{Paths::current().resolveResource(path), texturePath};
    // Null results are found here too, so a broken file is neither read nor warned about again.
    if (auto it = cache().find(key); it != cache().end()) return it->second;
    std::shared_ptr<const EmitterDef> result;
    std::string why;  // why it failed, or what was wrong in a file that still loaded
    std::ifstream in(key.path, std::ios::binary);
    if (!in) {
        why = "it cannot be read";
    } else {
        std::stringstream text;
        text << in.rdbuf();
        // Taken from the resource path, not the resolved one, because texture names become
        // resource paths and are resolved later themselves.
        std::string dir = std::filesystem::path(path).parent_path().generic_string();
        if (auto def = parsePex(text.str(), dir, &why)) {
            if (!texturePath.empty()) {
                // drawSelf() prefers the embedded picture, so it has to go for the replacement to
                // show. The new path is used as given, not relative to the file.
                def->embedded.reset();
                def->texturePath = texturePath;
            }
            result = std::make_shared<const EmitterDef>(std::move(*def));
        }
    }
    if (!result)
        log::warn("particle emitter \"" + path + "\" is left empty: " + why);
    else if (!why.empty())
        log::warn("particle emitter \"" + path + "\": " + why);
    cache().emplace(key, result);
    return result;
}

void forgetPexFiles() {
    // Emitters still alive keep their definition through their own shared pointer. Failed files
    // are forgotten as well and will be tried again.
    cache().clear();
}

}  // namespace engine::fx
