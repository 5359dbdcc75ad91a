// Text form of an emitter definition: one element per setting, values as attributes.
#include "tools/assets/src/pex.hpp"

#include <sstream>

namespace assets::pex {

namespace {
// Builds an emitter definition as XML text in memory and returns it as a string. The three helpers
// each append one self-closing child element to a shared stream, and write() calls them in a fixed
// order between the opening and closing root tags. Nothing is kept between calls, so the same
// settings and texture give the same text.
void value(std::ostringstream& o, const char* name, double v) {
    o << "  <" << name << " value=\"" << v << "\"/>\n";
}
void pair(std::ostringstream& o, const char* name, double x, double y) {
    o << "  <" << name << " x=\"" << x << "\" y=\"" << y << "\"/>\n";
}
// Attributes carry the full words red, green, blue and alpha; channels are written as they stand,
// without scaling or clamping.
void colour(std::ostringstream& o, const char* name, const Colour& c) {
    o << "  <" << name << " red=\"" << c.r << "\" green=\"" << c.g << "\" blue=\"" << c.b << "\" alpha=\""
      << c.a << "\"/>\n";
}
}  // namespace

std::string write(const Settings& s, const std::string& texture) {
    std::ostringstream o;
    o << "<?xml version=\"1.0\"?>\n<particleEmitterConfig>\n";
    o << "  <texture name=\"" << texture << "\"/>\n";
    // The position is fixed at 0, 0 because Settings carries only its variance.
    pair(o, "sourcePosition", 0, 0);
    pair(o, "sourcePositionVariance", s.sourceVarianceX, s.sourceVarianceY);
    value(o, "speed", s.speed);
    value(o, "speedVariance", s.speedVariance);
    value(o, "particleLifeSpan", s.lifespan);
    value(o, "particleLifespanVariance", s.lifespanVariance);
    value(o, "angle", s.angle);
    value(o, "angleVariance", s.angleVariance);
    pair(o, "gravity", s.gravityX, s.gravityY);
    value(o, "radialAcceleration", s.radialAccel);
    value(o, "tangentialAcceleration", s.tangentialAccel);
    value(o, "radialAccelVariance", s.radialAccelVariance);
    value(o, "tangentialAccelVariance", s.tangentialAccelVariance);
    colour(o, "startColor", s.start);
    colour(o, "startColorVariance", s.startVariance);
    colour(o, "finishColor", s.finish);
    colour(o, "finishColorVariance", s.finishVariance);
    // Integer settings pass through value() as doubles. Default stream formatting drops trailing
    // zeros, so 100 is written as "100", but it keeps six significant digits, so 1000000 would
    // become "1e+06".
    value(o, "maxParticles", s.maxParticles);
    value(o, "startParticleSize", s.startSize);
    value(o, "startParticleSizeVariance", s.startSizeVariance);
    value(o, "finishParticleSize", s.finishSize);
    // XML names are case-sensitive, so the capital F here makes a different element from one
    // spelled with a small f.
    value(o, "FinishParticleSizeVariance", s.finishSizeVariance);
    value(o, "duration", s.duration);
    value(o, "emitterType", s.emitterType);
    value(o, "maxRadius", s.maxRadius);
    value(o, "maxRadiusVariance", s.maxRadiusVariance);
    value(o, "minRadius", s.minRadius);
    value(o, "rotatePerSecond", s.rotatePerSecond);
    value(o, "rotatePerSecondVariance", s.rotatePerSecondVariance);
    value(o, "blendFuncSource", s.blendSource);
    value(o, "blendFuncDestination", s.blendDestination);
    value(o, "rotationStart", s.rotationStart);
    value(o, "rotationStartVariance", s.rotationStartVariance);
    value(o, "rotationEnd", s.rotationEnd);
    value(o, "rotationEndVariance", s.rotationEndVariance);
    o << "</particleEmitterConfig>\n";
    return o.str();
}

}  // namespace assets::pex
