// The shell's process-wide state.
#include "app/shell/shell_state.hpp"

#include "engine/scene/scene_manager.hpp"

namespace qv::shell {

// Keeps one function-local static, built on first use, that the other helpers here read or
// overwrite.
ShellState& shellState() {
    static ShellState state;
    return state;
}

void resetShellState() {
    // Assigns into the same object, so references taken earlier stay valid and see the fresh
    // values.
    shellState() = ShellState{};
}

int randomInt(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(shellState().random);
}

void gotoFade(const std::string& scene, double ms) {
    engine::SceneOptions options;
    options.effect = "fade";
    options.time = ms;
    engine::composer::gotoScene(scene, options);
}

}  // namespace qv::shell
