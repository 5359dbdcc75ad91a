// The results scene's class, shared by the files that build it: the lifecycle and popups
// (results_scene.cpp), the verdict view (verdict_view.cpp), the tally and stars (tally.cpp), the button bar
// and the ways out (button_bar.cpp) and the friend challenge popup (challenge_popup.cpp).
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/state/globals.hpp"
#include "app/state/seconds_text.hpp"
#include "app/ui/kit.hpp"
#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/transition.hpp"
#include "engine/widget/button.hpp"
#include "results/challenges.hpp"
#include "results/outcome.hpp"

namespace qv::results::scene {

using engine::Color;
using engine::DisplayObject;
using engine::Group;

inline constexpr int kSlamChannel = 5, kAppearChannel = 8, kSilverArrowChannel = 24;

inline std::string recordCell(double t) {
    return isTimePlaceholder(t) ? "-" : secondsText(t);
}

class ResultsScene : public engine::Scene {
  public:
    // The module load: every visit starts from these values.
    ResultsScene() : v_(moduleLoad(globals())), loaded_(true) {}

    void create(engine::SceneEvent&) override;
    void show(engine::SceneEvent& e) override;
    void hide(engine::SceneEvent& e) override;
    void destroy(engine::SceneEvent&) override;

  private:
    // ---- small builders (results_scene.cpp) ---------------------------------------------------------------
    std::shared_ptr<engine::Text> text(Group& parent, const std::string& str, double size, double x, double y,
                                       const std::string& name = {}, Color color = Color::rgb(1, 1, 1),
                                       double width = 0);
    std::shared_ptr<engine::Image> image(Group& parent, const std::string& path, double w, double h, double x,
                                         double y, const std::string& name = {});
    engine::TimerHandle timer(double ms, std::function<void()> fn);
    engine::TransitionHandle tween(const std::shared_ptr<DisplayObject>& obj, engine::TransitionDef def);
    void pulse(const std::shared_ptr<DisplayObject>& obj, double big, double bigMs, double small,
               double smallMs);
    std::shared_ptr<Group> popup(const std::string& title, double boxW, double boxH);
    // The action of a button (the UI kit's newColourButton): tap sound, then `act`, once per scene when
    // guarded.
    std::function<void()> tapped(std::function<void()> act, bool guarded = true);

    // ---- tiles and info popups (results_scene.cpp)
    // ----------------------------------------------------------
    void tileRow(Group& parent, const Globals& g, bool second, int shown, bool blink, double y);
    void tileWordPopup(Globals& g);
    void tilePopup(Globals& g);
    void showInfoPopup(const std::string& title, const std::string& body);

    // ---- the verdict view (verdict_view.cpp)
    // ----------------------------------------------------------------
    void buildFrame(Globals& g);
    std::string badgePicture(const Globals& g, int rank) const;
    void drawBadge(const Globals& g, int rank);
    void buildVerdict(Globals& g);
    void holoBox(const Globals& g);
    void scoreboard(Globals& g);
    std::string fitScoreName(const std::string& name);
    double measure(const std::string& s) const;
    void flameOver(Group& parent, int wheel, double frame, double x, double y);
    void unlockPictures(Globals& g);
    void colourSwatch(Globals& g, double cx, double low, double placeY);
    void chameleon(const std::shared_ptr<engine::Image>& swatch, Rgb from);
    void carPicture(Globals& g, double x, double y);
    std::string fitName(const std::string& name);

    // ---- the tally, rank and stars (tally.cpp)
    // --------------------------------------------------------------
    void buildStarPlate();
    void rankStep();
    void dropAmount(int index);
    void countIn(long long amount);
    void rankUp();
    void starStep();
    void activate();

    // ---- the button bar and leaving (button_bar.cpp)
    // --------------------------------------------------------
    void activateButtons();
    void buildRefill();
    void buildChallengeButton();
    void leaveResults();
    void toRace();
    void theChoice();

    // ---- friend challenges (challenge_popup.cpp)
    // ------------------------------------------------------------
    void openChallengePopup();
    std::string badgePictureFor(const Globals& g, int rank, int xtreme) const;
    void pickFriend(std::size_t k);
    void closeFriendList();
    void sendChallenge();
    void resultPopup(const std::string& title, const std::string& body);

    Visit v_;
    bool loaded_ = false;
    bool refilled_ = false;
    bool barBuilt_ = false;
    double W_ = 480, H_ = 320;
    double panelW_ = 0, panelH_ = 0, panelX_ = 0, panelY_ = 0;
    std::vector<engine::TimerHandle> timers_;
    std::vector<engine::TransitionHandle> tweens_;
    std::shared_ptr<engine::Text> currencyText_, rankNumber_, extremeText_, surgeCount_;
    std::shared_ptr<engine::Image> rankBadge_;
    std::shared_ptr<Group> rankBox_, bar_;
    engine::widget::ButtonPtr refill_, challenge_;
    std::weak_ptr<DisplayObject> stars_[3], beams_[3];
    const Color kRowFace = Color::rgb(0.2, 0.2, 0.25), kRowPicked = Color::rgb(0.62, 0.62, 0.66);
    std::vector<FriendEntry> friends_;
    std::vector<engine::widget::ButtonPtr> rows_;
    std::optional<std::size_t> selected_;
    std::shared_ptr<Group> friendPopup_;
    engine::widget::ButtonPtr sendButton_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // answers after the scene went are dropped
};

}  // namespace qv::results::scene
