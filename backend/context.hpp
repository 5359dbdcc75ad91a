// What every route sees: the running backend's settings, store and folders, and the one request
// being answered with its query pairs and session.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "backend/answer.hpp"
#include "backend/database.hpp"
#include "backend/query.hpp"
#include "backend/settings.hpp"

namespace backend {

struct Backend {
    Settings settings;
    Database db;
    std::filesystem::path filesDir;
    std::filesystem::path outboxDir;
    std::string publicUrl;  // no trailing slash
    std::string dummyHash;  // verified against when an e-mail is unknown, so timing does not tell

    Backend(Settings s, const std::filesystem::path& dbFile, std::filesystem::path files,
            std::filesystem::path outbox)
        : settings(std::move(s)), db(dbFile), filesDir(std::move(files)), outboxDir(std::move(outbox)) {}
};

class Call {
  public:
    Call(Backend& app, const httplib::Request& req, const httplib::Match& match, std::string body = {});

    Backend& app;
    const httplib::Request& req;
    const httplib::Match& match;
    QueryPairs query;      // from the raw address, with '+' kept as '+'
    std::string bodyText;  // the request body, read by the server within the body limit
    // A route that writes its result's JSON text itself leaves it here; what it returns is then unused.
    std::optional<std::string> resultText;

    Json body() const { return parseObjectBody(bodyText); }
    std::string capture(int i) const { return match[i].str(); }

    // The signed-in account of the session header, if the token names a live session.
    const std::optional<std::string>& user();
    const std::string& requireUser();

  private:
    bool userLooked_ = false;
    std::optional<std::string> user_;
};

std::optional<std::string> sessionUser(Database& db, const std::string& token);

}  // namespace backend
