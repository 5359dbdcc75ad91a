#include "engine/display/frame_skip_renderer.hpp"

#include <cstring>

namespace engine {

void FrameSkipRenderer::Frame::reset() {
    cleared = false;
    commands.clear();
    vertices.clear();
    indices.clear();
}

bool FrameSkipRenderer::Frame::operator==(const Frame& other) const {
    if (cleared != other.cleared || (cleared && !(clearColor == other.clearColor))) return false;
    if (commands.size() != other.commands.size() || vertices.size() != other.vertices.size() ||
        indices.size() != other.indices.size())
        return false;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const Command& a = commands[i];
        const Command& b = other.commands[i];
        if (a.kind != b.kind || a.raw != b.raw || a.blend != b.blend || a.firstVertex != b.firstVertex ||
            a.vertexCount != b.vertexCount || a.firstIndex != b.firstIndex || a.indexCount != b.indexCount)
            return false;
        if (a.kind == Command::Clip &&
            (a.clip.x != b.clip.x || a.clip.y != b.clip.y || a.clip.w != b.clip.w || a.clip.h != b.clip.h))
            return false;
    }
    // Bit for bit: a vertex that compares equal but differs (-0, NaN) is drawn afresh, never wrongly kept.
    return (vertices.empty() ||
            std::memcmp(vertices.data(), other.vertices.data(), vertices.size() * sizeof(Vertex)) == 0) &&
           (indices.empty() ||
            std::memcmp(indices.data(), other.indices.data(), indices.size() * sizeof(int)) == 0);
}

void FrameSkipRenderer::resize(int pixelWidth, int pixelHeight) {
    // A renderer that makes itself anew for the size takes its textures with it: let them all go first.
    pending_.reset();
    shown_.reset();
    dropCache();
    inner_->resize(pixelWidth, pixelHeight);
    invalidate();
}

void FrameSkipRenderer::clear(Color color) {
    pending_.reset();
    pending_.cleared = true;
    pending_.clearColor = color;
    replayed_ = false;
}

void FrameSkipRenderer::drawTriangles(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                                      Texture* texture, BlendMode blend) {
    Command c;
    c.kind = Command::Draw;
    c.firstVertex = pending_.vertices.size();
    c.vertexCount = vertices.size();
    c.firstIndex = pending_.indices.size();
    c.indexCount = indices.size();
    c.raw = texture;
    c.texture = texture ? texture->weak_from_this().lock() : nullptr;
    c.blend = blend;
    pending_.vertices.insert(pending_.vertices.end(), vertices.begin(), vertices.end());
    pending_.indices.insert(pending_.indices.end(), indices.begin(), indices.end());
    pending_.commands.push_back(std::move(c));
    replayed_ = false;
}

void FrameSkipRenderer::setClip(const ClipRect* rect) {
    Command c;
    c.kind = rect ? Command::Clip : Command::NoClip;
    if (rect) c.clip = *rect;
    pending_.commands.push_back(c);
    replayed_ = false;
}

void FrameSkipRenderer::replay() {
    if (pending_.cleared) inner_->clear(pending_.clearColor);
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    for (const Command& c : pending_.commands) {
        if (c.kind == Command::Clip) {
            inner_->setClip(&c.clip);
            continue;
        }
        if (c.kind == Command::NoClip) {
            inner_->setClip(nullptr);
            continue;
        }
        auto v = pending_.vertices.begin() + static_cast<std::ptrdiff_t>(c.firstVertex);
        auto i = pending_.indices.begin() + static_cast<std::ptrdiff_t>(c.firstIndex);
        vertices.assign(v, v + static_cast<std::ptrdiff_t>(c.vertexCount));
        indices.assign(i, i + static_cast<std::ptrdiff_t>(c.indexCount));
        inner_->drawTriangles(vertices, indices, c.raw, c.blend);
    }
    replayed_ = true;
}

void FrameSkipRenderer::present() {
    if (!replayed_ && shownValid_ && pending_ == shown_) {
        ++skipped_;
        return;
    }
    if (!replayed_) replay();
    inner_->present();
    ++drawn_;
    std::swap(shown_, pending_);
    shownValid_ = true;
    replayed_ = false;
    pending_.reset();
}

bool FrameSkipRenderer::screenshot(const std::string& path) {
    if (!replayed_) replay();
    return inner_->screenshot(path);
}

PixelImage FrameSkipRenderer::readPixels() {
    if (!replayed_) replay();
    return inner_->readPixels();
}

TexturePtr FrameSkipRenderer::createTexture(const PixelImage& image) {
    return inner_->createTexture(image);
}

std::unique_ptr<Renderer> FrameSkipRenderer::offscreen(int w, int h) {
    return inner_->offscreen(w, h);
}

}  // namespace engine
