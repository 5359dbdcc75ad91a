// The hub's profile panel: the strip that slides down with the rank, progress and connection status.
#include "app/nubix/mod_nubix.hpp"
#include "app/save/online.hpp"
#include "app/save/progress_sync.hpp"
#include "app/save/save_store.hpp"
#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/settings.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/display/display.hpp"
#include "engine/display/image.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/widget/button.hpp"
#include "menu/hub.hpp"
#include "menu/hub_names.hpp"
#include "menu/menu_scene.hpp"
#include "menu/ui.hpp"

namespace qv::menu {

namespace n = hubnames;

// Lays everything out inside one group in its closed position, so that toggleProfilePanel can open
// it by moving the group alone. The open flag goes back to 0 here because a new group starts at y
// 0, which is the closed place.
void Hub::buildProfilePanel() {
    const auto& sh = shell::shellState();
    const double W = sh.W, H = sh.H;
    profilePanelOpen_ = 0;
    profilePanel_ = engine::display::newGroup(&s_.view());
    profilePanel_->name = n::kProfilePanel;
    auto& p = *profilePanel_;
    // With H = 320 the box is 134.4 high and centred at -43.48, so its lower edge is at 23.72. The
    // strip lands at 12.52, on screen, and the upper row at -29.08, above the top edge until the
    // slide adds 96 and brings it to 66.92.
    const double boxH = 0.42 * H, boxY = 1 - 0.139 * H;
    const double stripY = boxY + boxH / 2 - 0.035 * H;  // the strip on screen while closed
    const double upperY = stripY - 0.13 * H;            // shown once the panel slides down

    engine::widget::ButtonDef def;
    def.id = n::kProfileButton;
    def.x = W / 2;
    def.y = boxY;
    def.width = 0.8 * W;
    def.height = boxH;
    def.defaultFile = def.overFile = "images/blankBox.png";
    def.onRelease = [this](const engine::widget::ButtonEvent&) { toggleProfilePanel(); };
    // The label stands on its tab above the box's picture: grey 0.9, 0.1 while the box is pressed.
    auto labelRef = std::make_shared<std::weak_ptr<engine::Text>>();
    // The label has to be created after the button to be drawn over it, yet the handler is needed
    // before the button exists. The shared cell bridges this: it is filled once the label is made,
    // and an event that finds no label does nothing.
    def.onEvent = [labelRef](const engine::widget::ButtonEvent& e) {
        if (auto t = labelRef->lock()) t->setFillColor(e.target && e.target->isPressed() ? 0.1 : 0.9);
    };
    engine::widget::newButton(&p, def);
    // The tab is centred at 1 - 0.264 H. The open slide of 0.3 H takes it to 1 + 0.036 H, exactly
    // where the strip stands while the panel is closed.
    auto tab = engine::display::newRoundedRect(&p, W / 2, boxY - 0.125 * H, 0.12 * W, 0.05 * H, 4);
    tab->setFillColor(0.5, 0.5, 0.5, 0.5);
    auto label = ui::text(p, "Profile", W / 2, boxY - 0.125 * H, 12);
    label->setFillColor(0.9);
    label->name = n::kProfileLabel;
    *labelRef = label;

    auto icon = engine::display::newImageRect(&p, "images/menuIcon.png", 0.05 * H, 0.05 * H);
    icon->x = 0.14 * W;
    icon->y = stripY;

    // The hand hangs in the view rather than in the panel, so it would not move with the slide;
    // toggleProfilePanel removes it at the first tap.
    if (!g_.collectTable.firstTimeProfileMenu.value_or(false)) {
        auto hand = engine::display::newImageRect(&s_.view(), "images/handPoint.png", 35, 42);
        hand->name = n::kHandPointer;
        hand->x = 0.5 * W;
        hand->y = 0.07 * H + 24;
        handPointer_ = hand;
        keepLooping(hand, [](bool shrink, engine::TransitionDef& d) {
            d.props.xScale = d.props.yScale = shrink ? 0.8 : 1.0;
            d.time = 1000;
            return std::string(shrink ? "handShrink" : "handGrow");
        });
    }

    buildRank(p, upperY);
    buildProgress(p, upperY);
    // The status button's handlers return at once while this flag is set, so a value left standing
    // would make them ignore taps.
    s_.menuBusy = false;

    // Name and e-mail: plain text; the name cut by its measured width at size 8.
    const std::string name = plainText(g_.name);
    // An invisible text used as a ruler: cutName calls back with candidate strings and gets their
    // drawn width. The limit is 130.5 at W = 480. The ruler must use the same size 8 as the real
    // text and is removed once the cut is known.
    auto probe = ui::text(p, name, 0, 0, 8);
    probe->isVisible = false;
    const std::string shown = cutName(name, 0.271875 * W, [&probe](const std::string& t) {
        probe->setText(t);
        return probe->width();
    });
    probe->removeSelf();
    auto nameText = ui::text(p, shown, 0.56 * W, stripY, 8, engine::TextAlign::Center, 0.5 * W);
    nameText->name = n::kProfileName;
    auto email =
        ui::text(p, plainText(g_.email), 0.56 * W, stripY - 0.045 * H, 6, engine::TextAlign::Center, 380);
    email->name = n::kProfileEmail;

    // Sits in the upper row, so it can be reached only with the panel open. Its height is a share
    // of W, not H, which keeps the button's proportions on any screen shape.
    qv::ui::newPictureButton(&p, {.id = n::kLogoutButton,
                                  .label = "Logout",
                                  .art = "blueButton",
                                  .x = 0.5 * W,
                                  .y = upperY,
                                  .width = 0.156 * W,
                                  .height = 0.07 * W,
                                  .fontSize = 11,
                                  .onRelease = s_.alive([this] { requestLogout(); })});

    buildStatus(p, stripY, upperY);

    struct WL {
        const char* caption;
        std::string record;
        double alpha, grey;
        const char* name;
    };
    // The order matters: the loop stores the text of index 0 as the human record and the other as
    // the AI record.
    const WL boxes[2] = {{"HUM W - L", humanWinLossText(g_), 0.3, 1.0, n::kHumanWinLoss},
                         {"AI W - L", aiWinLossText(g_), 0.1, 0.7, n::kAiWinLoss}};
    for (int i = 0; i < 2; ++i) {
        // Boxes are 62 wide at a step of 64, which leaves a gap of 2 between them.
        const double x = 0.24 * W + i * 64;
        auto r = engine::display::newRect(&p, x, stripY, 62, 0.06 * H);
        r->setFillColor(0.5, 0.5, 0.5, 1);
        // The alpha is set on the rectangle alone; caption and record are its siblings, so they do
        // not fade with it.
        r->alpha = boxes[i].alpha;
        ui::text(p, boxes[i].caption, x, stripY - 0.012 * H, 8, engine::TextAlign::Center, 60);
        auto rec = ui::text(p, boxes[i].record, x, stripY + 0.015 * H, 7, engine::TextAlign::Center, 60);
        rec->setFillColor(boxes[i].grey);
        rec->name = boxes[i].name;
        (i == 0 ? humanWinLossText_ : aiWinLossText_) = rec;
    }
}

void Hub::buildRank(engine::Group& p, double y) {
    const auto& sh = shell::shellState();
    const double h = 0.102 * sh.W, x = 0.3 * sh.W;
    ui::text(p, "Rank", x, y - h / 2 - 6, 8);
    auto badge = engine::display::newGroup(&p);
    badge->name = n::kRankBadge;
    // An unset or negative level is drawn as 0.
    ui::rankBadge(*badge, g_.rank, std::max(0, g_.collectTable.extremeLevel.value_or(0)), x, y, h);
}

void Hub::buildProgress(engine::Group& p, double y) {
    const auto& sh = shell::shellState();
    const Progress pr = computeProgress(g_);
    // Building the panel also writes the percentage into the collect table, and the text below is
    // made from that stored value.
    g_.collectTable.calcPercent = percentText(pr.percent);
    const double x = 0.17 * sh.W, h = 0.102 * sh.W;
    ui::text(p, "Progress", x, y - h / 2 - 6, 8);
    auto t = ui::text(p, *g_.collectTable.calcPercent + "%", x, y, 12);
    t->name = n::kProgressText;

    // Music unlock: the whole game done, or into Xtreme mode.
    if ((pr.done >= pr.total || pr.percent >= 100) && !g_.collectTable.musicUnlocked.value_or(false)) {
        // The flag is set before the save so that the save can carry it; the next build then skips
        // the unlock and its popup.
        g_.collectTable.musicUnlocked = true;
        progressSync().saveProgress();
        s_.showMusicButton();
        s_.showInfoPopup(
            "Quorvex Music Unlocked",
            "You have 100 percented the game or braved into Xtreme Mode.  You now have access to all of the "
            "Music of Quorvex Racing.");
    }
}

void Hub::buildStatus(engine::Group& p, double stripY, double upperY) {
    const auto& sh = shell::shellState();
    const double W = sh.W, H = sh.H;
    const double capX = 0.78 * W;
    auto caption = ui::text(p, "Online Status", capX, stripY, 8);
    caption->setFillColor(0.7);
    struct State {
        const char* light;
        const char* label;
        const char* art;  // "" for the grey face that answers no tap
        const char* text;
    };
    const char* disconnected = "You are disconnected from\nthe Quorvex Racing Servers";
    const OnlineStatus st = onlineStatus(g_);
    // Rows are picked by the numeric value of OnlineStatus, so their order must match the enum,
    // and a new status needs a row here to keep the index in range.
    const State states[4] = {
        {"greenBall", "Connected", "", "You are connected to the\n  Quorvex Racing Servers"},
        {"redBall", "Reconnect", "", "Network Connection Required\n    to Connect to Servers"},
        {"yellowBall", "Account Setup", "greenButton", disconnected},
        {"yellowBall", "Reconnect", "yellowButton", disconnected},
    };
    const State& s = states[static_cast<int>(st)];
    // The caption is centred on capX, so half its measured width reaches its right edge. One more
    // light width puts the ball's centre there, leaving a gap of half a light: 6.4 at H = 320.
    const double light = 0.04 * H, lx = capX + caption->width() / 2 + light;
    auto ball = engine::display::newImageRect(&p, std::string("images/") + s.light + ".png", light, light);
    ball->x = lx;
    ball->y = stripY;
    ball->name = n::kStatusLight;
    auto frame = engine::display::newImageRect(&p, "images/lightFrame.png", light, light);
    frame->x = lx;
    frame->y = stripY;

    engine::widget::ButtonDef def;
    def.id = n::kStatusButton;
    def.label = s.label;
    def.x = capX;
    def.y = upperY;
    def.width = 0.13 * W;
    def.height = 0.061875 * W;
    def.font = shell::kDisplayFont;
    def.fontSize = 8;
    def.labelDefault = engine::Color::rgb(0.9, 0.9, 0.9);
    // Coloured art has a second picture for the pressed look, such as greenButton.png and
    // greenButtonOver.png. The grey face reuses its normal picture and label colour, so pressing
    // it shows no change.
    const std::string art = *s.art ? s.art : "greyButton";
    def.defaultFile = "images/" + art + ".png";
    def.overFile = *s.art ? "images/" + art + "Over.png" : def.defaultFile;
    def.labelOver = *s.art ? engine::Color::rgb(0.1, 0.1, 0.1) : def.labelDefault;
    // Only two of the four states get a release handler; in the others the button is just a
    // display.
    if (st == OnlineStatus::LocalAccount)
        def.onRelease = s_.alive([this](const engine::widget::ButtonEvent&) {
            if (s_.menuBusy) return;
            // Taken before the scene change so that a second tap is refused; go() gives it back if
            // the change is turned down.
            s_.menuBusy = true;
            tap();
            go("gameStore", "slideLeft", 500);
        });
    else if (st == OnlineStatus::Disconnected)
        def.onRelease = s_.alive([this](const engine::widget::ButtonEvent&) { reconnect(); });
    engine::widget::newButton(&p, def);
    auto text = ui::text(p, s.text, capX, upperY - 0.065 * H, 6);
    text->name = n::kStatusCaption;
}

void Hub::reconnect() {
    if (s_.menuBusy) return;
    // Checked before menuBusy is taken, so that leaving early keeps the menu usable.
    if (!engine::SceneManager::current().isRegistered("refresh")) {
        engine::log::info("menu: the refresh scene is not registered");
        return;
    }
    s_.menuBusy = true;
    tap();
    (void)saveStore().dbPush();
    // Set between the two pushes: the first runs before the flag changes, the second after it.
    // Neither result is looked at, so the scene change goes ahead whatever they return.
    g_.playedOffline = 1;
    (void)saveStore().dbPushSpecial();
    shell::loadingScreenReg(1);
    // The loading screen stands for a second before the fade begins, and menuBusy stays set
    // meanwhile.
    s_.later(1000, [this] { go("refresh", "fade", 500); });
}

// The first tap ever also shows the tutorial popup, and the flag is set beforehand so it appears
// once. The open state flips before the tween starts, not when it ends, so a tap during the slide
// sends the panel back.
void Hub::toggleProfilePanel() {
    tap();
    if (!g_.collectTable.firstTimeProfileMenu.value_or(false)) {
        g_.collectTable.firstTimeProfileMenu = true;
        s_.showInfoPopup(
            "Tutorial",
            "This is your Profile Menu.\n\nYou can see your current game progress and\nWin-Loss records "
            "here.\n\nYou can also log out and view your server connection status.");
    }
    if (handPointer_) {
        handPointer_->removeSelf();
        handPointer_.reset();
    }
    if (!profilePanel_) return;
    engine::TransitionDef def;
    def.time = 300;
    def.delay = 30;
    def.props.x = 0;
    if (profilePanelOpen_ == 0) {
        profilePanelOpen_ = 1;
        def.props.y = 0.3 * shell::shellState().H;
    } else {
        profilePanelOpen_ = 0;
        def.props.y = 0;
    }
    // Under one fixed key a new slide replaces the one still running, so two tweens never pull the
    // panel in opposite directions.
    keep("profileSlide", engine::transition::to(profilePanel_, def));
}

void Hub::openFromCommandLine(const std::string& which) {
    if (which == "profile") {
        // Marks the tutorial as seen first, which keeps its popup from covering the panel that the
        // toggle is about to open.
        g_.collectTable.firstTimeProfileMenu = true;
        toggleProfilePanel();
    } else if (which == "result") {
        auto text = std::make_shared<std::vector<std::string>>(
            std::vector<std::string>{"Your time of 41.37 beat Rival's time of 43.02 on a Level 3 Mirror "
                                     "Challenge and you earned 500 Rezur!"});
        // A sample popup from a list of one message, with a payout argument of 0 although the text
        // speaks of 500. Any other word, "none" included, matches neither branch and changes
        // nothing.
        showResultPopup(text, 1, 0);
    }
}

}  // namespace qv::menu
