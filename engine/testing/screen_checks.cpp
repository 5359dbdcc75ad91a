// The screen-wide checks: taps that reach their object, texts not hidden by what is drawn above them.
#include "engine/testing/screen_checks.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "engine/core/engine.hpp"
#include "engine/display/group.hpp"
#include "engine/display/image.hpp"
#include "engine/display/renderer.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/stage.hpp"
#include "engine/display/text.hpp"
#include "engine/input/input.hpp"
#include "engine/widget/button.hpp"

namespace engine::testing {

namespace {

// Checks the stage as it stands for controls whose touches go elsewhere and for texts painted
// over. Both checks flatten the tree with walk into a back-to-front list with effective alphas,
// start at the cover found by frontCover and clip boxes to the screen. unreachableTaps asks the
// engine's input who would take a touch at sample points; coveredTexts asks hides about the
// objects later in the list. The list holds plain pointers, so the tree must not change during a
// check.
constexpr double kOpaque = 0.9;        // a drawn alpha at or above this hides what lies under it
constexpr double kTapTolerance = 0.2;  // the share of a control's box another control may lie over

// Depth first in drawing order (back to front), with the alpha each object is drawn at.
struct Drawn {
    const DisplayObject* object;
    double alpha;
};

// Alphas multiply on the way down: 0.5 inside a group at 0.5 is drawn at 0.25. A skipped group
// takes its whole subtree with it. A parent is added before its children, which makes the list
// index the drawing order the checks rely on.
void walk(const DisplayObject& o, double parentAlpha, std::vector<Drawn>& out) {
    if (o.isRemoved() || !o.isVisible || o.alpha <= 0) return;
    const double a = parentAlpha * o.alpha;
    out.push_back({&o, a});
    if (const Group* g = o.asGroup())
        for (const auto& kid : g->children()) walk(*kid, a, out);
}

Bounds screenBox(Harness& h) {
    const auto& area = h.engine().stage().content();
    return Bounds{area.screenOriginX(), area.screenOriginY(), area.screenOriginX() + area.actualWidth(),
                  area.screenOriginY() + area.actualHeight()};
}

// Boxes that do not overlap come out with a negative width or height, so callers test both before
// using the result.
Bounds clip(Bounds a, const Bounds& b) {
    return Bounds{std::max(a.xMin, b.xMin), std::max(a.yMin, b.yMin), std::min(a.xMax, b.xMax),
                  std::min(a.yMax, b.yMax)};
}

bool isAncestorOrSelf(const DisplayObject* maybeParent, const DisplayObject* o) {
    for (; o; o = o->parent())
        if (o == maybeParent) return true;
    return false;
}

bool listens(const DisplayObject& o) {
    return o.hasTouchListeners() || o.hasTapListeners();
}

bool coversScreen(const DisplayObject& o, const Bounds& screen) {
    const Bounds b = clip(o.contentBounds(), screen);
    // Both sides are tested first because two negative ones would multiply to a positive area.
    return b.width() > 0 && b.height() > 0 &&
           b.width() * b.height() >= 0.9 * screen.width() * screen.height();
}

// A popup's cover: a listening object over (nearly) the whole screen. What is drawn before the front-most
// one is the popup's backdrop: neither tappable nor read while it is up.
std::size_t frontCover(const std::vector<Drawn>& drawn, const Bounds& screen) {
    // Without a cover this stays 0, the start of the list, so everything drawn is checked.
    // Otherwise the cover itself is the first object checked.
    std::size_t front = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i)
        if (!drawn[i].object->asGroup() && listens(*drawn[i].object) &&
            coversScreen(*drawn[i].object, screen))
            front = i;
    return front;
}

// Pixel alpha of an image file, loaded once per path.
const PixelImage& pixels(const std::string& path) {
    // The cache lasts as long as the process, so a file changed later is not read again. Adding to
    // a std::map leaves its other entries in place, so references handed out earlier stay valid.
    static std::map<std::string, PixelImage> cache;
    auto it = cache.find(path);
    if (it == cache.end()) it = cache.emplace(path, loadImagePixels(path)).first;
    return it->second;
}

// Whether `o`, drawn at `alpha`, hides the content point `p`.
bool hides(const DisplayObject& o, double alpha, Vec2 p) {
    const Matrix m = o.contentMatrix();
    // A matrix without an inverse squashes the object to a line or a point, which hides nothing.
    if (m.determinant() == 0) return false;
    const Vec2 local = m.inverse().apply(p);
    if (!o.hitLocal(local)) return false;
    if (const auto* img = dynamic_cast<const Image*>(&o)) {
        if (!img->loaded() || alpha * img->fill.color.a < kOpaque) return false;
        const PixelImage& px = pixels(img->path());
        if (px.width <= 0 || px.height <= 0 ||
            px.rgba.size() < static_cast<std::size_t>(px.width) * px.height * 4)
            return true;  // no pixels to ask: the box counts
        const Bounds b = img->localBounds();
        // In a box from -50 to 50 with a 200 pixel wide image, local x 0 gives column 100. The
        // right edge gives 200, which the clamp brings back to 199, the last column.
        const int ix =
            std::clamp(static_cast<int>((local.x - b.xMin) / b.width() * px.width), 0, px.width - 1);
        const int iy =
            std::clamp(static_cast<int>((local.y - b.yMin) / b.height() * px.height), 0, px.height - 1);
        // The pixel must pass by itself, apart from the drawn alpha tested above: the limit is
        // 229.5, so 230 hides and 229 does not.
        return px.rgba[(static_cast<std::size_t>(iy) * px.width + ix) * 4 + 3] >= 255 * kOpaque;
    }
    const bool shape = dynamic_cast<const Rect*>(&o) || dynamic_cast<const RoundedRect*>(&o) ||
                       dynamic_cast<const Circle*>(&o) || dynamic_cast<const Polygon*>(&o);
    if (!shape || !o.fill.visible || o.fill.source) return false;
    // The alpha of an image fill's pixels is not looked at here; the drawn alpha decides alone.
    if (!o.fill.image.empty()) return alpha >= kOpaque;
    return alpha * o.fill.color.a >= kOpaque;
}

}  // namespace

std::string screenLabel(const DisplayObject& o) {
    if (!o.name.empty()) return o.name;
    if (const auto* t = dynamic_cast<const Text*>(&o)) return std::string("text \"") + t->text() + "\"";
    if (const auto* i = dynamic_cast<const Image*>(&o)) return std::string("image ") + i->path();
    return o.kind();
}

std::string ScreenFinding::describe() const {
    std::ostringstream s;
    s << object << " under " << over;
    // A share of 0 comes from unreachableTaps when the very centre is taken, so there is no
    // percentage to print.
    if (covered > 0) s << " (" << std::lround(covered * 100) << " % covered)";
    return s.str();
}

std::vector<ScreenFinding> unreachableTaps(Harness& h, const ScreenException& expected) {
    std::vector<Drawn> drawn;
    walk(Stage::current().root(), 1, drawn);
    const Bounds screen = screenBox(h);
    std::vector<ScreenFinding> out;
    for (std::size_t i = frontCover(drawn, screen); i < drawn.size(); ++i) {
        const DisplayObject& o = *drawn[i].object;
        const auto* button = dynamic_cast<const widget::Button*>(&o);
        // A Button is judged by being enabled, whether or not listeners show on it; other objects
        // count only if they listen.
        if (button ? !button->isEnabled() : !listens(o)) continue;
        const Bounds b = clip(o.contentBounds(), screen);
        if (b.width() <= 0 || b.height() <= 0) continue;
        if (!button && coversScreen(o, screen)) continue;  // a cover that swallows touches
        // The centre, and a grid over the box: a control whose centre is free but a good part of which
        // opens something else is still misplaced.
        const auto takerAt = [&](Vec2 p) -> const DisplayObject* {
            // Objects that do not listen are passed over, so a plain picture in front of a control
            // does not count as taking its touch.
            for (const auto& hit : h.engine().input().hitList(p))
                if (listens(*hit)) return hit.get();
            return nullptr;
        };
        const auto reaches = [&](const DisplayObject* first) {
            // A listening child, such as a part inside a button, counts as the control itself.
            // Nothing hit at all counts as not reached.
            if (first && isAncestorOrSelf(&o, first)) return true;
            // A child of a listening group (a button's picture) reached by its group's own touch is the
            // group's.
            return first && isAncestorOrSelf(first, &o) && !button;
        };
        const DisplayObject* taker = takerAt({(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2});
        double share = 0;
        // The grid is sampled only when the centre is fine. Otherwise share stays 0 and taker
        // already names what is in the way.
        if (reaches(taker)) {
            constexpr int kCols = 8, kRows = 4;
            std::map<const DisplayObject*, int> others;
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kCols; ++c) {
                    const Vec2 p{b.xMin + (c + 0.5) * b.width() / kCols,
                                 b.yMin + (r + 0.5) * b.height() / kRows};
                    // Points outside the object's own shape are left out of the tally but not of
                    // the divisor, so the share is always one of the full 32 points.
                    if (!o.hitLocal(o.contentToLocal(p)) && !o.asGroup()) continue;
                    const DisplayObject* first = takerAt(p);
                    if (first && !reaches(first)) ++others[first];
                }
            int most = 0;
            // Only the single largest unexpected taker counts, not the sum: 7 of 32 points (0.22)
            // is reported, while two neighbours with 6 each (0.19) pass.
            for (const auto& [other, n] : others)
                if (n > most && !(expected && expected(o, *other))) most = n, taker = other;
            share = static_cast<double>(most) / (kCols * kRows);
            if (share <= kTapTolerance) continue;
        }
        const DisplayObject& over =
            taker ? *taker : static_cast<const DisplayObject&>(Stage::current().root());
        // Exceptions to grid findings were applied in the tally; this one is for a taken centre.
        // Where nothing took the touch, the root stands in as the second argument.
        if (share == 0 && expected && expected(o, over)) continue;
        out.push_back({screenLabel(o), taker ? screenLabel(*taker) : "nothing", share});
    }
    return out;
}

std::vector<ScreenFinding> coveredTexts(Harness& h, double tolerance, const ScreenException& expected) {
    std::vector<Drawn> drawn;
    walk(Stage::current().root(), 1, drawn);
    const Bounds screen = screenBox(h);
    std::vector<ScreenFinding> out;
    constexpr int kCols = 16, kRows = 6;
    for (std::size_t i = frontCover(drawn, screen); i < drawn.size(); ++i) {
        const auto* text = dynamic_cast<const Text*>(drawn[i].object);
        if (!text || text->text().find_first_not_of(" \n") == std::string::npos) continue;
        // A text this faint can hardly be read anyway: a drawn alpha of 0.2 with a fill alpha of
        // 0.2 gives 0.04 and is skipped.
        if (drawn[i].alpha * text->fill.color.a < 0.05) continue;
        const Bounds b = clip(text->contentBounds(), screen);
        if (b.width() <= 0 || b.height() <= 0) continue;
        // Per cover above the text, and all of them together.
        std::map<const DisplayObject*, int> byCover;
        int hidden = 0;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                const Vec2 p{b.xMin + (c + 0.5) * b.width() / kCols, b.yMin + (r + 0.5) * b.height() / kRows};
                // Runs from the front-most object down to the one just above the text. The test
                // comes before the decrement, so the unsigned index cannot wrap.
                for (std::size_t j = drawn.size(); j-- > i + 1;) {
                    const DisplayObject& o = *drawn[j].object;
                    // A group paints through its children, which have their own entries in the
                    // list.
                    if (o.asGroup() || dynamic_cast<const Text*>(&o)) continue;
                    if (!hides(o, drawn[j].alpha, p)) continue;
                    // An expected cover is looked through rather than ending the search, so an
                    // unexpected one beneath it still counts.
                    if (expected && expected(*text, o)) continue;
                    ++byCover[&o];
                    ++hidden;
                    // Each point is charged once, to the front-most cover, so hidden never exceeds
                    // the 96 samples.
                    break;
                }
            }
        const double share = static_cast<double>(hidden) / (kCols * kRows);
        if (share <= tolerance) continue;
        // Needs a tolerance of 0 or more: a share above it then means at least one hidden point,
        // so byCover has an entry. The finding names the worst cover, but its share is that of all
        // covers together.
        const auto worst = std::max_element(byCover.begin(), byCover.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
        const Bounds wb = worst->first->contentBounds();
        std::ostringstream where;
        where << screenLabel(*worst->first) << " [" << wb.xMin << "," << wb.yMin << " - " << wb.xMax << ","
              << wb.yMax << "]";
        std::ostringstream what;
        what << screenLabel(*text) << " [" << b.xMin << "," << b.yMin << " - " << b.xMax << "," << b.yMax
             << "]";
        out.push_back({what.str(), where.str(), share});
    }
    return out;
}

}  // namespace engine::testing
