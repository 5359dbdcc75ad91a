// The trophy room `unlockables`: four sideways strips (cars, colours, decals, wheels), the letter tiles,
// the Rezur and the first-visit tutorial. Nothing on it can be chosen; it only shows.
#include "settings/unlockables.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "app/save/progress_sync.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/catalogues.hpp"
#include "app/state/globals.hpp"
#include "engine/display/display.hpp"
#include "engine/fx/paints.hpp"
#include "engine/native/device.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/transition.hpp"
#include "engine/widget/scroll_view.hpp"
#include "settings/finish_effects.hpp"
#include "settings/scene_kit.hpp"
#include "settings/settings_scenes.hpp"

namespace qv::settings {

namespace {

// Used for the captions in the colour, decal and wheel strips; the ghosted colour's name is the
// one exception and gets a darker grey.
constexpr engine::Color kGrey{0.6f, 0.6f, 0.6f, 1};
constexpr const char* kTutorialText =
    "As you progress through the game, you will unlock various items.  This is your trophy room where you'll "
    "be "
    "able to see all that you've unlocked.";

// Places the picture by its centre. Callers may drop the returned pointer when they need no
// further changes, as the parent group keeps the picture on screen.
std::shared_ptr<engine::Image> image(engine::Group& parent, const std::string& path, double w, double h,
                                     double x, double y, const std::string& name = {}) {
    auto i = engine::display::newImageRect(&parent, path, w, h);
    i->x = x;
    i->y = y;
    if (!name.empty()) i->name = name;
    return i;
}

}  // namespace

// Entry n - 1 names colour n, so the order has to follow the colour catalogue. `colourStrip` also
// ties effects to numbers: 20 is the gold sample, 21 to 23 the flames, 24 the cycling colour and
// 25 the ghosted one. Moving a name without those checks would put it under the wrong look.
const std::array<const char*, 25>& colorNames() {
    static const std::array<const char*, 25> names{
        "White",      "Black",       "Red",       "Blue",    "Brown", "NeoPink", "Green",
        "Yellow",     "Lavender",    "Orange",    "Crimson", "Topaz", "Slate",   "Pink",
        "Sky",        "NeoGreen",    "Purple",    "Silver",  "Burnt", "Gold",    "Red Flame",
        "Blue Flame", "White Flame", "Chameleon", "Ghosted"};
    return names;
}

// A missing count is taken as 0 and the rest is held to the catalogue: with 25 entries, 30 becomes
// 25 and -2 becomes 0.
int heldCount(std::optional<int> count, std::size_t catalogueSize) {
    return std::clamp(count.value_or(0), 0, static_cast<int>(catalogueSize));
}

// The constructor prepares the shared tables, `create` lays out the shelf from them, `show` starts
// the drift and perhaps the tutorial, and `destroy` stops what still runs. `tapBusy_` is shared by
// the Back button and the popup's button, so a tap on one blocks the other until it is cleared.
class Unlockables : public engine::Scene {
  public:
    // The module load.
    Unlockables() {
        engine::native::setNavigationBar("immersiveSticky");
        Globals& g = globals();
        // One empty paint table is enough to load all the paint catalogues; this has to come
        // before the counts are held to the table sizes below, as an empty table would bring its
        // count down to 0.
        if (g.colorTable.empty() || g.decalTable.empty() || g.wheelTable.empty()) setPaintCatalogues(g);
        // `letterTiles` takes the front entry of both letter tables without a check, so they must
        // be filled before `create` runs.
        if (g.letterTable.empty() || g.letterTable2.empty()) setRankAndLetterCatalogues(g);
        // The amount is taken once here, so the label shows what the player had when the scene was
        // constructed, even if CURRENCY changes before `create`.
        shownRezur_ = g.CURRENCY;
        // The counts are held to the catalogues, so no tile or look reads past a table.
        auto& c = g.collectTable;
        // The held values are written back to the shared table, so a missing count becomes a
        // stored 0 for other scenes as well.
        c.colorsUnlocked = heldCount(c.colorsUnlocked, g.colorTable.size());
        c.wheelsUnlocked = heldCount(c.wheelsUnlocked, g.wheelTable.size());
        c.decalsUnlocked = heldCount(c.decalsUnlocked, g.decalTable.size());
        g.cameFromMain = true;
    }

    // The order of the calls is the drawing order: background, back of the shelf, the four strips,
    // then the front of the shelf and the texts and tiles on top. Moving a strip below the front
    // picture would draw its tiles over the shelf's edge.
    void create(engine::SceneEvent&) override {
        tapBusy_ = false;
        Globals& g = globals();
        background_ = image(view(), "images/newBgBlank.png", W(), H(), W() / 2, H() / 2);
        engine::fx::setFilter(*background_, engine::fx::Filter::greyscale());
        image(view(), "images/trophyShelfBack.png", W(), H(), W() / 2, H() / 2);

        // The Back button's position and width are also the base for the "Tiles Found" caption,
        // the coin and the strip captions, so changing them moves all of these.
        const double backX = 0.12 * W(), backY = 0.907 * H(), backW = 0.18 * W();
        newPictureButton(&view(), {.id = names::kTrophyBack,
                                   .label = "Back",
                                   .art = "yellowButton",
                                   .x = backX,
                                   .y = backY,
                                   .width = backW,
                                   .height = 0.084375 * W(),
                                   .fontSize = 14,
                                   .onRelease = [this] { back(); }});
        newLabel(&view(), " Tiles\nFound", 10, backX + 2.42 * backW, backY);
        auto coin = image(view(), "images/coin.png", 30, 28, backX + 0.9 * backW, backY);

        const double labelX = backX - 20;
        auto cars = strip(names::kCarsStrip, 0.0833 * H(), 1300);
        // The car shelf gets the scene's `effects_` too, so the one stop in `destroy` covers
        // whatever it starts there.
        buildCarShelf(*cars, {labelX, 0.17 * H()}, -30, effects_);
        colourStrip(*strip(names::kColorsStrip, 0.28333 * H(), 2600));
        decalStrip(*strip(names::kDecalsStrip, 0.45833 * H(), 2600));
        wheelStrip(*strip(names::kWheelsStrip, 0.65278 * H(), 2600));

        image(view(), "images/trophyShelfFront.png", W(), H(), W() / 2, H() / 2);
        auto rezur = newLabel(&view(), " " + std::to_string(shownRezur_), 16, coin->x + 10, coin->y, 0,
                              {1, 1, 1, 1}, names::kShownRezur);
        // Anchored at its left edge, the number grows to the right and away from the coin, however
        // many digits it has.
        rezur->anchorX = 0;
        const struct {
            const char* text;
            double y;
        } labels[] = {{"   Cars\nUnlocked", 0.17},
                      {" Colors\nUnlocked", 0.35},
                      {"  Decals\nUnlocked", 0.53},
                      {" Wheels\nUnlocked", 0.72}};
        for (const auto& l : labels) newLabel(&view(), l.text, 10, labelX, l.y * H());
        letterTiles(g);
        auto title = newLabel(&view(), "Unlockables", 20, W() / 2, 0.03 * H());
        title->anchorY = 0;
    }

    void show(engine::SceneEvent& e) override {
        // The drift and the popup wait for the Did phase; without this check the other phase would
        // start them as well.
        if (e.phase != engine::ScenePhase::Did) return;
        startDrift(background_, drift_);
        auto& first = globals().collectTable.firstTimeUnlocks;
        // A missing flag is not the same as false: the tutorial appears when the flag is present
        // and false. Reset All sets it to false, which brings the tutorial back on the next visit.
        if (first.has_value() && !*first) {
            // Set before the popup is built, but the save comes with the tap on "Got It".
            first = true;
            showInfoPopup("Tutorial", kTutorialText);
        }
        engine::composer::removeHidden(false);
    }

    void destroy(engine::SceneEvent&) override {
        effects_.stop();
        // `drift_` holds the leg running now, not the first one, because each leg stores its
        // handle in the same slot. Cancelling it also keeps its completion from starting another.
        if (*drift_) engine::transition::cancel(*drift_);
        *drift_ = {};
        if (background_) background_->removeSelf();
        background_.reset();
    }

  private:
    // Builds an empty sideways strip and puts it in the view; the caller fills its content. `top`
    // is the upper edge, while the scroll view is placed by its centre: a top of 0.0833 of the
    // height plus half of 0.167 gives 0.1668, level with the cars' caption at 0.17.
    std::shared_ptr<engine::widget::ScrollView> strip(const char* name, double top, double contentWidth) {
        engine::widget::ScrollViewDef def;
        def.id = name;
        def.width = 0.96 * W();
        def.height = 0.167 * H();
        def.x = 0.01875 * W() + def.width / 2;
        def.y = top + def.height / 2;
        def.scrollWidth = contentWidth;
        def.hideBackground = true;
        def.hideScrollBar = true;
        // Without this a slanted drag could move the tiles up or down out of their row.
        def.verticalScrollDisabled = true;
        def.listener = [](const engine::widget::ScrollEvent&) {};
        auto v = engine::widget::ScrollView::create(def);
        v->name = name;
        view().insert(v);
        return v;
    }

    void colourStrip(engine::widget::ScrollView& strip) {
        Globals& g = globals();
        engine::Group& c = strip.content();
        // Held once more, because the shared count can have changed since the constructor ran.
        const int owned = heldCount(g.collectTable.colorsUnlocked, g.colorTable.size());
        const double y = 0.04 * H() + 10;
        for (int i = 1; i <= static_cast<int>(g.colorTable.size()); ++i) {
            // Numbers start at 1, so tile 1 stands at 0.185 of the width and tile 3 at 0.185 + 2 *
            // 0.105 = 0.395. The coordinates are those of the strip's content, not of the screen.
            const double x = 0.185 * W() + (i - 1) * 0.105 * W();
            const std::string id = std::to_string(i);
            if (i > owned) {
                image(c, "images/colorBlank.png", 40, 40, x, y, "colorTile" + id);
                newLabel(&c, "???", 7, x, y, 0, kGrey, "colorName" + id);
                continue;
            }
            // Gold has a sample picture of its own, but it is tinted from the catalogue like the
            // others.
            auto tile = image(c, i == 20 ? "images/colorSampleGold.png" : "images/colorSample.png", 40, 40, x,
                              y, "colorTile" + id);
            const Rgb& rgb = g.colorTable[i - 1];
            tile->setFillColor(rgb.r, rgb.g, rgb.b);
            // The ghosted look has its own effect and a darker name; the same flag decides both,
            // so they cannot get out of step.
            const bool ghosted = i == 25 && owned == 25;
            // The names end at 25, so a longer catalogue gives an empty caption instead of a read
            // past the array.
            auto name = newLabel(&c, i <= 25 ? colorNames()[i - 1] : "", 7, x, y, 0,
                                 ghosted ? engine::Color::grey(0.2) : kGrey, "colorName" + id);
            if (i >= 21 && i <= 23) {
                effects_.flame(c, *tile, i)->name = "colorEmitter" + id;
                // The flame is added after the name and would cover it, so the name is raised
                // again.
                name->toFront();
            } else if (i == 24) {
                effects_.colourCycle(tile);
            } else if (ghosted) {
                effects_.ghosted(c, *tile)->name = "colorEmitter" + id;
            }
        }
    }

    void decalStrip(engine::widget::ScrollView& strip) {
        Globals& g = globals();
        engine::Group& c = strip.content();
        const int owned = heldCount(g.collectTable.decalsUnlocked, g.decalTable.size());
        const double y = 0.04 * H() + 10;
        for (int i = 1; i <= static_cast<int>(g.decalTable.size()); ++i) {
            // Decal tiles are 80 wide, twice the colour tiles, hence the wider step of 0.185.
            const double x = 0.215 * W() + (i - 1) * 0.185 * W();
            const std::string id = std::to_string(i);
            if (i > owned) {
                image(c, "images/cars/wheels/wheelBlank.png", 80, 40, x, y, "decalTile" + id);
                // The number sits near the tile's upper left corner: the tile reaches 40 left of
                // and 20 above its centre, and the label is centred 35 left and 20 up.
                newLabel(&c, id, 10, x - 35, y - 20, 0, kGrey, "decalNumber" + id);
                continue;
            }
            // Every owned decal starts from the same sample picture. Number 1 leaves it plain, 19
            // pixelates it, and the others blend in their catalogue entry, so decal 5 uses
            // `decalTable[4]`.
            auto tile = image(c, "images/decalSample.png", 80, 40, x, y, "decalTile" + id);
            if (i == 19)
                pixelate(*tile);
            else if (i != 1)
                decalBlend(*tile, "images/decalSample.png", g.decalTable[i - 1], 1.0);
            newLabel(&c, id, 8, x - 35, y - 20, 0, kGrey, "decalNumber" + id);
        }
    }

    void wheelStrip(engine::widget::ScrollView& strip) {
        Globals& g = globals();
        engine::Group& c = strip.content();
        const int owned = heldCount(g.collectTable.wheelsUnlocked, g.wheelTable.size());
        const double y = 0.04 * H() + 10;
        for (int i = 1; i <= static_cast<int>(g.wheelTable.size()); ++i) {
            const double x = 0.185 * W() + (i - 1) * 0.095 * W();
            const std::string id = std::to_string(i);
            if (i > owned) {
                image(c, "images/cars/wheels/wheelBlank.png", 40, 40, x, y, "wheelTile" + id);
                newLabel(&c, id, 8, x - 20, y - 20, 0, kGrey, "wheelNumber" + id);
                continue;
            }
            // The catalogue entry is itself the picture's path, so wheels need no shared sample as
            // the decals do.
            image(c, g.wheelTable[i - 1], 40, 40, x, y, "wheelTile" + id);
            // A kind of 0 means no flame; any other value picks the flame laid over the tile at
            // the same spot.
            if (const int kind = flameWheelKind(i))
                effects_.flameWheel(c, kind, x, y)->name = "wheelFlame" + id;
            newLabel(&c, id, 8, x - 20, y - 20, 0, kGrey, "wheelNumber" + id);
        }
    }

    // Draws two rows of black squares, one square per letter of the first word in each table, and
    // puts letters on those already found. Squares without a letter show how many are left.
    void letterTiles(const Globals& g) {
        globals().collectTable.firstTileCollected = true;
        const auto& c = g.collectTable;
        const auto& word1 = g.letterTable.front();
        const auto& word2 = g.letterTable2.front();
        // Positions of the next tile to find, held within their words.
        const int collect = std::clamp(c.collect.value_or(1), 1, static_cast<int>(word1.size()) + 1);
        // The upper limit is one past the word: for five letters the range is 1 to 6, where 1
        // shows no letter and 6 shows them all. A missing value counts as 1.
        const int collect2 = std::clamp(c.collect2.value_or(1), 1, static_cast<int>(word2.size()) + 1);
        // Once the first word has been completed, or the ball is held, its whole row is shown
        // whatever `collect` says. The second row has no such rule and follows `collect2` alone.
        const bool wordDone = c.collectAll.value_or(1) > 1 || c.gotQuorBall.value_or(false);
        // Each square overwrites these, so after both loops they hold the last square drawn, which
        // is where the completions number goes.
        double lastX = 0, lastY = 0;
        auto square = [&](int row, int i, const std::string& letter, bool shown, double y) {
            const double x = 0.62 * W() + (i - 1) * 0.04 * W();
            auto s = engine::display::newRoundedRect(&view(), x, y, 20, 20, 3);
            s->setFillColor(0, 0, 0);
            // Row and position make the name, so the third square of the first row is "tile1_3"
            // and its letter, when shown, "letter1_3".
            s->name = "tile" + std::to_string(row) + "_" + std::to_string(i);
            if (shown)
                newLabel(&view(), letter, 12, x, y, 0, {1, 1, 1, 1},
                         "letter" + std::to_string(row) + "_" + std::to_string(i));
            lastX = x;
            lastY = y;
        };
        // `collect` is the next tile to find, so the letters before it are shown: at 4, squares 1
        // to 3 have theirs.
        for (int i = 1; i <= static_cast<int>(word1.size()); ++i)
            square(1, i, word1[i - 1], wordDone || i <= collect - 1, 0.87 * H());
        for (int i = 1; i <= static_cast<int>(word2.size()); ++i)
            square(2, i, word2[i - 1], i <= collect2 - 1, 0.94 * H());
        newLabel(&view(), std::to_string(c.collectAll2.value_or(1) - 1), 8, lastX + 15, lastY - 10, 0,
                 {1, 1, 1, 1}, names::kCompletions);
    }

    void showInfoPopup(const std::string& title, const std::string& text) {
        const double bw = 0.65 * W(), bh = 0.5 * H();
        BoxDialog d = newBoxDialog(&view(), {.name = names::kTutorialPopup,
                                             .title = title,
                                             .text = text,
                                             .width = bw,
                                             .height = bh,
                                             .titleSize = 14,
                                             .textSize = 10,
                                             .textWidth = 330,
                                             .titleY = -0.46,
                                             .textY = -0.095});
        // The button lives inside this group and keeps its handler; an owning pointer in the
        // handler would form a cycle that holds the group in memory after removal.
        std::weak_ptr<engine::Group> popup = d.group;
        newPictureButton(d.group.get(), {.id = names::kGotIt,
                                         .label = "Got It",
                                         .art = "greenButton",
                                         .x = W() / 2,
                                         .y = H() / 2 + 0.3 * bh,
                                         .width = 0.234 * W(),
                                         .height = 0.0781875 * W(),
                                         .fontSize = 10,
                                         .onRelease = [this, popup] {
                                             // After a tap on Back the flag stays set, so this
                                             // button does nothing while the scene is leaving.
                                             if (tapBusy_) return;
                                             tapBusy_ = true;
                                             playTap();
                                             if (auto p = popup.lock()) p->removeSelf();
                                             // Stores the tutorial flag that `show` set, so a
                                             // later start of the game does not show the popup
                                             // again.
                                             progressSync().saveProgress();
                                             // The scene stays open after the popup, so the flag
                                             // must be cleared or Back would no longer respond.
                                             tapBusy_ = false;
                                         }});
    }

    void back() {
        if (tapBusy_) return;
        // Left set on purpose of the scene change: further taps are ignored until `create` clears
        // it for a newly built view.
        tapBusy_ = true;
        playTap();
        goTo("menu", "slideLeft", 500);
    }

    bool tapBusy_ = false;
    long long shownRezur_ = 0;
    FinishEffects effects_;
    // Shared with the drift's completion callbacks, which may still hold the slot after the scene
    // has let go of it.
    std::shared_ptr<engine::TransitionHandle> drift_ = std::make_shared<engine::TransitionHandle>();
    std::shared_ptr<engine::Image> background_;
};

std::unique_ptr<engine::Scene> makeUnlockables() {
    return std::make_unique<Unlockables>();
}

}  // namespace qv::settings
