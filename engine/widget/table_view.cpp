// Table view: row layout and lazy drawing, sticky categories, row touch phases, scrolling and momentum.
#include "engine/widget/table_view.hpp"

#include <algorithm>
#include <cmath>

#include "engine/display/display.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/stage.hpp"
#include "engine/widget/scroll_parts.hpp"
#include "engine/widget/theme.hpp"

namespace engine::widget {

// Keeps a list of rows, draws them when they come near the view and scrolls them by touch,
// momentum, wheel or timed moves. motion_ holds the scroll offset, and whatever changes it calls
// layout(), which restacks the rows, draws new ones through render(), pins the current category
// and places the bar. onTouch() decides whether a touch is a tap, a swipe or a drag, and a drag
// hands over to startMomentum() and tick(). Callbacks may change the list while it is being worked
// on, so shared pointers keep rows alive and layout() repeats when it is called from within
// itself.
void TableRow::setRowColor(Color normal, Color over) {
    def_.rowColorDefault = normal;
    def_.rowColorOver = over;
    if (background_) background_->fill = Paint::solid(pressed_ ? over : normal);
}

TableViewPtr TableView::create(const TableViewDef& def) {
    TableViewPtr t(new TableView(def));
    t->name = def.id;
    t->x = def.x;
    t->y = def.y;
    t->build();
    TableView* raw = t.get();
    t->addTouchListener([raw](const TouchEvent& e) { return raw->onTouch(e); });
    return t;
}

TableViewPtr newTableView(Group* parent, const TableViewDef& def) {
    return display::place(parent, TableView::create(def));
}

void TableView::build() {
    ScrollLayers layers =
        insertScrollLayers(*this, def_.width, def_.height, def_.hideBackground, def_.backgroundColor);
    background_ = layers.background;
    viewport_ = layers.viewport;
    content_ = layers.content;
    rowsLayer_ = Group::create();
    categoriesLayer_ = Group::create();
    content_->insert(rowsLayer_);
    // Inserted after the rows' layer so that a pinned category is drawn over the rows passing
    // beneath it.
    content_->insert(categoriesLayer_);
    bar_ = Rect::create(3, 10);
    insertScrollBar(*this, bar_);
    motion_.x.enabled = false;
    motion_.friction = def_.friction;
    motion_.bounce = def_.isBounceEnabled;
    layout();
}

void TableView::onRemoved() {
    ticker_.stop();
    touched_.reset();
    rows_.clear();
    Group::onRemoved();
}

// The returned reference stays good while the table holds the row, since rows_ stores pointers and
// growing it moves no row. layout() may draw the row at once, so onRowRender can run before this
// returns; what it needs must already be in `def`.
TableRow& TableView::insertRow(const RowDef& def) {
    auto row = std::make_shared<TableRow>();
    row->def_ = def;
    row->width_ = def_.width;
    rows_.push_back(row);
    renumber();
    layout();
    return *row;
}

bool TableView::deleteRow(int index) {
    if (index < 1 || index > static_cast<int>(rows_.size())) return false;
    // This copy keeps the row alive after the erase, while its group is taken off the display.
    auto row = rows_[index - 1];
    rows_.erase(rows_.begin() + (index - 1));
    if (touched_ == row) touched_.reset();
    if (row->group_) row->group_->removeSelf();
    renumber();
    layout();
    return true;
}

void TableView::deleteAllRows() {
    // The list is emptied before the groups are removed, so the table no longer refers to the rows
    // being taken down.
    auto rows = std::move(rows_);
    rows_.clear();
    touched_.reset();
    for (auto& r : rows)
        if (r->group_) r->group_->removeSelf();
    motion_.jumpTo(0, 0);
    layout();
}

TableRow* TableView::row(int index) const {
    if (index < 1 || index > static_cast<int>(rows_.size())) return nullptr;
    return rows_[index - 1].get();
}

// Keeps index_ equal to the position in rows_ plus one. render(), layout() and onTouch() use
// index_ to look rows up, so this must run after an insert or erase and before layout().
void TableView::renumber() {
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->index_ = static_cast<int>(i) + 1;
}

// The first call builds the group with its background and line; later calls replace just view_, so
// a redraw starts from an empty group and leaves the background as it was.
void TableView::render(TableRow& row) {
    if (!row.group_) {
        row.group_ = Group::create();
        row.group_->name = row.def_.id;
        row.background_ = Rect::create(row.width_, row.def_.rowHeight);
        row.background_->anchorX = row.background_->anchorY = 0;
        row.background_->fill = Paint::solid(row.def_.rowColorDefault);
        row.group_->insert(row.background_);
        if (!def_.noLines) {
            auto line = Rect::create(row.width_, 1);
            line->anchorX = 0;
            line->anchorY = 1;
            // With its anchor at the bottom, the line fills the row's last unit: from 39 to 40 in
            // a row 40 high.
            line->y = row.def_.rowHeight;
            line->fill = Paint::solid(row.def_.lineColor);
            row.group_->insert(line);
        }
        (row.def_.isCategory ? categoriesLayer_ : rowsLayer_)->insert(row.group_);
    }
    if (row.view_) row.view_->removeSelf();
    row.view_ = Group::create();
    row.group_->insert(row.view_);
    if (def_.onRowRender) {
        // onRowRender may delete this very row; the extra reference keeps `row` valid until the
        // callback returns.
        auto keep = rows_[row.index_ - 1];
        def_.onRowRender(RowRenderEvent{this, &row});
    }
}

void TableView::reloadData() {
    // Rows not yet drawn are skipped and left to layout(). The size is read again on each pass
    // because the callback can shorten the list.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        auto row = rows_[i];  // the callback may delete rows
        if (row->group_ && row->index_ > 0 && !isRemoved()) render(*row);
    }
    layout();
}

void TableView::layout() {
    // A callback run by render() can insert or delete rows and so come back here. The inner call
    // just asks for another pass, and the outer one does it once the callback has returned.
    if (laying_) {
        relayout_ = true;
        return;
    }
    laying_ = true;
    do {
        relayout_ = false;
        double top = def_.topPadding;
        // Tops add up from the padding: with a top padding of 10 and two rows of 40 they are 10
        // and 50, and the content ends at 90 plus the bottom padding.
        for (auto& r : rows_) {
            r->top_ = top;
            top += r->def_.rowHeight;
        }
        contentHeight_ = top + def_.bottomPadding;
        // Content shorter than the view gets a range of 0: 90 units in a view of 400 would
        // otherwise give -310.
        motion_.y.max = std::max(0.0, contentHeight_ - def_.height);
        const double offset = motion_.y.offset, h = def_.height;
        // Rows are drawn half a screen before they show, and kept once drawn.
        const double from = offset - h / 2, to = offset + h * 1.5;
        TableRow* sticky = nullptr;
        TableRow* nextCategory = nullptr;
        for (auto& r : rows_) {
            if (!r->def_.isCategory) continue;
            // The last category at or above the view's top becomes sticky. The floor of 0 keeps a
            // category at the very top sticky while a bounce makes the offset negative.
            if (r->top_ <= std::max(0.0, offset))
                sticky = r.get();
            else if (!nextCategory && sticky)
                nextCategory = r.get();
        }
        if (sticky) {
            nextCategory = nullptr;
            // index_ is 1-based, so used as a 0-based position it already means the row after the
            // sticky one.
            for (std::size_t i = sticky->index_; i < rows_.size(); ++i)
                if (rows_[i]->def_.isCategory) {
                    nextCategory = rows_[i].get();
                    break;
                }
        }
        // Stops as soon as a callback asks for another pass, because `sticky` and `nextCategory`
        // are raw pointers and may name a deleted row by then.
        for (std::size_t i = 0; i < rows_.size() && !relayout_; ++i) {
            auto r = rows_[i];
            bool visible = r->top_ < to && r->top_ + r->def_.rowHeight > from;
            if (!r->group_ && (visible || r.get() == sticky)) render(*r);
        }
        // In a do-while loop `continue` goes to the condition, which is true here, so tops and
        // categories are worked out afresh before anything is placed.
        if (relayout_) continue;
        content_->y = -offset;
        for (auto& r : rows_) {
            if (!r->group_) continue;
            double y = r->top_;
            if (r.get() == sticky) {
                y = std::max(r->top_, offset);
                // The next category pushes the pinned one out: with the next at 300, a header 40
                // high and an offset of 280, y is 260 and the header sits 20 units above the
                // view's top.
                if (nextCategory) y = std::min(y, nextCategory->top_ - r->def_.rowHeight);
            }
            r->group_->y = y;
            // Rows wholly outside the view are hidden: cheaper to draw, and never hit.
            r->group_->isVisible = y < offset + h && y + r->def_.rowHeight > offset;
        }
    } while (relayout_);
    laying_ = false;
    bool showBar = !def_.hideScrollBar && isMoving() && motion_.y.max > 0;
    bar_->isVisible = showBar;
    if (showBar) {
        const double w = def_.width, h = def_.height;
        BarSpan bar = barSpan(h, motion_.y.max, motion_.y.offset);
        bar_->setHeight(bar.length);
        bar_->x = w / 2 - 2;
        bar_->y = -h / 2 + bar.start;
    }
}

// Categories are tested where they are drawn, which may be pinned, and plain rows where they lie
// in the list. Ranges exclude their lower edge, so a shared border belongs to the row below; a
// point in the padding gives null.
TableRow* TableView::rowAt(Vec2 contentPoint) const {
    Vec2 p = content_->contentToLocal(contentPoint);
    // Categories lie over the rows: the sticky header takes touches first.
    for (const auto& r : rows_)
        if (r->def_.isCategory && r->group_ && r->group_->isVisible && p.y >= r->group_->y &&
            p.y < r->group_->y + r->def_.rowHeight)
            return r.get();
    for (const auto& r : rows_)
        if (!r->def_.isCategory && p.y >= r->top_ && p.y < r->top_ + r->def_.rowHeight) return r.get();
    return nullptr;
}

bool TableView::scrollsAlong(double dx, double dy) const {
    return !def_.isLocked && std::fabs(dy) >= std::fabs(dx);
}

void TableView::emit(const char* phase, int limit) {
    if (!def_.listener || isRemoved()) return;
    ScrollEvent e = scrollEvent(phase, this, 0, limit);
    auto keep = self();
    def_.listener(e);
}

void TableView::pressRow(bool pressed) {
    if (!touched_ || !touched_->background_) return;
    touched_->pressed_ = pressed;
    touched_->background_->fill =
        Paint::solid(pressed ? touched_->def_.rowColorOver : touched_->def_.rowColorDefault);
}

void TableView::sendRow(const char* phase, const TouchEvent& e) {
    if (!touched_ || !def_.onRowTouch || isRemoved()) return;
    // The handler may delete the row, which resets touched_, so the event points into this copy
    // instead.
    auto keepRow = touched_;
    auto keepSelf = self();
    def_.onRowTouch(RowTouchEvent{phase, this, keepRow.get(), e.x, e.y});
}

void TableView::takeFocus(const TouchEvent& e) {
    if (tween_) transition::cancel(tween_);
    ticker_.stop();
    pressRow(false);
    touched_.reset();
    Stage::current().setFocus(this, e.id);
    tracking_ = dragging_ = true;
    swiped_ = false;
    // The drag starts from where the finger went down, not from where it is now, so the travel
    // made before the takeover counts too.
    motion_.beginDrag({e.xStart, e.yStart}, e.time);
    motion_.dragTo({e.x, e.y}, e.time);
    layout();
    emit("began");
}

// tracking_ marks a touch that began here or was taken over. Within it dragging_ and swiped_
// exclude each other: once one is set, the touch is no longer tested for the other and can't end
// as a tap.
bool TableView::onTouch(const TouchEvent& e) {
    switch (e.phase) {
        case TouchPhase::Began: {
            if (tween_) transition::cancel(tween_);
            ticker_.stop();
            motion_.stop();
            Stage::current().setFocus(this, e.id);
            tracking_ = true;
            dragging_ = swiped_ = false;
            TableRow* r = rowAt({e.x, e.y});
            // Swaps the raw pointer for the owning one, so the touched row outlives a deletion. If
            // the "began" listener deletes it, touched_ is reset and the two calls after it do
            // nothing.
            touched_ = r ? rows_[r->index_ - 1] : nullptr;
            emit("began");
            pressRow(true);
            sendRow("press", e);
            return true;
        }
        case TouchPhase::Moved: {
            if (!tracking_) return false;
            double dx = e.x - e.xStart, dy = e.y - e.yStart;
            if (!dragging_ && !swiped_) {
                // Swipes are tested before drags: a travel of (-35, 10) is a "swipeLeft", while
                // (4, 7) passes the drag slop of 6 and scrolls.
                if (std::fabs(dx) >= theme::kSwipeDistance && std::fabs(dx) > std::fabs(dy)) {
                    swiped_ = true;
                    pressRow(false);
                    sendRow(dx < 0 ? "swipeLeft" : "swipeRight", e);
                } else if (std::fabs(dy) > theme::kDragSlop && scrollsAlong(dx, dy)) {
                    dragging_ = true;
                    pressRow(false);
                    // Must come before the reset, since sendRow() reports the row held in
                    // touched_.
                    sendRow("cancelled", e);
                    touched_.reset();
                    motion_.beginDrag({e.xStart, e.yStart}, e.time);
                }
            }
            if (dragging_) {
                motion_.dragTo({e.x, e.y}, e.time);
                layout();
            }
            emit("moved");
            return true;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            if (!tracking_) return false;
            tracking_ = false;
            if (dragging_) {
                motion_.endDrag(e.time);
                dragging_ = false;
                startMomentum();
            } else if (!swiped_) {
                pressRow(false);
                // A finger that wandered off (a locked list) is no tap.
                bool still = std::hypot(e.x - e.xStart, e.y - e.yStart) <= theme::kTapSlop;
                // A travel of (8, 6) measures exactly 10 and still counts as a tap.
                if (e.phase == TouchPhase::Ended && still) {
                    sendRow("release", e);
                    // sendRow() checks touched_ again, so a "release" handler that deletes the row
                    // also prevents the "tap".
                    sendRow("tap", e);
                } else {
                    sendRow("cancelled", e);
                }
            }
            touched_.reset();
            emit("ended");
            return true;
        }
    }
    return false;
}

void TableView::startMomentum() {
    layout();
    if (motion_.atRest()) return;
    // The frame callback holds a weak pointer, so a running scroll doesn't keep the table alive
    // and a table already gone is skipped.
    std::weak_ptr<DisplayObject> weak = self();
    ticker_.start([weak](double ms) {
        if (auto s = weak.lock()) static_cast<TableView*>(s.get())->tick(ms);
    });
}

void TableView::tick(double ms) {
    if (isRemoved()) {
        ticker_.stop();
        return;
    }
    bool moving = motion_.step(ms);
    int limit = motion_.takeLimitY();
    layout();
    if (limit) emit("moved", limit);
    if (!moving) {
        // The ticker stops before "stopped" goes out, so a listener that starts another scroll
        // doesn't have it cut short.
        ticker_.stop();
        layout();
        emit("stopped");
    }
}

void TableView::scrollToOffset(double offset, double timeMs, std::function<void()> onComplete) {
    if (tween_) transition::cancel(tween_);
    ticker_.stop();
    layout();
    // An offset beyond the list is pulled in: content of 1000 in a view of 400 has a maximum of
    // 600, so asking for 900 goes to 600 and -50 goes to 0.
    double target = std::clamp(offset, 0.0, motion_.y.max);
    if (timeMs <= 0) {
        motion_.jumpTo(0, target);
        layout();
        if (onComplete) onComplete();
        return;
    }
    motion_.stop();
    TableView* raw = this;
    tween_ = easeOffsets(
        self(), {motion_.y.offset}, {target}, timeMs,
        [raw](const std::vector<double>& v) {
            raw->motion_.y.offset = v[0];
            raw->layout();
        },
        [raw, onComplete] {
            // Cleared before onComplete, which may start another scroll and store its own handle
            // here.
            raw->tween_ = {};
            raw->layout();
            if (onComplete) onComplete();
        });
}

void TableView::scrollToIndex(int index, double timeMs, std::function<void()> onComplete) {
    TableRow* r = row(index);
    if (!r) {
        // An unknown index scrolls nowhere but still completes, so a caller waiting for the
        // callback goes on.
        if (onComplete) onComplete();
        return;
    }
    // Taking the padding off makes the first row map to offset 0, with the padding still showing
    // above it.
    scrollToOffset(r->top_ - def_.topPadding, timeMs, std::move(onComplete));
}

}  // namespace engine::widget

namespace engine::widget {

void TableView::scrollBy(double, double dy) {
    if (dragging_ || def_.isLocked) return;
    // A time of 0 jumps straight there, ending any momentum or timed scroll. The sideways part is
    // ignored.
    scrollToOffset(motion_.y.offset + dy, 0);
}

}  // namespace engine::widget
