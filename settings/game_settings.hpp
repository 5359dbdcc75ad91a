// The settings scene's object, shared by its three source files: the screen and exits
// (game_settings.cpp), the Xtreme panel with the resets (xtreme_panel.cpp) and the control-scheme
// carousel (controls_carousel.cpp).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/state/handles.hpp"
#include "engine/display/image.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/text.hpp"
#include "engine/scene/scene.hpp"
#include "engine/widget/button.hpp"
#include "settings/progress_reset.hpp"
#include "settings/scene_kit.hpp"

namespace qv::settings {

class GameSettings : public engine::Scene {
  public:
    GameSettings();  // the module load

    void create(engine::SceneEvent&) override;
    void show(engine::SceneEvent&) override;
    void destroy(engine::SceneEvent&) override;

    // Xtreme panel and resets
    void buildXtremeButton();
    void resetAllProgress();
    void enterXtreme();

    // Carousel
    void setSlideNumber();

  private:
    // A panel button's guard: false (and nothing happens) while busy or leaving; else sets busy and taps.
    bool beginPanelTap();
    void saveAndLeave(const std::string& effect, double ms);
    void buildSliders();
    void buildBottomBoxes();
    void buildChoice();
    void rollCredits();
    void playTutorial();
    void back();
    void backKey();

    // Xtreme panel
    void buildXtremePanel();
    void refreshXtremeTexts(bool description);
    void openChain(ResetKind kind);
    void closeDialogs();
    void runAction(ResetKind kind);
    void afterAction();

    // Carousel
    void openCarousel();
    void closeCarousel();
    bool onSurfaceTouch(const engine::TouchEvent& e);
    void moveSlide(int n, double x);
    void animateSlide(int n, double x);
    void placeNeighbours();
    void stepForward();
    void stepBack();
    void snapBack();
    double slideX(int n) const;

    bool tapBusy_ = false;
    bool leaving_ = false;  // a scene change has been asked for
    TimerList sceneTimers_;
    std::shared_ptr<engine::TransitionHandle> drift_ = std::make_shared<engine::TransitionHandle>();
    std::shared_ptr<engine::Image> backgroundImage_;
    SoundRef ownMusic_;

    // Xtreme panel
    std::weak_ptr<engine::Text> levelText_, description_;
    engine::widget::ButtonPtr xtremeButton_;
    engine::GroupPtr xtremeHolder_;
    double panelX_ = 0, panelY_ = 0, panelW_ = 0, panelH_ = 0;
    engine::GroupPtr firstDialog_, secondDialog_;
    std::weak_ptr<engine::Text> secondText_;
    TimerId closeTimer_;
    bool coverUp_ = false;  // the "Please wait..." cover of a reset is up

    // Carousel
    engine::GroupPtr carousel_;
    std::array<std::shared_ptr<engine::Image>, 7> slides_{};  // 1..6
    std::array<engine::TransitionHandle, 7> slideTweens_{};
    std::array<double, 7> slideTargets_{};
    std::weak_ptr<engine::Text> slideName_;
    std::shared_ptr<engine::Rect> surface_;
    int currentSlide_ = 1;
    int chosenScheme_ = 2;
    double startPos_ = 0, prevPos_ = 0, dragDistance_ = 0;
    engine::TransitionHandle tween_;
};

// The six schemes' names, by number.
const std::array<const char*, 6>& schemeNames();

}  // namespace qv::settings
