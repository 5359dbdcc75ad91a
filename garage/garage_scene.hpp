// The garage: the player switches between the five cars, buys stat levels and Surge Tank fills with
// Rezur, styles each car in the preview, and keeps the visit with Submit or drops it with Cancel.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/shell_state.hpp"
#include "app/ui/kit.hpp"
#include "engine/display/color.hpp"
#include "engine/display/group.hpp"
#include "engine/display/image.hpp"
#include "engine/display/sprite/sprite.hpp"
#include "engine/display/text.hpp"
#include "engine/fx/emitter.hpp"
#include "engine/fx/paints.hpp"
#include "engine/scene/scene.hpp"
#include "engine/time/transition.hpp"
#include "engine/widget/button.hpp"
#include "engine/widget/progress_view.hpp"
#include "garage/stat_rules.hpp"

namespace qv::garage {

// Registers the scene `garage`.
void registerGarageScene();

inline constexpr const char* kSceneName = "garage";
inline constexpr const char* kFuturismFont = "fonts/DejaVuSansCondensed-BoldOblique.ttf";
inline constexpr const char* kTutorialText =
    "In the world of Quorvex, the primary currency is called Rezur.  This gem is not only currency for "
    "trade, "
    "but is also fuel for the Resonant Engines that power the vehicles.\n\nSpend your Rezur wisely.";

// A centred text named for the harness, in the display font unless `font` names another: the garage's labels.
std::shared_ptr<engine::Text> label(engine::Group* parent, const std::string& s, double size, double x,
                                    double y, const std::string& name, double alpha = 0.8,
                                    engine::Color color = engine::Color::rgb(1, 1, 1),
                                    const std::string& font = shell::kDisplayFont);

class GarageScene : public engine::Scene {
  public:
    void create(engine::SceneEvent&) override;
    void show(engine::SceneEvent& e) override;
    void destroy(engine::SceneEvent&) override;

    // What the harness and the benchmark look at.
    int selectedCar() const { return selectedCar_; }
    long long garageCurrency() const { return garageCurrency_; }
    int level(int car, Stat stat) const { return levels_[car - 1][stat]; }
    int colorLimit() const { return colorLimit_; }
    int decalLimit() const { return decalLimit_; }
    int wheelLimit() const { return wheelLimit_; }
    std::size_t timerCount();
    std::size_t transitionCount();
    int runningCycles() const { return cycleTimer_ ? 1 : 0; }
    const std::vector<engine::SpritePtr>& flameWheelSprites() const { return flameWheelSprites_; }
    int flameSheetKind() const { return flameWheelSprites_.empty() ? 0 : flameKind_; }

    // Up and Down as their buttons do them.
    void up() { switchCar(true); }
    void down() { switchCar(false); }

  private:
    // scene (garage_scene.cpp)
    void buildStatBoxes();
    void buildButtons();
    // The dark rounded buttons of the preview (Up, Down and the rows' "+" and "-"), without place or label.
    static engine::widget::ButtonDef darkButton(double width, double height);
    void switchCar(bool up);
    void submit();
    void cancel();
    void setBalanceText();
    void keep(engine::TimerHandle timer);
    void keep(engine::TransitionHandle tween);
    void drift(bool out);
    engine::GroupPtr popup(const std::string& name, const std::string& title, double titleSize, double titleY,
                           const std::string& text);
    void showStatInfo(const std::string& title, const std::string& text);
    void showInfoPopup(const std::string& title, const std::string& text);
    // A popup's green button under its text: a tap removes the popup, then runs `afterClose` (if any).
    void closeButton(const engine::GroupPtr& group, const std::string& id, const std::string& label,
                     double fontSize, double height, std::function<void()> afterClose);
    std::vector<engine::SpritePtr> setFlameWheels(bool add, int kind = 0, double x1 = 0, double y1 = 0,
                                                  double x2 = 0, double y2 = 0, double frame = 0,
                                                  double sheet = 0, int frames = 25);

    // stat panel (stat_panel.cpp)
    void showUpgradePanel();
    void openStat(Stat stat);
    void lockedView();
    void plus(Stat stat);
    void minus(Stat stat);
    void refreshStat(Stat stat);
    void nitroBox(bool locked);
    void fill();
    void sell();
    void refreshNitro();

    // preview (car_preview.cpp)
    void buildPreviewBox();
    void pulse();
    void showCarPreview();
    void clearPreview();
    void buildRow(int row);
    void removeSideButtons();
    void stepRow(int row, bool plusStep);
    void firstFinish();
    void colorStep(int oldK, bool plusStep);
    void commonStart(int k);
    void startCycle();
    void cycleStep(int from);
    void finishEmitter(int k);
    void ghostEmitter();
    void applyGoldArt();
    void swapGoldArt(const Rgb& from, const Rgb& to);
    void makeBody(const char* const pair[2], engine::Group& parent, double shiftY);
    void raiseWheels();
    void firstDecal(bool locked);
    void applyDecal();
    void makeWheels(bool locked, double shiftY);
    void addFlames(double shiftY);
    void rebuildWheels();
    Rgb colorEntry(int k) const;
    double fx() const;
    double fy() const;

    // Working state of the visit, taken afresh at every create.
    long long garageCurrency_ = 0;
    int selectedCar_ = 2;
    std::array<CarStats, kCarCount> snapshot_;
    int colorLimit_ = 1, decalLimit_ = 1, wheelLimit_ = 1;
    int levels_[kCarCount][kStatCount] = {};
    int nitroDisplay_[kCarCount] = {}, nitroFillDisplay_[kCarCount] = {};
    int price_[kStatCount] = {};
    bool tapBusy_ = false;
    std::vector<engine::TimerHandle> sceneTimers_;
    std::vector<engine::TransitionHandle> sceneTransitions_;
    engine::TransitionHandle drift_;  // slot 5000: the background drift
    std::vector<engine::SpritePtr> flameWheelSprites_;
    int flameKind_ = 0;  // sheet of the flames on show: 1-3

    // Fixed layout.
    std::shared_ptr<engine::Image> background_;
    std::shared_ptr<engine::Text> balanceText_;
    struct Box {
        std::shared_ptr<engine::Image> box;
        std::shared_ptr<engine::Text> title, rating, cost;
        engine::DisplayObjectPtr numField, track;
        engine::widget::ButtonPtr info;
        double x = 0, y = 0, w = 0, h = 0;
    };
    Box boxes_[kStatCount + 1];  // the five stats, then the Surge Tank
    engine::DisplayObjectPtr weightBoxActual_;
    engine::widget::ButtonPtr submitButton_, cancelButton_;
    engine::GroupPtr popup_;

    // Stat panel groups, remade by every build.
    engine::GroupPtr lockedGroup_, statGroups_[kStatCount], nitroGroup_;
    std::shared_ptr<engine::Text> levelTexts_[kStatCount], weightLbsText_, nitroLevelText_;
    std::shared_ptr<engine::widget::ProgressView> bars_[kStatCount];

    // Preview.
    engine::GroupPtr carBox_, carDisplayGroup_;
    std::shared_ptr<engine::Image> previewFrame_;
    engine::DisplayObjectPtr gradientRect_;
    std::shared_ptr<engine::fx::RadialGradientPaint> gradient_;
    double pulseRadius_ = 0.375;
    bool pulseGrowing_ = true;
    bool slideFromBelow_ = false;
    std::shared_ptr<engine::Text> carDisplayBoxText_, carLevelText_, colorNameText_;
    std::shared_ptr<engine::Image> carDisplay_, carDisplay2_, carDisplay3_, carDisplay4_;
    std::shared_ptr<engine::Emitter> emitter_;
    std::vector<engine::DisplayObjectPtr> rowLabels_;
    engine::widget::ButtonPtr sideButtons_[6];  // colour +/-, decal +/-, wheel +/-
    std::shared_ptr<engine::Text> rowIndex_[3][2];
    int previewColor_ = 1, previewDecal_ = 1, previewWheel_ = 1;
    bool previewLocked_ = false;
    engine::TimerHandle pendingEmitter_, cycleTimer_, wheelRebuild_;
};

}  // namespace qv::garage
