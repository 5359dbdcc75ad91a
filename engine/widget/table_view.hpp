// A vertical list of rows drawn by a render callback: categories stay at the top, rows report touches.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/group.hpp"
#include "engine/time/transition.hpp"
#include "engine/widget/clip_group.hpp"
#include "engine/widget/scroll_motion.hpp"
#include "engine/widget/scroll_view.hpp"
#include "engine/widget/scroller.hpp"
#include "engine/widget/ticker.hpp"
#include "engine/widget/wheel.hpp"

namespace engine {
class Rect;
}

namespace engine::widget {

class TableView;

struct RowDef {
    std::string id;
    double rowHeight = 40;
    // A category row (a header) stays at the top while the rows under it scroll by.
    bool isCategory = false;
    Color rowColorDefault = Color::rgb(0.20, 0.21, 0.24), rowColorOver = Color::rgb(0.36, 0.38, 0.43);
    Color lineColor = Color::rgb(0.28, 0.28, 0.31);
    std::any params;  // whatever the game wants to find again when the row is drawn or touched
};

class TableRow {
  public:
    int index() const { return index_; }  // 1-based, its place now
    const std::string& id() const { return def_.id; }
    std::any& params() { return def_.params; }
    const std::any& params() const { return def_.params; }
    double height() const { return def_.rowHeight; }
    double width() const { return width_; }
    bool isCategory() const { return def_.isCategory; }
    // Where the render callback draws, (0, 0) at the row's top-left corner; null until the row is drawn.
    Group* view() const { return view_.get(); }
    void setRowColor(Color normal, Color over);

  private:
    friend class TableView;
    RowDef def_;
    int index_ = 0;
    double width_ = 0;
    double top_ = 0;  // in the list, before scrolling
    GroupPtr group_;  // background, line and view
    std::shared_ptr<Rect> background_;
    GroupPtr view_;
    bool pressed_ = false;
};

struct RowRenderEvent {
    TableView* table = nullptr;
    TableRow* row = nullptr;
};

struct RowTouchEvent {
    // "press" (finger down), "release" and then "tap" (lifted without moving), "swipeLeft", "swipeRight",
    // "cancelled" (the touch became a scroll).
    std::string phase;
    TableView* table = nullptr;
    TableRow* row = nullptr;
    double x = 0, y = 0;
};

struct TableViewDef {
    std::string id;
    double x = 0, y = 0;  // centre
    double width = 300, height = 400;
    bool hideBackground = false;
    Color backgroundColor = Color::rgb(0.12, 0.12, 0.14);
    bool noLines = false;
    bool hideScrollBar = false;
    bool isLocked = false;
    bool isBounceEnabled = true;
    double friction = 0.972;
    double topPadding = 0, bottomPadding = 0;
    std::function<void(const RowRenderEvent&)> onRowRender;
    std::function<void(const RowTouchEvent&)> onRowTouch;
    std::function<void(const ScrollEvent&)> listener;
};

class TableView : public Group, public Scroller {
  public:
    static std::shared_ptr<TableView> create(const TableViewDef& def);

    // Appends a row; rows are drawn (onRowRender) when they first come into view.
    TableRow& insertRow(const RowDef& def);
    // 1-based; false for an index out of range.
    bool deleteRow(int index);
    void deleteAllRows();
    std::size_t numRows() const { return rows_.size(); }
    TableRow* row(int index) const;
    // Draws every drawn row again: their views are emptied and onRowRender runs for each.
    void reloadData();
    // Brings row `index` to the top (as far as the list allows) over `timeMs`.
    void scrollToIndex(int index, double timeMs = 400, std::function<void()> onComplete = {});
    void scrollToOffset(double offset, double timeMs = 400, std::function<void()> onComplete = {});
    double contentOffset() const { return motion_.y.offset; }
    double contentHeight() const { return contentHeight_; }
    void setIsLocked(bool locked) { def_.isLocked = locked; }
    bool isMoving() const { return !motion_.atRest() || dragging_; }

    bool scrollsAlong(double dx, double dy) const override;
    void takeFocus(const TouchEvent& event) override;
    void scrollBy(double dx, double dy) override;

    double width() const override { return def_.width; }
    double height() const override { return def_.height; }
    const char* kind() const override { return "tableView"; }

  protected:
    explicit TableView(const TableViewDef& def) : def_(def) {}
    void onRemoved() override;

  private:
    void build();
    void layout();
    void render(TableRow& row);
    void renumber();
    TableRow* rowAt(Vec2 content) const;
    bool onTouch(const TouchEvent& e);
    void pressRow(bool pressed);
    void sendRow(const char* phase, const TouchEvent& e);
    void startMomentum();
    void tick(double ms);
    void emit(const char* phase, int limit = 0);
    TableViewDef def_;
    std::vector<std::shared_ptr<TableRow>> rows_;
    std::shared_ptr<Rect> background_;
    std::shared_ptr<ClipGroup> viewport_;
    GroupPtr content_, rowsLayer_, categoriesLayer_;
    std::shared_ptr<Rect> bar_;
    ScrollMotion motion_;
    Ticker ticker_;
    WheelWatch wheel_;
    TransitionHandle tween_;
    double contentHeight_ = 0;
    bool laying_ = false, relayout_ = false;
    bool tracking_ = false, dragging_ = false, swiped_ = false;
    std::shared_ptr<TableRow> touched_;
};

using TableViewPtr = std::shared_ptr<TableView>;

TableViewPtr newTableView(Group* parent, const TableViewDef& def);

}  // namespace engine::widget
