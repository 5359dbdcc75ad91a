/*
 * Records a frame's clear, batches and clips in `pending_` and decides at present() how much of it
 * reaches `inner_`. A recording equal to `shown_` is dropped; a small change goes through
 * changedArea() and replayWithin() if the wrapped renderer keeps its pixels; anything else goes
 * through replay(). After drawing, the two recordings swap, so `shown_` describes the output that
 * the next frame is compared with. Reading pixels back replays early and sets `replayed_`, which
 * any later clear, batch or clip takes back.
 */
#include "engine/display/frame_skip_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

// The clear colour may stay stale, since it is read only while `cleared` is set. Dropping the
// commands also lets go of the textures they hold.
void FrameSkipRenderer::Frame::reset() {
    cleared = false;
    commands.clear();
    vertices.clear();
    indices.clear();
}

bool FrameSkipRenderer::Frame::operator==(const Frame& other) const {
    if (cleared != other.cleared || (cleared && !(clearColor == other.clearColor))) return false;
    // Equal sizes are needed before the memcmp calls below, which use one length for both sides.
    if (commands.size() != other.commands.size() || vertices.size() != other.vertices.size() ||
        indices.size() != other.indices.size())
        return false;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const Command& a = commands[i];
        const Command& b = other.commands[i];
        // The ranges count too: the same vertices cut into different batches make a different
        // frame.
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
    // Both recordings are now empty and would compare equal, so without this an empty frame could
    // be skipped at the new size.
    invalidate();
}

// Starts the recording over: whatever was recorded before it, clips included, is dropped.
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
    // Offsets are taken before appending. After a first batch of 4 vertices and 6 indices, the
    // second starts at vertex 4 and index 6.
    c.firstVertex = pending_.vertices.size();
    c.vertexCount = vertices.size();
    c.firstIndex = pending_.indices.size();
    c.indexCount = indices.size();
    c.raw = texture;
    // Gives a shared owner if the texture has one, otherwise null; comparing and drawing go by
    // `raw`.
    c.texture = texture ? texture->weak_from_this().lock() : nullptr;
    c.blend = blend;
    // Kept as the window's renderer will draw it: a slow drift that moves no pixel compares the same.
    const auto at = pending_.vertices.size();
    pending_.vertices.insert(pending_.vertices.end(), vertices.begin(), vertices.end());
    settled_.assign(vertices.begin(), vertices.end());
    inner_->settle(settled_, indices, texture, blend);
    // Overwrites the vertices just appended with the settled ones. The range has room for exactly
    // this batch, so settle() must not change the count.
    std::copy(settled_.begin(), settled_.end(), pending_.vertices.begin() + static_cast<std::ptrdiff_t>(at));
    // Indices stay relative to their own batch, so a replay can pass them on without shifting
    // them.
    pending_.indices.insert(pending_.indices.end(), indices.begin(), indices.end());
    pending_.commands.push_back(std::move(c));
    replayed_ = false;
}

void FrameSkipRenderer::frameBegins() {
    Renderer::frameBegins();
    inner_->frameBegins();
}

// The rectangle is copied, so the caller's need not outlive the call; null is recorded as lifting
// the clip.
void FrameSkipRenderer::setClip(const ClipRect* rect) {
    Command c;
    c.kind = rect ? Command::Clip : Command::NoClip;
    if (rect) c.clip = *rect;
    pending_.commands.push_back(c);
    replayed_ = false;
}

// Leaves the recording untouched, so it can still be compared or become `shown_` afterwards. The
// clear goes first because it is kept apart from the command list.
void FrameSkipRenderer::replay() {
    if (pending_.cleared) inner_->clear(pending_.clearColor);
    // drawTriangles() takes whole vectors, so each batch is copied out of the shared arrays;
    // declaring these outside the loop reuses their storage.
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

namespace {

bool sameClip(const ClipRect& a, const ClipRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Boxes that do not overlap give a zero size, not a negative one: x 0..10 and 20..30 give x 20,
// width 0.
ClipRect meet(const ClipRect& a, const ClipRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

// Pairs the batches of both frames and boxes those that differ. `area` may be written even when
// the answer is false, so use it only on true.
bool FrameSkipRenderer::changedArea(ClipRect& area) const {
    const Frame& a = pending_;
    const Frame& b = shown_;
    // Redrawn in place only when the frame is cleared to an opaque colour, which a fill restores.
    if (!a.cleared || !b.cleared || !(a.clearColor == b.clearColor) || a.clearColor.a < 1) return false;
    if (a.commands.size() != b.commands.size() || a.vertices.size() != b.vertices.size() ||
        a.indices.size() != b.indices.size())
        return false;
    if (!a.indices.empty() &&
        std::memcmp(a.indices.data(), b.indices.data(), a.indices.size() * sizeof(int)) != 0)
        return false;
    float x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // empty
    auto cover = [&](const Vertex* v, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) {
            // NaN or infinity cannot bound a box or be cast to int; the frame is then drawn whole.
            if (!std::isfinite(v[k].x) || !std::isfinite(v[k].y)) return false;
            // The first vertex replaces the empty box, so the origin is not drawn into it.
            if (x1 < x0) x0 = x1 = v[k].x, y0 = y1 = v[k].y;
            x0 = std::min(x0, v[k].x), x1 = std::max(x1, v[k].x);
            y0 = std::min(y0, v[k].y), y1 = std::max(y1, v[k].y);
        }
        return true;
    };
    for (std::size_t i = 0; i < a.commands.size(); ++i) {
        const Command& p = a.commands[i];
        const Command& q = b.commands[i];
        if (p.kind != q.kind || p.raw != q.raw || p.blend != q.blend || p.firstVertex != q.firstVertex ||
            p.vertexCount != q.vertexCount)
            return false;
        if (p.kind == Command::Clip && !sameClip(p.clip, q.clip)) return false;
        if (p.kind != Command::Draw || p.vertexCount == 0) continue;
        const Vertex* pv = a.vertices.data() + p.firstVertex;
        const Vertex* qv = b.vertices.data() + q.firstVertex;
        // An unchanged batch does not widen the box, even where it overlaps; replayWithin() draws
        // it again there.
        if (std::memcmp(pv, qv, p.vertexCount * sizeof(Vertex)) == 0) continue;
        // Both positions count: the old one has to be uncovered and the new one painted.
        if (!cover(pv, p.vertexCount) || !cover(qv, q.vertexCount)) return false;
    }
    const int w = inner_->pixelWidth(), h = inner_->pixelHeight();
    if (x1 < x0) {
        area = {0, 0, 0, 0};
        return true;
    }
    // Two pixels of margin: copies are placed on whole pixels, rounded either way.
    const ClipRect box{static_cast<int>(std::floor(x0)) - 2, static_cast<int>(std::floor(y0)) - 2,
                       static_cast<int>(std::ceil(x1 - x0)) + 5, static_cast<int>(std::ceil(y1 - y0)) + 5};
    // Vertices from x 10.4 to 20.6 give a left side of 8 and a width of 11 + 5 = 16, ending at 24,
    // before the cut to the output.
    area = meet(box, {0, 0, w, h});
    // Most of the screen: a whole redraw costs no more.
    return static_cast<long>(area.w) * area.h * 2 <= static_cast<long>(w) * h;
}

void FrameSkipRenderer::replayWithin(const ClipRect& area) {
    // The area filled as the clear would, then every batch of the frame limited to it; outside it the
    // output still holds the last frame, whose batches there were the same.
    const Color c = pending_.clearColor;
    const float x0 = static_cast<float>(area.x), y0 = static_cast<float>(area.y);
    const float x1 = x0 + static_cast<float>(area.w), y1 = y0 + static_cast<float>(area.h);
    // Must precede the fill and batches, or they would touch pixels outside the area.
    inner_->setClip(&area);
    inner_->drawTriangles({{x0, y0, c, 0, 0}, {x1, y0, c, 0, 0}, {x1, y1, c, 0, 0}, {x0, y1, c, 0, 0}},
                          {0, 1, 2, 0, 2, 3}, nullptr, BlendMode::Normal);
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    bool hidden = false;  // the batch's own clip misses the area
    for (const Command& cmd : pending_.commands) {
        if (cmd.kind != Command::Draw) {
            // Lifting the clip means the area here, not the whole output. A clip over x 0..100
            // with an area over 80..120 leaves 80..100.
            const ClipRect r = cmd.kind == Command::Clip ? meet(cmd.clip, area) : area;
            hidden = r.w <= 0 || r.h <= 0;
            if (!hidden) inner_->setClip(&r);
            continue;
        }
        // Batches are passed over until the next clip command that meets the area.
        if (hidden) continue;
        auto v = pending_.vertices.begin() + static_cast<std::ptrdiff_t>(cmd.firstVertex);
        auto i = pending_.indices.begin() + static_cast<std::ptrdiff_t>(cmd.firstIndex);
        vertices.assign(v, v + static_cast<std::ptrdiff_t>(cmd.vertexCount));
        indices.assign(i, i + static_cast<std::ptrdiff_t>(cmd.indexCount));
        inner_->drawTriangles(vertices, indices, cmd.raw, cmd.blend);
    }
    // The clip a whole replay would have left.
    inner_->setClip(nullptr);
    // From the end, the first command that is not a draw decides: a clip is set again, while a
    // lifted clip, or none at all, keeps the null set above.
    for (auto it = pending_.commands.rbegin(); it != pending_.commands.rend(); ++it) {
        if (it->kind == Command::Clip) inner_->setClip(&it->clip);
        if (it->kind != Command::Draw) break;
    }
}

void FrameSkipRenderer::present() {
    // A replayed frame is already in `inner_` and has to be presented, even if it equals the shown
    // one.
    if (!replayed_ && shownValid_ && pending_ == shown_) {
        ++skipped_;
        return;
    }
    ClipRect area;
    // The comparison comes last because it walks both recordings. Kept pixels are required since
    // nothing outside the area is drawn.
    if (!replayed_ && shownValid_ && inner_->keepsPixels() && changedArea(area)) {
        replayWithin(area);
        inner_->presentArea(area);
        ++drawn_;
        ++partial_;
    } else {
        if (!replayed_) replay();
        inner_->present();
        ++drawn_;
    }
    // Swapping exchanges the buffers without copying, and the reset below then empties the older
    // frame for the next recording.
    std::swap(shown_, pending_);
    shownValid_ = true;
    replayed_ = false;
    pending_.reset();
}

// Captures the frame recorded so far, not yet presented. present() will then show it without
// replaying, unless more is recorded first.
bool FrameSkipRenderer::screenshot(const std::string& path) {
    if (!replayed_) replay();
    return inner_->screenshot(path);
}

PixelImage FrameSkipRenderer::readPixels() {
    if (!replayed_) replay();
    return inner_->readPixels();
}

// Made by the wrapped renderer, because that is the one that draws with it.
TexturePtr FrameSkipRenderer::createTexture(const PixelImage& image) {
    return inner_->createTexture(image);
}

// This is the wrapped renderer's own kind, so drawing into it is neither recorded nor skipped
// here.
std::unique_ptr<Renderer> FrameSkipRenderer::offscreen(int w, int h) {
    return inner_->offscreen(w, h);
}

}  // namespace engine
