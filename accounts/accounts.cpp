// Registration of the account scenes.
#include "accounts/accounts.hpp"

#include "engine/scene/scene_manager.hpp"

namespace qv::accounts {

// Gives the scene manager a factory for each account scene; the names must match those used in
// scene changes, such as "login".
void registerAccountScenes() {
    auto& scenes = engine::SceneManager::current();
    scenes.registerScene("login", makeLoginScene);
    scenes.registerScene("gameStore", makeStoreScene);
    scenes.registerScene("forgotpassword", makeForgotPasswordScene);
    scenes.registerScene("register", makeRegisterScene);
}

}  // namespace qv::accounts
