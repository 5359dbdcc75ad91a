// The connection test's answer table.
#include "app/save/online.hpp"

namespace qv {

// Decides whether the game counts as online and sets the flags behind that answer.
// runConnectionTest requests the status record; when the answer arrives, applyConnectionAnswer
// updates Globals and words the alert, which goes to the sink if there is one.
bool isOnline(const Globals& g) {
    return g.internetAvailable == 1 && !g.localPlay && !g.localPlayHard;
}

std::optional<SaveAlert> applyConnectionAnswer(Globals& g, const NubixResponse& answer,
                                               ConnectionAlerts variant) {
    std::optional<std::string> status;
    // `status` stays unset when the request failed or gave no object, and becomes an empty string
    // when the field is missing or not text. The wording below needs the difference: unset means
    // no connection, empty means a server error.
    if (!answer.failed() && answer.result.is_object()) {
        auto it = answer.result.find("status");
        status = it != answer.result.end() && it->is_string() ? it->get<std::string>() : std::string();
    }
    if (status == "up") {
        g.internetAvailable = 1;
        return std::nullopt;
    }
    g.internetAvailable = 0;
    // An "up" answer does not clear this flag, so isOnline stays false after one for as long as it
    // is set.
    g.localPlayHard = true;
    if (variant == ConnectionAlerts::Silent) return std::nullopt;

    bool startUp = variant == ConnectionAlerts::StartUp;
    std::string text;
    if (!status)
        text = startUp ? "No Internet Connection Detected\n\nPlaying Offline"
                       : "No Internet Connection Detected.\n\nPlaying Offline";
    else if (*status == "down")
        text = "Server under maintenance.\n\nPlaying Offline";
    else
        text = startUp ? "Error Connecting to Server\n\nPlaying Offline"
                       : "Error Connecting to Server.\n\nPlaying Offline";
    return SaveAlert{"Network Connection", text, "Okay", false, false};
}

engine::net::RequestId runConnectionTest(ConnectionAlerts variant, SaveAlertSink alerts, ModNubix& client,
                                         Globals& g, const Settings& settings) {
    // Globals is captured by reference and must outlive the request.
    return client.getObject("connectionTest", settings.connectionTestObjectId,
                            [&g, variant, alerts = std::move(alerts)](const NubixResponse& answer,
                                                                      const engine::net::HttpEvent&) {
                                auto alert = applyConnectionAnswer(g, answer, variant);
                                if (alert && alerts) alerts(*alert);
                            });
}

}  // namespace qv
