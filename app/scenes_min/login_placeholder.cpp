// The placeholder `login`: an e-mail and a password handed to the online sign-in.
#include <algorithm>
#include <cctype>
#include <memory>

#include "app/save/online.hpp"
#include "app/save/save_store.hpp"
#include "app/scenes_min/placeholder_common.hpp"
#include "app/scenes_min/placeholder_scenes.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "app/shell/startup.hpp"
#include "engine/native/text_field.hpp"
#include "engine/scene/scene_manager.hpp"

namespace qv::placeholder {
namespace {

// Shows a form with an e-mail and a password field and passes what was typed to the sign-in chain.
// Constructing the scene resets the session flags in Globals, create builds the form, and the
// button copies both texts into Globals before it starts nubixLogin. The chain reads its input
// from there, so the fields must be stored first.
class LoginPlaceholder : public engine::Scene {
public:
    // The module load: a fresh session that has not played offline.
    LoginPlaceholder() {
        Globals& g = globals();
        g.localPlay = g.localPlayHard = false;
        g.playedOffline = 0;
        g.checkConnect = g.cameFromMain = true;
        shell::shellState().progressLoaded = false;
    }

    void create(engine::SceneEvent&) override {
        runConnectionTest(ConnectionAlerts::SignIn, shell::showSaveAlert);
        const auto& s = shell::shellState();
        backdrop(view(), 0.1);
        title(view(), "Sign In (placeholder)", 0.2 * s.H);
        email_ = field(kEmailField, "E-mail", 0.38 * s.H, false);
        password_ = field(kPasswordField, "Password", 0.52 * s.H, true);
        button(view(), kSignInButton, "Sign In", s.W / 2, 0.72 * s.H, [this] { signIn(); });
    }

    void show(engine::SceneEvent& e) override {
        // Waits for the Did phase, so the overlay is lifted only once the scene is fully on
        // screen.
        if (e.phase == engine::ScenePhase::Did) shell::loadingScreenReg(0);
    }

private:
    // Returns a weak pointer, so the scene's members do not keep the field alive; signIn has to
    // lock it before use.
    std::weak_ptr<engine::native::TextField> field(const char* id, const char* placeholder, double y, bool secure) {
        engine::native::TextFieldDef def;
        def.id = id;
        def.placeholder = placeholder;
        def.isSecure = secure;
        def.x = shell::shellState().W / 2;
        def.y = y;
        def.width = 220;
        def.inputType = secure ? engine::native::InputType::Default : engine::native::InputType::Email;
        auto f = engine::native::TextField::create(def);
        f->name = id;
        view().insert(f);
        return f;
    }

    void signIn() {
        auto email = email_.lock();
        auto password = password_.lock();
        // If either field is gone, nothing is stored and no sign-in starts.
        if (!email || !password) return;
        Globals& g = globals();
        g.email = email->text();
        std::transform(g.email.begin(), g.email.end(), g.email.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // An empty password is passed on as it is; nubixLogin then resumes a kept session if there
        // is one.
        g.password = password->text();
        // afterLogin reads this flag to decide whether the device entry needs a new verifier.
        g.localUserFile = saveStore().saveFileExists(g.email);
        shell::shellState().nubixLogin();
    }

    std::weak_ptr<engine::native::TextField> email_, password_;
};

}  // namespace

std::unique_ptr<engine::Scene> makeLoginPlaceholder() {
    return std::make_unique<LoginPlaceholder>();
}

}  // namespace qv::placeholder
