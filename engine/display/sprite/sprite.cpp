// Sprite sequences: frame order, timing on the virtual clock, loops, bounces and events.
#include "engine/display/sprite/sprite.hpp"

#include <algorithm>
#include <ostream>
#include <string>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/display/draw_context.hpp"
#include "engine/display/sprite/sprite_clock.hpp"

namespace engine {
namespace {
// Frame times such as 1500 / 25 ms meet the 1/60 s frames only up to rounding.
constexpr double kSlackMs = 1e-6;
// A sequence of very short frames must not stall a display frame.
constexpr int kMaxStepsPerAdvance = 10000;
}  // namespace

const char* SpriteEvent::phaseName() const {
    switch (phase) {
        case SpritePhase::Began:
            return "began";
        case SpritePhase::Next:
            return "next";
        case SpritePhase::Bounce:
            return "bounce";
        case SpritePhase::Loop:
            return "loop";
        case SpritePhase::Ended:
            return "ended";
    }
    return "";
}

std::shared_ptr<Sprite> Sprite::create(ImageSheetPtr sheet, std::vector<SpriteSequence> sequences) {
    return std::shared_ptr<Sprite>(new Sprite(std::move(sheet), std::move(sequences)));
}

Sprite::Sprite(ImageSheetPtr sheet, std::vector<SpriteSequence> sequences)
    : sheet_(std::move(sheet)), sequences_(std::move(sequences)) {
    // Without a sheet the count is 0, so every frame number counts as missing; the default
    // sequence still gets one frame through max().
    int sheetFrames = sheet_ ? sheet_->frameCount() : 0;
    if (sequences_.empty())
        sequences_.push_back({"default", 1, std::max(1, sheetFrames), {}, 0, 0, LoopDirection::Forward});
    bool missing = false;
    // Afterwards no sequence has an empty frame list: start 5 with count 3 becomes 5, 6, 7, and a
    // count below 1 is raised to 1. sheetFrame(), frameTime() and the clamp in setFrame() rely on
    // this.
    for (auto& s : sequences_) {
        if (s.frames.empty()) {
            s.count = std::max(1, s.count);
            for (int i = 0; i < s.count; ++i) s.frames.push_back(s.start + i);
        }
        for (int f : s.frames) missing = missing || f < 1 || f > sheetFrames;
    }
    if (missing)
        log::warn("sprite of \"" + (sheet_ ? sheet_->path() : std::string()) +
                  "\": a sequence names frames the sheet does not have; they draw a placeholder");
    // Kept parallel to sequences_, so current_ indexes both; the null entries mean the sprite's
    // own sheet.
    sheets_.resize(sequences_.size());
    select(0);
}

bool Sprite::setSequenceSheet(const std::string& name, ImageSheetPtr sheet) {
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        if (sequences_[i].name != name) continue;
        // Null means a return to the sprite's sheet, so the frames are checked against that one.
        const int count = sheet ? sheet->frameCount() : sheet_ ? sheet_->frameCount() : 0;
        for (int f : sequences_[i].frames)
            if (f < 1 || f > count) {
                log::warn("sprite sequence \"" + name + "\": its sheet lacks frame " + std::to_string(f) +
                          "; it draws a placeholder");
                break;
            }
        // Missing frames only warn; the sheet is assigned all the same. If this is the current
        // sequence, the next draw already uses it, with position and timing untouched.
        sheets_[i] = std::move(sheet);
        return true;
    }
    log::warn("sprite: no sequence \"" + name + "\" to give a sheet");
    return false;
}

// Resets all playback state for a sequence and stops it. The new generation_ tells an advance() in
// progress that its position is no longer valid.
void Sprite::select(std::size_t sequence) {
    current_ = sequence;
    order_ = sequences_[sequence].frames;
    index_ = 0;
    direction_ = 1;
    runs_ = 0;
    elapsed_ = 0;
    playing_ = false;
    ended_ = false;
    ++generation_;
}

bool Sprite::setSequence(const std::string& name) {
    // The first match wins, so a later sequence with a duplicate name cannot be reached by name.
    for (std::size_t i = 0; i < sequences_.size(); ++i)
        if (sequences_[i].name == name) {
            select(i);
            return true;
        }
    log::warn("sprite: no sequence \"" + name + "\"");
    return false;
}

void Sprite::play() {
    if (playing_ || isRemoved()) return;
    // A paused sprite skips this and keeps its frame, elapsed time and run count; only an ended
    // one is rewound.
    if (ended_) {
        std::size_t again = current_;
        select(again);
    }
    // Set before the listeners hear of it, so one that calls pause() on Began has the last word.
    playing_ = true;
    SpriteClock::instance().watch(std::static_pointer_cast<Sprite>(self()));
    tell(SpritePhase::Began);
}

void Sprite::pause() {
    // The clock's list is left alone: advance() ignores a stopped sprite and the next tick drops
    // it. Playing again before then adds no second entry, since watch() looks for duplicates.
    playing_ = false;
}

void Sprite::setFrame(int index) {
    // With 8 frames, 0 gives index 0 and 99 gives index 7.
    index_ = static_cast<std::size_t>(std::clamp(index, 1, numFrames()) - 1);
    elapsed_ = 0;
    // Lets play() go on from the chosen frame instead of rewinding an ended sequence.
    ended_ = false;
    ++generation_;
}

const std::string& Sprite::sequence() const {
    return sequences_[current_].name;
}

int Sprite::sheetFrame() const {
    return order_[index_];
}

ListenerId Sprite::addSpriteListener(Listener fn) {
    return listeners_.add(std::move(fn));
}
void Sprite::removeSpriteListener(ListenerId id) {
    listeners_.remove(id);
}

void Sprite::tell(SpritePhase phase) {
    if (listeners_.empty()) return;
    SpriteEvent event{phase, this};
    auto keep = self();  // a listener may remove the sprite and drop its last owner
    listeners_.dispatch([&](Listener& fn) {
        fn(event);
        return false;
    });
}

// The time is shared among the listed frames, not the steps of a bounce: 400 ms over 4 frames is
// 100 ms each, so a bouncing run of 6 steps takes 600 ms.
double Sprite::frameTime() const {
    const SpriteSequence& s = sequences_[current_];
    return s.time > 0 ? s.time / static_cast<double>(order_.size()) : Clock::kFrameMs;
}

// Adds the scaled time, then takes as many whole frame times from it as fit. With 60 ms frames,
// calls of 25 ms step on the third one (75 ms) and carry 15 ms over, so the pace does not drift.
void Sprite::advance(double ms) {
    if (!playing_ || isRemoved()) return;
    auto keep = self();  // a listener may remove the sprite and drop its last owner
    // A negative timeScale counts as 0: the animation stands still and never runs backwards.
    elapsed_ += ms * std::max(0.0, timeScale);
    // playing_ is tested again each time because step() may end the sequence or a listener may
    // pause it. If the step limit is hit, the remaining time stays in elapsed_ for the next call.
    for (int steps = 0; playing_ && steps < kMaxStepsPerAdvance; ++steps) {
        double d = frameTime();
        if (elapsed_ + kSlackMs < d) break;
        elapsed_ -= d;
        // setFrame(), setSequence() and a play() that restarts an ended sequence all change
        // generation_, so comparing it after step() reveals any of them.
        std::uint64_t before = generation_;
        step();
        if (generation_ != before) break;  // a listener chose another frame or sequence: it starts afresh
    }
}

// Moves on by one frame and reports one phase. Each branch updates the state before tell() and
// does nothing after it, because a listener may switch sequence and replace order_ and index_. A
// bounce over 4 frames visits indices 0, 1, 2, 3, 2, 1 and then closes the run.
void Sprite::step() {
    const SpriteSequence& s = sequences_[current_];
    std::size_t n = order_.size();
    bool bounce = s.loopDirection == LoopDirection::Bounce && n > 2;  // two frames: back and forth is a loop
    if (direction_ > 0 && index_ + 1 < n) {
        ++index_;
        tell(SpritePhase::Next);
        return;
    }
    if (bounce && direction_ > 0) {
        direction_ = -1;
        --index_;
        tell(SpritePhase::Bounce);
        return;
    }
    // Turns back only as far as index 1; index 0 belongs to the start of the next run, otherwise
    // the first frame would show twice in a row.
    if (bounce && index_ > 1) {
        --index_;
        tell(SpritePhase::Next);
        return;
    }
    // The end of one run.
    ++runs_;
    // The count can already be past the limit when setFrame() revived an ended sequence, hence >=
    // and not an equality test.
    if (s.loopCount > 0 && runs_ >= s.loopCount) {
        // A forward sequence stays on its last frame, while a bounce still has to return to its
        // first.
        if (bounce) index_ = 0;
        playing_ = false;
        ended_ = true;
        tell(SpritePhase::Ended);
        return;
    }
    index_ = 0;
    direction_ = 1;
    tell(SpritePhase::Loop);
}

// Bounds and drawing both come through here, so they agree on the sheet when a sequence has its
// own.
const ImageSheetPtr& Sprite::currentSheet() const {
    const ImageSheetPtr& own = sheets_[current_];
    return own ? own : sheet_;
}

const SheetFrame* Sprite::currentFrame() const {
    const ImageSheetPtr& sheet = currentSheet();
    return sheet ? sheet->frame(sheetFrame()) : nullptr;
}

double Sprite::width() const {
    // The size follows the frame on show, so it can change while the sprite plays; without a frame
    // it is 0.
    const SheetFrame* f = currentFrame();
    return f ? f->width : 0;
}

double Sprite::height() const {
    const SheetFrame* f = currentFrame();
    return f ? f->height : 0;
}

Bounds Sprite::localBounds() const {
    double w = width(), h = height();
    // The anchor is the local origin: a 64 by 32 frame anchored at 0.5, 0.5 spans -32 to 32 and
    // -16 to 16.
    return {-anchorX * w, -anchorY * h, (1 - anchorX) * w, (1 - anchorY) * h};
}

void Sprite::drawSelf(DrawContext& ctx, const Matrix& m, double a) {
    const ImageSheetPtr& sheet = currentSheet();
    if (!sheet) return;
    sheet->drawFrame(ctx, m, localBounds(), sheetFrame(), fillWith(a), blendMode);
}

void Sprite::describe(std::ostream& out) const {
    out << " sequence=\"" << sequence() << "\" frame=" << frame() << (playing_ ? " playing" : "");
}

}  // namespace engine
