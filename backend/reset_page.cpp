// The reset message and the reset page.
#include "backend/reset_page.hpp"

#include <fstream>

#include "backend/crypto.hpp"

namespace backend::resetpage {

namespace {

// Mail header lines must stay single lines whatever a stored name or address holds.
std::string oneLine(std::string text) {
    // Each control byte becomes one blank, so a name holding a CR and LF followed by "Bcc: x"
    // stays on its line with two blanks. The cast matters: where char is signed, UTF-8 bytes are
    // negative and would otherwise count as below 0x20.
    for (auto& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return text;
}

// Both quote characters are covered, so the result also fits inside a quoted attribute value, as
// form() needs. The single pass over the source keeps the '&' of an entity just written from being
// escaped again.
std::string htmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Only `title` is escaped here. `inner` goes in as markup, so a caller must escape every outside
// value in it first.
void page(httplib::Response& res, int status, const std::string& title, const std::string& inner) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    // The page's own address carries the token, so it must not travel on as a referrer.
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Frame-Options", "DENY");
    // form-action has to be named because it does not fall back to default-src. 'unsafe-inline'
    // lets the style block below apply.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
    res.set_content("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + htmlEscape(title) +
                        "</title><style>body{font-family:sans-serif;max-width:28em;margin:3em auto}"
                        "input{display:block;margin:.5em 0 1em;width:100%}</style></head><body><h1>" +
                        htmlEscape(title) + "</h1>" + inner + "</body></html>\n",
                    "text/html; charset=utf-8");
}

// The account a live reset token belongs to.
std::optional<std::string> tokenOwner(Backend& app, const std::string& token) {
    if (token.empty()) return std::nullopt;
    return app.db.read([&](SQLite::Database& con) -> std::optional<std::string> {
        SQLite::Statement st(con,
                             "SELECT user_id FROM password_resets WHERE token_hash = ? AND expires_at > ?");
        // The table holds hashes only, so the token is hashed as sendResetMessage did. The
        // comparison is strict: a token whose expires_at equals the current time is already dead.
        SQLite::bind(st, tokenHash(token), static_cast<std::int64_t>(nowMs()));
        if (!st.executeStep()) return std::nullopt;
        return st.getColumn(0).getString();
    });
}

void expired(httplib::Response& res) {
    page(res, 400, "Link expired",
         "<p>This reset link is no longer valid. Ask for a new one from the game's Forgot Password "
         "screen.</p>");
}

// The hidden field carries the token from the link to submitForm. The relative action resolves
// against the page's address, so a path prefix in publicUrl is kept.
std::string form(const std::string& token, const std::string& note) {
    return (note.empty() ? "" : "<p><strong>" + htmlEscape(note) + "</strong></p>") +
           "<form method=\"post\" action=\"reset\"><input type=\"hidden\" name=\"token\" value=\"" +
           htmlEscape(token) +
           "\"><label>New password<input type=\"password\" name=\"password\" autocomplete=\"new-password\" "
           "required></label><label>Repeat it<input type=\"password\" name=\"confirm\" "
           "autocomplete=\"new-password\" required></label><button type=\"submit\">Set "
           "password</button></form>";
}

}  // namespace

void sendResetMessage(Backend& app, const std::string& userId, const std::string& email,
                      const std::string& name) {
    // The plain token goes into the message only. Its row is stored first, so no link reaches the
    // outbox ahead of the token behind it.
    std::string token = newToken();
    app.db.write([&](SQLite::Database& con) {
        SQLite::Statement st(con,
                             "INSERT INTO password_resets(token_hash, user_id, expires_at) VALUES(?, ?, ?)");
        SQLite::bind(st, tokenHash(token), userId, static_cast<std::int64_t>(nowMs() + kResetLifetimeMs));
        st.exec();
    });
    // The random part keeps two messages of the same millisecond from sharing a file.
    std::string base = std::to_string(nowMs()) + "-" + randomHex(4);
    auto tmp = app.outboxDir / (base + ".tmp");
    {
        // Binary mode keeps each "\r\n" as written on platforms that translate line ends.
        std::ofstream out(tmp, std::ios::binary);
        out << "To: " << oneLine(email) << "\r\n"
            << "Subject: Quorvex Racing password reset\r\n\r\n"
            << "Hello " << oneLine(name.empty() ? std::string("racer") : name) << ",\r\n\r\n"
            << "Someone asked to reset the password of your Quorvex Racing account. To choose a new "
               "password,\r\n"
            << "open this link within one hour:\r\n\r\n"
            << app.publicUrl << "/reset?token=" << token << "\r\n\r\n"
            << "If you did not ask for this, ignore this message; your password stays as it is.\r\n";
    }
    // The block above has closed the stream, so the .eml name appears only after writing has
    // ended.
    std::filesystem::rename(tmp, app.outboxDir / (base + ".eml"));
}

void showForm(Backend& app, const httplib::Request& req, httplib::Response& res) {
    // The raw target is parsed, from just after the first '?'. Without one the text is empty, the
    // token too, and the expired page follows. Showing the form does not spend the token.
    auto pairs = parseQueryText(req.target.find('?') == std::string::npos
                                    ? std::string_view()
                                    : std::string_view(req.target).substr(req.target.find('?') + 1));
    std::string token = pairs.count("token") ? pairs["token"] : "";
    if (!tokenOwner(app, token)) return expired(res);
    page(res, 200, "Choose a new password", form(token, ""));
}

void submitForm(Backend& app, const std::string& body, httplib::Response& res) {
    // Form encoding writes a blank as '+' and a plus as %2B: "a+b%2Bc" is read as "a b+c".
    auto fields = parseQueryText(body, true);
    std::string token = fields["token"], password = fields["password"], confirm = fields["confirm"];
    // This early check spares dead tokens the costly hash. It does not decide: the DELETE below
    // checks again.
    auto user = tokenOwner(app, token);
    if (!user) return expired(res);
    if (password.empty()) return page(res, 400, "Choose a new password", form(token, "Type a new password."));
    if (password != confirm)
        return page(res, 400, "Choose a new password", form(token, "The two passwords differ."));
    // Hashing is slow on purpose, so it is done before the write transaction opens.
    std::string hash = hashPassword(password, app.settings.passwordCost);
    bool used = app.db.write([&](SQLite::Database& con) {
        // The token is spent inside the same transaction, so two submits cannot both use it.
        SQLite::Statement spend(con, "DELETE FROM password_resets WHERE token_hash = ? AND expires_at > ?");
        SQLite::bind(spend, tokenHash(token), static_cast<std::int64_t>(nowMs()));
        // No deleted row means the token expired or was spent since the first check, and the
        // password stays unchanged.
        if (spend.exec() == 0) return false;
        SQLite::Statement pw(con, "UPDATE users SET password_hash = ? WHERE object_id = ?");
        SQLite::bind(pw, hash, *user);
        pw.exec();
        // A new password ends every session of the user and voids the other reset links still
        // open.
        for (const char* sql :
             {"DELETE FROM sessions WHERE user_id = ?", "DELETE FROM password_resets WHERE user_id = ?"}) {
            SQLite::Statement drop(con, sql);
            drop.bind(1, *user);
            drop.exec();
        }
        return true;
    });
    if (!used) return expired(res);
    page(res, 200, "Password changed", "<p>Your new password is set. Sign in with it in the game.</p>");
}

}  // namespace backend::resetpage
