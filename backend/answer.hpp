// The answer envelope of the protocol, its error codes, and the JSON reading every route shares.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace backend {

using Json = nlohmann::json;

// Codes carried in {"error": text, "errorCode": code}; listed in docs/backend.md.
enum class ErrorCode : int {
    Internal = 1,
    BadKeys = 100,
    NotFound = 101,
    InvalidQuery = 102,
    InvalidClassName = 103,
    MissingObjectId = 104,
    InvalidFieldName = 105,
    InvalidJson = 107,
    IncorrectType = 111,
    Forbidden = 119,
    InvalidFileName = 122,
    UnsupportedFileType = 123,
    UnknownRoutine = 141,
    PasswordMissing = 201,
    EmailTaken = 203,
    EmailMissing = 204,
    InvalidSession = 209,
    UnknownPath = 404,
    LengthRequired = 411,
    BodyTooLarge = 413,
    UnsupportedEncoding = 415,
};

// Thrown by route code for any refusal; the route wrapper turns it into the error envelope.
class ApiError : public std::runtime_error {
  public:
    ApiError(ErrorCode code, const std::string& text) : std::runtime_error(text), code_(code) {}
    ErrorCode code() const { return code_; }

  private:
    ErrorCode code_;
};

std::string resultBody(const Json& result);
std::string errorBody(ErrorCode code, std::string_view text);

// Parses a request body that must be one JSON object; nesting deeper than the limit is refused
// because writing such a value back out would recurse without bound.
Json parseObjectBody(std::string_view body, bool emptyIsObject = true);

// Fields of a user record or an object that only their own account is answered: the e-mail address,
// the device push id and the friends list (which holds the friends' addresses and push ids). Another account
// can match them only exactly and never sort by them.
bool isPrivateField(std::string_view field);
// Drops the private fields and any password or token from a record answered to another account.
void hidePrivateFields(Json& record);
// Drops what the server never stores from a body: a password (only its hash is kept) and tokens.
void dropSecrets(Json& fields);

// Type checks that name the offending field in the error text.
const std::string& requireString(const Json& obj, const char* field);
std::string optionalString(const Json& obj, const char* field, const std::string& fallback = "");

}  // namespace backend
