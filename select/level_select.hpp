// The level-select scene `levelSelect`: the main screen, the circuit, cup, boss-level and Grand Prix
// popups, and the launcher every race chosen here starts through.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launch/race_setup.hpp"
#include "app/save/ghost_rows.hpp"
#include "app/state/globals.hpp"
#include "engine/display/sprite/sprites.hpp"
#include "engine/fx/emitter.hpp"
#include "engine/scene/scene.hpp"
#include "engine/time/transition.hpp"
#include "engine/widget/button.hpp"
#include "engine/widget/switch.hpp"

namespace qv::select {

struct FlameCircuit;
enum class ModePose;

// Registers `levelSelect` with the scene manager (before the placeholder scenes).
void registerLevelSelectScene();

// How long the launcher waits for the rival archive: polls a second apart.
inline constexpr int kUnzipPollLimit = 30;
inline constexpr double kUnzipPollMs = 1000;

// Names of the controls, for the harness and the screenshot script.
inline constexpr const char* kRedCircuitButton = "redCircuitButton";
inline constexpr const char* kBlueCircuitButton = "blueCircuitButton";
inline constexpr const char* kWhiteCircuitButton = "whiteCircuitButton";
inline constexpr const char* kBackButton = "levelSelectBack";
inline constexpr const char* kInfoPopup = "infoPopup";
inline constexpr const char* kInfoPopupButton = "infoPopupButton";
inline constexpr const char* kCircuitGroup = "circuitGroup";
inline constexpr const char* kCircuitClose = "circuitClose";
inline constexpr const char* kCupPopup = "cupPopup";
inline constexpr const char* kCupClose = "cupClose";
inline constexpr const char* kGrandPrixButton = "boss";  // the cup popup's Grand Prix button
inline constexpr const char* kLegsRow =
    "legsRow";  // each Grand Prix leg's button and number, under that button
inline constexpr const char* kBossPopup = "bossPopup";
inline constexpr const char* kBossClose = "bossClose";
inline constexpr const char* kBossHoloButton = "bossHoloButton";
inline constexpr const char* kBossModeButton = "bossModeButton";
inline constexpr const char* kBossButton = "bossButton";
inline constexpr const char* kBossLabel = "bossLabel";
inline constexpr const char* kBossLaunchShield =
    "bossLaunchShield";  // over the popup while a Boss launch waits
inline constexpr const char* kGrandPrixPopup = "grandPrixPopup";
inline constexpr const char* kGpMainButton = "gpMainButton";
inline constexpr const char* kGpRestartButton = "gpRestartButton";
inline constexpr const char* kGpClose = "gpClose";
inline constexpr const char* kGpConfirm = "gpConfirm";
inline constexpr const char* kGpYes = "gpYes";
inline constexpr const char* kGpNo = "gpNo";
inline constexpr const char* kPracticeButton = "practiceButton";
inline constexpr const char* kDeveloperButton = "developerCircuitButton";
inline constexpr const char* kPracticePopup = "practicePopup";
inline constexpr const char* kPracticeClose = "practiceClose";
inline constexpr const char* kPracticeTitle = "practiceTitle";
inline constexpr const char* kSoloRacePopup = "soloRacePopup";
inline constexpr const char* kSoloStatus = "soloStatus";
inline constexpr const char* kSoloClose = "soloClose";
inline constexpr const char* kGhostSwitch = "ghostSwitch";
inline constexpr const char* kGhostSwitchLabel = "ghostSwitchLabel";
inline constexpr const char* kDeveloperPopup = "developerPopup";
inline constexpr const char* kDeveloperClose = "developerClose";
inline constexpr const char* kLoadingImage = "levelSelectLoadingImage";
inline constexpr const char* kSceneTag = "levelSelect";  // every transition the scene starts

// Ids in the Practice popup: the level cell "practiceLevel<L>", its time "practiceTime<L>", its emblems
// "emblem<L>_1" (right) to "emblem<L>_3" (left), the beaten-developer strip "practiceTrack<L>"; in Solo
// Race the style buttons "soloNormal", "soloMirror", "soloInvert", "soloRotation". In the Developer popup
// "developerLevel<L>" and "developerTime<L>", its ribbon "ribbon_developerLevel<L>".
std::string practiceCellId(int level);
std::string soloStyleId(RaceStyle style);
std::string developerCellId(int level);

// Station ids of a circuit popup: "station1" (Noob Cup) to "station6" (Apex).
std::string stationId(int station);

class LevelSelect : public engine::Scene {
  public:
    // The module load: the physics world, the smoke sheet, the level-button lists and the resets that
    // happen once per load.
    LevelSelect();

    void create(engine::SceneEvent&) override;
    void show(engine::SceneEvent&) override;
    void hide(engine::SceneEvent&) override;
    void destroy(engine::SceneEvent&) override;

    // The launcher. The caller writes the race fields first.
    void launchRace();
    // Writes the set-up's race fields and launches it. A Grand Prix leg's or a developer race's rival run
    // is read once the archive is unpacked; a run that cannot be read stops the launch with an alert.
    void launchSetup(const launch::RaceSetup& setup);
    void waitForUnzip();

    // Practice on level 1-18 in a style, with or without the own record ghost; false (and the player told)
    // when the ghost is asked for and the save file holds none of that style.
    bool startPractice(int level, RaceStyle style, bool withGhost);
    // A Developer Circuit race on level 1-18.
    void startDeveloper(int level);

    // The Practice grid, a level's Solo Race popup over it, and the own-record ghost start of a style tap.
    void showPractice();
    void showSoloRace(int level);
    void loadRecordGhost();
    // The Developer Circuit grid: every level against the developers' run.
    void showDeveloperCircuit();

    void showInfoPopup(const std::string& title, const std::string& text,
                       std::optional<int> kind = std::nullopt);

    // Popups, by circuit 1-3.
    void showCircuitPopup(int circuit);
    void showRedCircuit() { showCircuitPopup(1); }
    void showBlueCircuit() { showCircuitPopup(2); }
    void showWhiteCircuit() { showCircuitPopup(3); }
    void showCupPopup(int circuit, int cupNumber);
    void showBossLevelPopup(int circuit, int level);
    // kind 1 holo, 2 mode, 3 boss battle on levels 9 and 18, else the cup's Grand Prix popup.
    void startCircuitRace(int circuit, int kind, int cupNumber = 0);
    void grandPrixPopup(int circuit, int cupNumber);
    void startGrandPrixLeg(int circuit, int cupNumber);
    void confirmRestartGrandPrix(int circuit, int cupNumber);

    bool tapBusy = false;
    const std::vector<double>& recordTimes() const { return recordTimes_; }
    int unzipPolls() const { return polls_; }
    const std::vector<std::string>& levelButtons(int circuit) const;

  private:
    // Timers and tweens of the scene: destroy cancels them all, hide the tweens.
    engine::TimerHandle later(double ms, std::function<void()> fn);
    engine::TransitionHandle tween(const std::shared_ptr<engine::DisplayObject>& obj,
                                   engine::TransitionDef def);
    void cancelTweens();

    void buildMainScreen();
    void addCircuitButton(int circuit, double x, double y, bool open);
    void addDeveloperButton(double x, double y);
    void drift(bool out);
    void poseCycle(const std::shared_ptr<engine::DisplayObject>& obj, const FlameCircuit& c, bool toPlain);
    void poseCycle(const std::shared_ptr<engine::DisplayObject>& obj, ModePose pose, bool toPlain);
    // Reads the own record ghost of `currentLevel` in `style` into the race fields; false (nothing set)
    // when the save file holds no usable run of that style.
    bool readRecordGhost(RaceStyle style);
    void styleTap(RaceStyle style);
    // The Solo Race's fields for a style; `selfGhostRace` keeps following the ghost switch.
    void soloFields(RaceStyle style);
    void abortLaunch(const std::string& message);
    bool takePendingOpponent();
    bool holoRivalsReady() const;
    void resetRaceFields();
    void bossTap(const FlameCircuit& c, int level, engine::widget::Button* button);
    void bossCancelled(const FlameCircuit& c, int level, engine::widget::Button* button);
    void lightBoss(const FlameCircuit& c, int level, engine::widget::Button* button);
    void removeBossFire(int level);
    void shieldBossPopup();
    bool bossLaunchStillOurs(const std::weak_ptr<engine::Group>& popup) const;
    // The close button of a popup: clears tapBusy, taps, removes `group`, then runs `after` when given.
    void addPopupClose(const std::shared_ptr<engine::Group>& group, const std::string& id, double x, double y,
                       double side, std::function<void()> after = {});
    // The looping smoke over a beaten level's button at (x, y), kept as the smoke of `level`.
    void addSmoke(engine::Group& group, int level, double x, double y, const std::string& name);

    std::vector<std::string> redLevelButtons_, blueLevelButtons_, whiteLevelButtons_;
    std::vector<double> recordTimes_;
    std::vector<engine::TimerHandle> sceneTimers_;
    std::map<int, engine::TransitionHandle> sceneTransitions_;  // 5000: the background drift
    int nextTransitionSlot_ = 1;
    engine::ImageSheetPtr smokeSheet_;
    engine::audio::SoundHandle flameSound_;
    int flameChannel_ = 0;
    std::shared_ptr<engine::Image> backgroundImage_, loadingImage_;
    std::shared_ptr<engine::Group> sceneView_;
    std::shared_ptr<engine::Group> cupPopup_;
    std::shared_ptr<engine::Text> bossLabel_;
    std::map<int, std::shared_ptr<engine::Sprite>> smokeSprites_;
    std::map<int, std::shared_ptr<engine::Emitter>> fireEmitters_;
    std::optional<launch::RaceSetup> pendingOpponent_;  // the launch whose rival run waits for the archive
    int polls_ = 0;
    std::weak_ptr<engine::Group> soloPopup_;
    std::weak_ptr<engine::Text> soloStatus_, ghostLabel_;
    std::weak_ptr<engine::widget::Switch> ghostSwitch_;
    bool launching_ = false;          // from the launch until the scene change or its failure
    bool bossLaunchPending_ = false;  // a Boss tap's wait runs
};

}  // namespace qv::select
