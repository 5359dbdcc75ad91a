// A backend answer's body as the client decodes it, and the user data fields the sign-in and the hub
// read from its result.
#include <cstdint>
#include <string>

#include "app/nubix/nubix_answer.hpp"
#include "app/state/globals.hpp"
#include "engine/core/log.hpp"
#include "menu/hub_rules.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto quiet = engine::log::setSink([](engine::log::Level, std::string_view) {});
    (void)quiet;
    engine::net::HttpEvent event;
    event.status = 200;
    event.response.assign(reinterpret_cast<const char*>(data), size);
    const qv::NubixResponse r = qv::answerFromEvent(event, "GET");
    if (!r.result.is_object()) return 0;
    (void)qv::menu::checkedResults(r.result);
    qv::Globals g;
    qv::Json rest = r.result;
    qv::json_fields::readField(rest, "records", g.records);
    qv::json_fields::readField(rest, "newWins", g.newWins);
    qv::json_fields::readField(rest, "winLossRecord", g.winLossRecord);
    qv::json_fields::readField(rest, "currency", g.CURRENCY);
    qv::json_fields::readField(rest, "car1Table", g.car1Table);
    (void)qv::friendsFromJson(r.result.value("FriendsList", qv::Json()));
    qv::holdProgressRanges(g);
    return 0;
}
