// Alerts drawn by us: a dimming cover that swallows touches and a centred box, in a layer kept in front.
#include "engine/native/alert.hpp"

#include <algorithm>
#include <memory>

#include "engine/core/frame_hooks.hpp"
#include "engine/core/log.hpp"
#include "engine/display/display.hpp"
#include "engine/native/engine_state.hpp"
#include "engine/widget/button.hpp"
#include "engine/widget/theme.hpp"

namespace engine::native {
namespace {

// Keeps the open alerts of the running engine and draws them as ordinary display objects.
// showAlert records an entry, builds its view and puts it in a shared layer. A button click,
// answerAlert and cancelAlert all end in close, which drops the entry, removes the view and posts
// the answer to the listener. The display tree owns the views and the entries only watch them, so
// the list is pruned before it is searched or reported.
struct Entry {
    AlertInfo info;
    std::weak_ptr<DisplayObject> view;
    std::function<void(const AlertEvent&)> listener;
};

struct AlertState {
    std::vector<Entry> entries;  // back to front
    // Raised before use, so the first alert gets 1 and 0 stays the empty handle.
    std::uint64_t nextId = 0;
    // Weak, so a layer that went away with its stage is noticed and made again.
    std::weak_ptr<DisplayObject> layer;
};

// The layer of alerts, made on first use and moved to the front of the stage layer every frame, so a
// loading overlay put up after an alert never hides it.
Group& alertLayer() {
    AlertState& s = perEngine<AlertState>();
    auto layer = std::dynamic_pointer_cast<Group>(s.layer.lock());
    if (!layer || layer->isRemoved()) {
        layer = display::newGroup(nullptr);
        layer->name = "alerts";
        s.layer = layer;
    }
    // The hook is added once per process while the state is per engine; this works because the
    // hook looks up the current engine's layer each time it runs.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        FrameHooks::instance().add(FramePhase::Transitions, [](double) { bringAlertsToFront(); });
    }
    layer->toFront();
    return *layer;
}

// A view can also leave the screen without close, for example with its layer. Its entry is then
// dropped and its listener is not called.
void prune(AlertState& s) {
    s.entries.erase(std::remove_if(s.entries.begin(), s.entries.end(),
                                   [](const Entry& e) {
                                       auto v = e.view.lock();
                                       return !v || v->isRemoved();
                                   }),
                    s.entries.end());
}

// Takes the alert off the screen and hands its listener the answer at the next async phase.
bool close(AlertHandle handle, AlertEvent answer) {
    AlertState& s = perEngine<AlertState>();
    prune(s);
    auto it = std::find_if(s.entries.begin(), s.entries.end(),
                           [&](const Entry& e) { return e.info.handle == handle; });
    if (it == s.entries.end()) return false;
    // Checked before anything changes, so a wrong index leaves the alert open: with two buttons, 1
    // and 2 pass while 0 and 3 return false.
    if (answer.action == "clicked" &&
        (answer.index < 1 || answer.index > static_cast<int>(it->info.buttons.size())))
        return false;
    // The entry leaves the list before its view is removed, so a second answer to the same handle
    // finds nothing and returns false.
    Entry entry = std::move(*it);
    s.entries.erase(it);
    if (auto v = entry.view.lock()) v->removeSelf();
    // The listener and answer are moved or copied into the closure because the entry ends with
    // this call.
    if (entry.listener) postToLoop([listener = std::move(entry.listener), answer] { listener(answer); });
    return true;
}

// Inserts from back to front: cover, box, texts, buttons. The handle in `info` must already be
// set, as the buttons capture it.
GroupPtr buildView(const AlertInfo& info) {
    const double W = display::contentWidth(), H = display::contentHeight();
    auto view = Group::create();
    view->name = "alert";
    // Three times the content size around its centre reaches from -W to 2W, so margins beside the
    // content area are covered too.
    auto cover = Rect::create(W * 3, H * 3);
    cover->x = W / 2;
    cover->y = H / 2;
    cover->fill = Paint::solid(Color::rgb(0, 0, 0, 0.5));
    cover->isHitTestable = true;
    cover->addTouchListener([](const TouchEvent&) { return true; });
    cover->addTapListener([](const TapEvent&) { return true; });
    view->insert(cover);

    // A content width of 320 gives a box of 256; from 525 up it stays at 420.
    const double bw = std::min(W * 0.8, 420.0), pad = 16, buttonH = 34;
    TextDef titleDef;
    titleDef.text = info.title;
    titleDef.fontSize = 17;
    titleDef.width = bw - 2 * pad;
    titleDef.align = TextAlign::Center;
    auto title = Text::create(titleDef);
    title->name = "alertTitle";
    TextDef messageDef;
    messageDef.text = info.message;
    messageDef.width = bw - 2 * pad;
    messageDef.align = TextAlign::Center;
    messageDef.color = Color::grey(0.85);
    std::shared_ptr<Text> message;
    double bh = 0;
    // A long message (a database error's text) gets smaller type, so the buttons stay on the screen.
    for (double size : {13.0, 11.0, 9.0, 7.0}) {
        // The height is known only once the text is laid out, so each size makes a new Text. If
        // none fits, the one at size 7 is kept.
        messageDef.fontSize = size;
        message = Text::create(messageDef);
        // Adds up the rows from top to bottom. A title 20 high and a message 100 high give 16 + 20
        // + 10 + 100 + 18 + 34 + 14 = 212.
        bh = pad + title->height() + 10 + message->height() + 18 + buttonH + 14;
        if (bh <= H * 0.95) break;
    }
    message->name = "alertMessage";

    // Still too tall: the top goes off the screen rather than the buttons.
    double top = std::min(H / 2 - bh / 2, H * 0.98 - bh);
    auto box = RoundedRect::create(bw, bh, 10);
    box->x = W / 2;
    box->y = top + bh / 2;
    box->fill = Paint::solid(Color::rgb(0.15, 0.16, 0.18));
    box->strokeWidth = 1;
    box->strokeColor = widget::theme::kStroke;
    view->insert(box);
    title->x = W / 2;
    // Anchored at its top edge, so the message can be placed by adding the title's height.
    title->anchorY = 0;
    title->y = top + pad;
    title->fill = Paint::solid(widget::theme::kLabel);
    view->insert(title);
    message->x = W / 2;
    message->anchorY = 0;
    message->y = title->y + title->height() + 10;
    message->fill = Paint::solid(Color::grey(0.85));
    view->insert(message);

    const int n = static_cast<int>(info.buttons.size());
    // showAlert ensures at least one button, so n is not zero. A 256 wide box with two buttons
    // gives (256 - 32 - 12) / 2 = 106 each.
    const double gap = 12, bwEach = std::max(24.0, (bw - 2 * pad - (n - 1) * gap) / n);
    for (int i = 0; i < n; ++i) {
        widget::ButtonDef b;
        b.id = "alertButton" + std::to_string(i + 1);
        b.label = info.buttons[i];
        b.width = bwEach;
        b.height = buttonH;
        // Finds the button's centre: with W at 320 and the widths above, 160 - 128 + 16 + 53 =
        // 101, and the second is 118 further on, at 219.
        b.x = W / 2 - bw / 2 + pad + bwEach / 2 + i * (bwEach + gap);
        b.y = top + bh - 14 - buttonH / 2;
        b.fillDefault = widget::theme::kFace;
        b.fillOver = widget::theme::kAccent;
        b.fontSize = 14;
        // Copied for the lambda, which outlives `info`.
        AlertHandle handle = info.handle;
        int index = i + 1;
        b.onRelease = [handle, index](const widget::ButtonEvent&) {
            close(handle, AlertEvent{"clicked", index});
        };
        view->insert(widget::Button::create(b));
    }
    return view;
}

}  // namespace

AlertHandle showAlert(const std::string& title, const std::string& message,
                      const std::vector<std::string>& buttons,
                      std::function<void(const AlertEvent&)> listener) {
    if (!Stage::exists()) {
        log::error("an alert \"" + title + "\" was asked for with no engine running");
        return {};
    }
    AlertState& s = perEngine<AlertState>();
    prune(s);
    Entry entry;
    entry.info.handle = AlertHandle{++s.nextId};
    entry.info.title = title;
    entry.info.message = message;
    entry.info.buttons = buttons.empty() ? std::vector<std::string>{"OK"} : buttons;
    entry.listener = std::move(listener);
    GroupPtr view = buildView(entry.info);
    alertLayer().insert(view);
    entry.view = view;
    // Read before the entry is moved into the list.
    AlertHandle handle = entry.info.handle;
    s.entries.push_back(std::move(entry));
    return handle;
}

void bringAlertsToFront() {
    if (!Stage::exists()) return;
    auto l = perEngine<AlertState>().layer.lock();
    Group& top = Stage::current().stageLayer();
    // Moves the layer only when something else is last in the stage layer, so most frames leave
    // the order alone.
    if (l && !l->isRemoved() && l->parent() == &top && top.numChildren() > 0 &&
        top.child(top.numChildren() - 1) != l.get())
        l->toFront();
}

// Index 0 is allowed here because close checks the range for "clicked" only.
bool cancelAlert(AlertHandle handle) {
    return close(handle, AlertEvent{"cancelled", 0});
}

bool answerAlert(AlertHandle handle, int index) {
    return close(handle, AlertEvent{"clicked", index});
}

std::vector<AlertInfo> openAlerts() {
    AlertState& s = perEngine<AlertState>();
    prune(s);
    std::vector<AlertInfo> out;
    // Entries are stored oldest first, so walking backwards puts the newest alert first.
    for (auto it = s.entries.rbegin(); it != s.entries.rend(); ++it) out.push_back(it->info);
    return out;
}

}  // namespace engine::native
