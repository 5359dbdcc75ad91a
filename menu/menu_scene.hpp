// The menu scene object. The constructor is the menu module's load; create builds the hub anew at every
// entry, with its popups as members working on the shared table.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/nubix/mod_nubix.hpp"
#include "app/shell/menu_load.hpp"
#include "app/state/globals.hpp"
#include "engine/scene/scene.hpp"
#include "engine/widget/button.hpp"
#include "engine/widget/table_view.hpp"
#include "menu/hub.hpp"
#include "menu/menu_rules.hpp"

namespace qv::menu {

// How many times an archive unpack is tried per menu creation before the player is told.
constexpr int kUnpackTries = 3;
// How long an accepted challenge waits for the rival archive before it gives up.
constexpr double kUnzipWaitLimitMs = 30000;

// Whether the last look found the shipped archive absent (the game does not ship it yet).
bool& archiveMissing(const std::string& name);

class MenuScene : public engine::Scene {
  public:
    MenuScene();
    ~MenuScene() override;

    void create(engine::SceneEvent&) override;
    void show(engine::SceneEvent&) override;
    void hide(engine::SceneEvent&) override;
    void destroy(engine::SceneEvent&) override;

    // The opening's routines the popups use.
    void showInfoPopup(const std::string& title, const std::string& text);
    void addCurrency(long long amount);
    void showBallButton();
    void showMusicButton();

    bool menuBusy = false;
    Hub& hub() { return *hub_; }

  private:
    friend class Hub;
    // Callbacks that may outlive the scene object check this first.
    std::function<void()> guarded(std::function<void()> fn);
    template <class F>
    auto alive(F fn) {
        return [w = std::weak_ptr<int>(life_), fn = std::move(fn)](auto&&... args) {
            if (w.lock()) fn(std::forward<decltype(args)>(args)...);
        };
    }
    void later(double ms, std::function<void()> fn);  // a timer in menuTimers

    // Opening.
    void startMusic();
    void unpackArchives();
    void unpackArchive(const std::string& name, int attempt);
    void retryCustomerCount();
    void buildLogo();
    void logoTap(int piece);
    void buildButtons();
    void navigate(const std::string& scene, const std::string& effect, double ms);
    void play();
    void logOut();
    void buildBadges();
    void updateBlueBadge();
    void updateRedBadges();
    void pulse(const std::shared_ptr<engine::DisplayObject>& o, bool on);
    void openPopupFromCommandLine();
    void serverRequiredPopup(const std::string& text);
    void messagePopup(const std::string& title, const std::string& text);

    // Challenges.
    void openChallengesPopup();
    void closeChallengesPopup();
    void fetchChallenges(const std::string& kind);
    void applyComplete();
    void showChallengeList(int which);  // 0 received, 1 sent, 2 complete
    void tabTapped(int which);
    void renderChallengeRow(const engine::widget::RowRenderEvent& e);
    void challengeRowTouched(const engine::widget::RowTouchEvent& e);
    void openChallengeDetail(const Json& row);
    void closeChallengeDetail();
    void acceptChallenge();
    void declineChallenge();
    void removeChallenge(const Json& row, bool isDelete);
    void downloadChallengePackage(const Json& row);
    void packageDownloaded(const Json& row, const PackageRef& ref, const engine::net::HttpEvent& e);
    void unpackChallengePackage(const Json& row, const PackageRef& ref);
    void readChallengePackagePart(const Json& row, const PackageRef& ref);
    void challengeUnavailable(const std::string& why);
    void challengeExpired();
    void showTheChoice();
    void startChallengeRace();

    // Music player.
    void openMusicPlayer();
    void closeMusicPlayer();
    void renderTrackRow(const engine::widget::RowRenderEvent& e);
    void musicCrossFade(std::weak_ptr<engine::DisplayObject> note, std::weak_ptr<engine::DisplayObject> red,
                        bool toRed);

    // Records.
    void openRecordsPopup();
    void buildRecordsPopup();
    void fillRecordsLevel();
    void renderRecordRow(const engine::widget::RowRenderEvent& e);
    void recordsTouched(const engine::widget::RowTouchEvent& e);

    // Friends and requests.
    void openFriendsPopup();
    void closeFriendsPopup();
    void showFriends();
    void friendsHeader(engine::Group& row, double w, double h);
    void renderFriendsRow(const engine::widget::RowRenderEvent& e);
    void friendsRowTouched(const engine::widget::RowTouchEvent& e);
    void confirmRemoval(const Json& row);
    void removeFriend(const Json& row);
    void openSearchPanel();
    void closeSearchPanel();
    void runFriendSearch();
    void renderSearchRow(const engine::widget::RowRenderEvent& e);
    void searchRowTouched(const engine::widget::RowTouchEvent& e);
    void sendFriendRequest(const Json& candidate, int rowIndex);
    void showFriendRequests();
    void answerFriendRequest(const Json& request, bool accept);
    void cancelFriendRequest(const Json& request);
    void updateRequestBadges();

    Globals& g_;
    shell::MenuModuleValues kept_;
    std::unique_ptr<Hub> hub_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    TimerList menuTimers_;
    TransitionList sceneTransitions_;
    long long startCurrency_ = 0;

    std::shared_ptr<engine::Text> currencyText_;
    std::weak_ptr<engine::DisplayObject> background_;
    engine::widget::ButtonPtr challengesButton_, friendsButton_;
    std::shared_ptr<engine::DisplayObject> blueBackground_, blueText_, redBackground_, redText_;
    engine::GroupPtr popupCover_;
    int ballStep_ = 0, musicStep_ = 0;
    std::vector<int> ballSequence_, musicSequence_;
    int unpackGeneration_ = 0;

    // Challenges.
    engine::GroupPtr challengesPopup_, detailPopup_, choicePopup_;
    std::shared_ptr<engine::widget::TableView> challengeList_;
    bool challengesPopupOpen_ = false;
    bool headerShown_[3] = {false, false, false};
    int shownList_ = -1;  // the list drawn last (0 received, 1 sent, 2 complete)
    int wantList_ = 0;    // the list last asked for; a late answer for another list is not drawn
    std::optional<Json> complete1_, complete2_;
    int completeRound_ = 0;
    Json detailRow_;
    std::string sentChallenge_;
    bool acceptRunning_ = false;
    double unzipWaitedMs_ = 0;
    std::shared_ptr<std::function<void()>> pendingLook_;

    // Music.
    engine::GroupPtr musicPopup_;
    std::shared_ptr<engine::widget::TableView> trackList_;

    // Records.
    engine::GroupPtr recordsPopup_;
    std::shared_ptr<engine::widget::TableView> recordsList_;
    std::vector<Json> recordRows_;
    int recordsLevel_ = 1;

    // Friends.
    engine::GroupPtr friendsPopup_, searchPanel_, confirmGroup_;
    std::shared_ptr<engine::widget::TableView> friendsListView_, addFriendTableview_;
    std::weak_ptr<engine::widget::Button> removeButton_, sendButton_;
    int removeRow_ = 0, rowSelected_ = 0;
    std::string searchText_;
    std::weak_ptr<engine::DisplayObject> searchField_;
    std::weak_ptr<engine::Text> confirmText_;
    std::vector<Json> candidates_;
    int searchGeneration_ = 0;
    bool removing_ = false;
};

}  // namespace qv::menu
