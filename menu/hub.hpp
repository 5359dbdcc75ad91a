// The menu as the hub: the count badges' pulse, challenge payouts with their result popups, the profile
// panel, the log-out and the first-run flow. Built into the menu scene at every entry.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/state/globals.hpp"
#include "engine/display/group.hpp"
#include "engine/display/text.hpp"
#include "engine/time/transition.hpp"
#include "menu/hub_rules.hpp"

namespace qv::menu {

class MenuScene;

class Hub {
  public:
    explicit Hub(MenuScene& scene);

    // Construction: the profile panel (after the balance) and the first-run popups (closing steps).
    void buildProfilePanel();
    void buildFirstRun();
    void raisePopupLayer();
    // Show "did": the first-run start and the payout timer.
    void show();
    void hide();  // "will": the keyed tweens
    void destroy();

    // The endless two-step pulse of a badge part: to 0.1 then to 1 while `count` is above 0, else to 0.
    void badgePulse(const std::shared_ptr<engine::DisplayObject>& o, std::function<int()> count,
                    const std::string& key);

    void payChallengeResults();
    void toggleProfilePanel();
    void requestLogout();
    void showCarChoice();
    // `--setting menuPopup=profile|result|none` (screenshots): the open panel, a result popup, or neither.
    void openFromCommandLine(const std::string& which);

    bool profilePanelOpen() const { return profilePanelOpen_ == 1; }
    bool loggingOut() const { return loggingOut_; }
    bool paying() const { return paying_; }  // a payout's read or reset is on its way

    // A tween under a fixed key: a step that starts again replaces its predecessor; all end at hide.
    void keep(const std::string& key, engine::TransitionHandle h);
    // An endless back-and-forth tween of `o`: `build(flag, def)` fills the tween for `flag` (true first, then
    // flipped at each end) and returns the key it is kept under; it stops when `o` is removed.
    void keepLooping(const std::shared_ptr<engine::DisplayObject>& o,
                     std::function<std::string(bool flag, engine::TransitionDef& def)> build);

  private:
    void tap();
    // A scene change on a tap; a refused one clears menuBusy again and logs.
    void go(const std::string& scene, const std::string& effect, double ms);

    void showResultPopup(std::shared_ptr<std::vector<std::string>> messages, std::size_t k, long long pay);
    void resultsReset(const ChallengeResults& r);

    void buildRank(engine::Group& panel, double y);
    void buildProgress(engine::Group& panel, double y);
    void buildStatus(engine::Group& panel, double stripY, double upperY);
    void reconnect();

    void confirmLogout();
    void performLogout();
    void finishLogout();

    void showCarChosen();
    void offerTutorial();
    void startTutorial();
    void declineTutorial();
    void tutorialComplete();

    MenuScene& s_;
    Globals& g_;
    std::map<std::string, engine::TransitionHandle> keyed_;
    engine::GroupPtr profilePanel_, popupLayer_, logoutBox_, carChoice_, offer_;
    std::shared_ptr<engine::DisplayObject> handPointer_;
    std::shared_ptr<engine::Text> humanWinLossText_, aiWinLossText_, offerText_;
    int profilePanelOpen_ = 0;
    bool loggingOut_ = false;
    bool paying_ = false;
};

}  // namespace qv::menu
