// The ball and music buttons and the music player.
#include "app/shell/music.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/display/display.hpp"
#include "engine/display/sprite/sprites.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/widget/switch.hpp"
#include "menu/menu.hpp"
#include "menu/menu_scene.hpp"
#include "menu/ui.hpp"

namespace qv::menu {

// Adds the ball and music buttons to the menu and runs the music player popup that the music
// buttons open. Neither kind of button is created until its unlock flag or its temporary flag in
// the globals is set. openMusicPlayer builds a table whose rows carry a track number,
// renderTrackRow turns that number into text, and a tap stores the choice in shell::musicState()
// before the table is reloaded. The reload hook left in that shared state relies on musicMenuOpen,
// which closeMusicPlayer clears.
void MenuScene::showBallButton() {
    if (!g_.collectTable.quorBallUnlocked.value_or(false) && !g_.tempQuorBall) return;
    const auto& s = shell::shellState();
    engine::SheetLayout layout;
    // 155 / 31 = 5, so the sheet is a 5 by 5 grid with room for 25 cells, of which 23 are declared
    // as frames.
    layout.width = 31;
    layout.height = 31;
    layout.numFrames = 23;
    layout.sheetContentWidth = 155;
    layout.sheetContentHeight = 155;
    auto sheet = engine::display::newImageSheet("images/quorBallSprite.png", layout);
    engine::SpriteSequence roll;
    roll.name = "roll";
    // Frames 1 to 20 in 400 ms give 20 ms a frame; frames 21 to 23 are not part of the roll.
    roll.start = 1;
    roll.count = 20;
    roll.time = 400;
    auto ball = engine::display::newSprite(&view(), sheet, {roll});
    ball->x = 0.86 * s.W;
    ball->y = 0.91 * s.H;
    ball->play();
    engine::widget::ButtonDef def;
    def.id = names::kBallButton;
    def.x = ball->x;
    def.y = ball->y;
    def.shape = engine::widget::ButtonShape::Circle;
    def.radius = 16;
    def.width = def.height = 32;
    // The sprite has no handler of its own, so this round button lies over it. Its fill is nearly
    // clear to let the ball show through, and darkens while pressed.
    def.fillDefault = engine::Color::rgb(1, 1, 1, 0.01);
    def.fillOver = engine::Color::rgb(0.1, 0.1, 0.1, 0.7);
    def.strokeWidth = 0;
    def.onRelease = alive([this](const engine::widget::ButtonEvent&) { navigate("miniGame", "fade", 500); });
    engine::widget::newButton(&view(), def);
}

// Two buttons share one spot and one handler, so a tap opens the player whichever of them is
// visible. The red one starts at alpha 0, and the first fade towards it begins after 2000 ms.
void MenuScene::showMusicButton() {
    if (!g_.collectTable.musicUnlocked.value_or(false) && !g_.tempMusic) return;
    const auto& s = shell::shellState();
    const double size = 0.06 * s.W;
    auto open = alive([this] { openMusicPlayer(); });
    auto note = qv::ui::newPictureButton(&view(), {.id = names::kMusicButton,
                                                   .label = "",
                                                   .art = "rndBtnMusic",
                                                   .x = 0.14 * s.W,
                                                   .y = 0.91 * s.H,
                                                   .width = size,
                                                   .height = size,
                                                   .fontSize = 8,
                                                   .onRelease = open});
    auto red = qv::ui::newPictureButton(&view(), {.id = names::kMusicButtonRed,
                                                  .label = "",
                                                  .art = "rndBtnRed",
                                                  .x = 0.14 * s.W,
                                                  .y = 0.91 * s.H,
                                                  .width = size,
                                                  .height = size,
                                                  .fontSize = 8,
                                                  .onRelease = open});
    red->alpha = 0;
    // The timer holds the buttons weakly, so a pending fade does not keep them alive after the
    // view has dropped them.
    later(2000, [this, n = std::weak_ptr<engine::DisplayObject>(note),
                 r = std::weak_ptr<engine::DisplayObject>(red)] { musicCrossFade(n, r, true); });
}

// A full cycle every 4000 ms: the note fades into the red button and back.
void MenuScene::musicCrossFade(std::weak_ptr<engine::DisplayObject> note,
                               std::weak_ptr<engine::DisplayObject> red, bool toRed) {
    auto n = note.lock();
    auto r = red.lock();
    // With either button gone the method returns before it schedules the next step, which ends the
    // chain.
    if (!n || !r) return;
    engine::TransitionDef out, in;
    out.props.alpha = 0;
    in.props.alpha = 1;
    out.time = in.time = 2000;
    sceneTransitions_.push_back(engine::transition::to(toRed ? n : r, out));
    sceneTransitions_.push_back(engine::transition::to(toRed ? r : n, in));
    // Each step books the next with the direction flipped: at 2000 ms the note fades out and red
    // in, at 4000 ms the reverse, at 6000 ms as at first.
    later(2000, [this, note, red, toRed] { musicCrossFade(note, red, !toRed); });
}

// menuBusy turns away a second opening while the popup is being built and is released on the last
// line, so it does not stay set while the popup is on screen.
void MenuScene::openMusicPlayer() {
    if (menuBusy) return;
    menuBusy = true;
    qv::ui::playTap();
    g_.musicMenuOpen = true;
    const auto& s = shell::shellState();
    musicPopup_ = engine::display::newGroup(&view());
    musicPopup_->name = names::kMusicPopup;
    qv::ui::newCover(musicPopup_.get(), {.scale = 1.5});
    const double bw = 0.95 * s.W, bh = 0.96 * s.H;
    qv::ui::newBox(musicPopup_.get(), {.x = s.W / 2, .y = s.H / 2, .width = bw, .height = bh});
    const double titleY = s.H / 2 - 0.46 * bh + 10;
    ui::text(*musicPopup_, "Quorvex Music", s.W / 2, titleY, 16);

    engine::widget::TableViewDef def;
    def.id = names::kTrackList;
    def.x = s.W / 2;
    def.y = s.H / 2 + 0.05 * bh;
    def.width = 0.975 * bw;
    def.height = 0.8 * s.H;
    def.hideBackground = true;
    def.noLines = true;
    def.onRowRender = alive([this](const engine::widget::RowRenderEvent& e) { renderTrackRow(e); });
    def.onRowTouch = alive([this](const engine::widget::RowTouchEvent& e) {
        // The header takes row 1, so track k sits in row k + 1: row 2 gives track 1, and the
        // header gives 0.
        const int k = e.row->index() - 1;
        if (k < 1) return;  // the header row
        menuBusy = false;
        shell::musicState().songSelected = k;
        if (e.phase == "tap") {
            // The old sound is stopped before the new track starts. songSelected must already be
            // set when the table reloads, because renderTrackRow compares against it to pick the
            // green row.
            engine::audio::stop();
            shell::playTrack(k);
            if (trackList_) trackList_->reloadData();
        }
    });
    trackList_ = engine::widget::newTableView(musicPopup_.get(), def);
    engine::widget::RowDef header;
    header.rowHeight = 0.056 * s.H;
    header.rowColorDefault = header.rowColorOver = engine::Color::rgb(0, 0, 0, 0);
    header.params = Json{{"header", true}};
    trackList_->insertRow(header);
    for (std::size_t i = 0; i < shell::musicTable().size(); ++i) {
        engine::widget::RowDef row;
        row.rowHeight = 0.139 * s.H;
        row.rowColorDefault = row.rowColorOver = engine::Color::rgb(0, 0, 0, 0);
        // Track numbers count from 1, and renderTrackRow subtracts 1 to index musicTable().
        row.params = Json{{"track", i + 1}};
        trackList_->insertRow(row);
    }
    // This hook stays in the shared music state after the popup closes, so it holds the table
    // weakly and captures no scene pointer. It returns false when the table is gone or the player
    // is closed, and true after a reload.
    shell::musicState().reloadTableview = [w = std::weak_ptr<engine::widget::TableView>(trackList_)] {
        auto t = w.lock();
        if (!t || !globals().musicMenuOpen) return false;
        t->reloadData();
        return true;
    };

    engine::widget::SwitchDef box;
    box.id = names::kShuffle;
    box.style = engine::widget::SwitchStyle::Checkbox;
    box.x = s.W / 2 - 0.3 * bw;
    box.y = titleY;
    box.size = 18;
    box.initialSwitchState = g_.shufflePlay;
    // The choice goes straight to the globals, so it outlasts the popup and the handler needs no
    // alive guard.
    box.onRelease = [](const engine::widget::SwitchEvent& e) { globals().shufflePlay = e.isOn; };
    engine::widget::newSwitch(musicPopup_.get(), box);
    ui::text(*musicPopup_, "Shuffle", box.x + 14, titleY, 8, engine::TextAlign::Left);
    qv::ui::newCloseButton(musicPopup_.get(), {.id = names::kCloseMusic,
                                               .x = s.W / 2 + bw / 2 - 0.023 * s.W - 0.06 * s.H,
                                               .y = s.H / 2 - bh / 2 + 0.042 * s.H + 0.06 * s.H,
                                               .size = 0.12 * s.H,
                                               .onRelease = alive([this] { closeMusicPlayer(); })});
    menuBusy = false;
}

// Nothing here stops the audio, so a chosen track is not cut off by closing. Dropping trackList_
// and clearing musicMenuOpen make the reload hook answer false from now on.
void MenuScene::closeMusicPlayer() {
    qv::ui::playTap();
    menuBusy = false;
    if (musicPopup_) musicPopup_->removeSelf();
    musicPopup_.reset();
    trackList_.reset();
    g_.musicMenuOpen = false;
}

void MenuScene::renderTrackRow(const engine::widget::RowRenderEvent& e) {
    // The pointer form of any_cast yields null instead of throwing, so a row with other params
    // stays blank.
    const Json* p = std::any_cast<Json>(&e.row->params());
    if (!p) return;
    engine::Group& v = *e.row->view();
    const double w = e.row->width(), h = e.row->height();
    // Column positions are fractions of the row width, shared by header and tracks so that they
    // line up. The last column is centred on its position, the others start at it.
    const double cols[4] = {0.05, 0.275, 0.55, 0.875};
    if (p->value("header", false)) {
        const char* heads[4] = {"Song", "Title", "Artist", "Length"};
        for (int i = 0; i < 4; ++i) {
            auto t = ui::text(v, heads[i], cols[i] * w, h / 2, 14,
                              i == 3 ? engine::TextAlign::Center : engine::TextAlign::Left);
            t->setFillColor(0.7);
        }
        return;
    }
    const int k = p->value("track", 1);
    // There is no range check: the number is valid because openMusicPlayer made one row per entry
    // of this same table.
    const auto& track = shell::musicTable()[k - 1];
    const bool selected = k == shell::musicState().songSelected;
    const std::string cells[4] = {track.song, track.title, track.artist, track.length};
    for (int i = 0; i < 4; ++i) {
        auto t = ui::text(v, cells[i], cols[i] * w, h / 2, 8,
                          i == 3 ? engine::TextAlign::Center : engine::TextAlign::Left);
        // The song cell alone is named, for example "track3" for the third track.
        if (i == 0) t->name = "track" + std::to_string(k);
        if (selected)
            t->setFillColor(0, 1, 0);
        else
            t->setFillColor(0.6);
    }
}

}  // namespace qv::menu
