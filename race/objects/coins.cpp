#include "race/objects/coins.hpp"

#include <algorithm>
#include <utility>

#include "app/shell/shell_state.hpp"
#include "engine/core/log.hpp"
#include "levels/level_facts.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

// Bobbing: down 4 over 1000 ms, up 4 over 1000 ms, each step from where the last one ended.
void bob(RaceContext& ctx, const ObjPtr& coin, double dy) {
    engine::TransitionDef d;
    d.props.y = coin->y + dy;
    d.time = 1000;
    d.tag = "pause";
    RaceContext* c = &ctx;
    d.onComplete = [c, w = std::weak_ptr<engine::DisplayObject>(coin), dy](engine::DisplayObject&) {
        if (auto p = w.lock()) bob(*c, p, -dy);
    };
    ctx.tween(coin, d);
}

// The rows' coins bob as one: a single tween's progress moves every coin each leg, to the bit as a tween of
// each coin's own would (the end taken when the leg is made, the start when it first steps, the end value
// written exactly on the last step), at the cost of one tween for all the level's coins.
struct RowBob {
    struct Coin {
        std::weak_ptr<engine::DisplayObject> ref;
        engine::DisplayObject* raw;  // read while `ref` is alive
        double from = 0, to = 0;
    };
    std::vector<Coin> coins;
    bool started = false;

    bool gone(const Coin& c) const { return c.ref.expired() || c.raw->isRemoved(); }
};

void bobRows(RaceContext& ctx, const std::shared_ptr<RowBob>& bob, double dy) {
    // A taken coin's own tween would have ended with it.
    auto& coins = bob->coins;
    coins.erase(std::remove_if(coins.begin(), coins.end(), [&](const auto& c) { return bob->gone(c); }),
                coins.end());
    if (coins.empty()) return;
    for (auto& c : coins) c.to = c.raw->y + dy;
    bob->started = false;
    engine::ValueTweenDef d;
    d.from = {0};
    d.to = {1};
    d.time = 1000;
    d.tag = "pause";
    d.onUpdate = [bob](const std::vector<double>& v) {
        const double eased = v[0];  // 0 + (1 - 0) * eased: the eased progress itself
        const bool done = eased >= 1;
        if (!std::exchange(bob->started, true))
            for (auto& c : bob->coins)
                if (!bob->gone(c)) c.from = c.raw->y;
        for (auto& c : bob->coins)
            if (!bob->gone(c)) c.raw->y = done ? c.to : c.from + (c.to - c.from) * eased;
    };
    RaceContext* c = &ctx;
    d.onComplete = [c, bob, dy] { bobRows(*c, bob, -dy); };
    ctx.gameTransitions.push_back(engine::transition::value(std::move(d)));
}

// Holds a word index and letter position to a letter list, as the tile draw does before it reads one.
void clampLetters(std::optional<int>& word, std::optional<int>& letter,
                  const std::vector<std::vector<std::string>>& list) {
    const int words = static_cast<int>(list.size());
    if (!word || *word < 1) word = 1;
    if (*word > words) word = words;
    if (!letter || *letter < 1) letter = 1;
    const int len = words > 0 ? static_cast<int>(list[*word - 1].size()) : 0;
    if (*letter > len) letter = 1;
}

}  // namespace

void Coins::placeLetterTile(RaceContext& ctx) {
    Globals& g = globals();
    const LevelLoad& L = *ctx.levelLoad;
    if (isBossLevel(ctx.level) || g.tutorialOn) return;
    const int r = shell::randomInt(1, 100);
    letterDraw = r;
    if (r > 19) return;
    if (L.collTable.empty()) {
        // No candidate place: no tile and no sound, rather than a tile at an arbitrary point.
        engine::log::warn("race: level " + std::to_string(ctx.level) + " lists no letter-tile places");
        return;
    }
    auto& s = ctx.sounds;
    s.secretSound2 = engine::audio::loadSound("sounds/secretSound.ogg");
    engine::audio::setVolume(31, volumeOf(g.collectTable.FXVolume));
    engine::audio::PlayDef play;
    play.channel = 31;
    s.secretSoundChannel2 = engine::audio::play(s.secretSound2, play);
    const auto& p = L.collTable[shell::randomInt(1, static_cast<int>(L.collTable.size())) - 1];
    auto& c = g.collectTable;
    clampLetters(c.collectAll, c.collect, g.letterTable);
    clampLetters(c.collectAll2, c.collect2, g.letterTable2);
    const bool second = c.gotQuorBall.value_or(false);
    const auto& list = second ? g.letterTable2 : g.letterTable;
    const int word = second ? *c.collectAll2 : *c.collectAll, letter = second ? *c.collect2 : *c.collect;
    std::string text =
        !list.empty() && letter <= static_cast<int>(list[word - 1].size()) ? list[word - 1][letter - 1] : "";
    auto tile = engine::display::newRoundedRect(ctx.levelObjectsFront.get(), p[0], p[1], 30, 30, 4);
    tile->setFillColor(0, 0, 0);
    tile->alpha = 0.5;
    tile->name = "collected";
    addStaticSensor(*tile, "collectible");
    collected = tile;
    engine::TextDef def;
    def.text = text;
    def.font = shell::kDisplayFont;
    def.fontSize = 18;
    def.align = engine::TextAlign::Center;
    collectText = engine::display::newText(ctx.levelObjectsFront.get(), def, p[0], p[1]);
    collectText->name = "collectText";
}

void bobCoin(RaceContext& ctx, const ObjPtr& coin) {
    bob(ctx, coin, 4);
}

std::vector<engine::Vec2> coinRowPoints(const CoinRow& row, bool vertical) {
    std::vector<engine::Vec2> out;
    for (int i = 1; i <= row.n; ++i)
        out.push_back(vertical ? engine::Vec2{row.x, row.y + 60.0 * i}
                               : engine::Vec2{row.x + 60.0 * i, row.y});
    return out;
}

void Coins::build(RaceContext& ctx) {
    placeLetterTile(ctx);
    const Globals& g = globals();
    const LevelLoad& L = *ctx.levelLoad;
    const bool special = isBossLevel(ctx.level) && !g.bossBattle;
    const std::vector<CoinRow> none;
    const auto& horz = special && L.coinTableHorzSpec ? *L.coinTableHorzSpec
                       : special                      ? none
                                                      : L.coinTableHorz;
    const auto& vert = special && L.coinTableVertSpec ? *L.coinTableVertSpec
                       : special                      ? none
                                                      : L.coinTableVert;
    const std::string image = ctx.level == 16 ? "images/coinPixel.png" : "images/coin.png";
    coins.clear();
    for (bool vertical : {false, true})
        for (const auto& row : vertical ? vert : horz)
            for (auto p : coinRowPoints(row, vertical)) {
                auto coin = engine::display::newImageRect(ctx.levelObjectsBack.get(), image, 32, 30);
                coin->x = p.x;
                coin->y = p.y;
                addStaticSensor(*coin, "coin", {.categoryBits = kCoinCategory});
                coins.push_back(coin);
            }
    bobTogether(ctx, coins);
}

void bobTogether(RaceContext& ctx, const std::vector<ObjPtr>& coins) {
    auto bob = std::make_shared<RowBob>();
    for (const auto& coin : coins) bob->coins.push_back({coin, coin.get()});
    bobRows(ctx, bob, 4);
}

}  // namespace qv::race
