#include "backend/pattern.hpp"

#include <re2/re2.h>

namespace backend {

std::shared_ptr<const re2::RE2> compilePattern(const std::string& pattern, const std::string& options, std::string& error) {
    if (pattern.size() > kMaxPatternLength) {
        error = "The $regex pattern is too long.";
        return nullptr;
    }
    re2::RE2::Options o;
    o.set_posix_syntax(true);
    o.set_never_capture(true);
    o.set_log_errors(false);
    o.set_max_mem(kPatternMemory);
    o.set_case_sensitive(options.find('i') == std::string::npos);
    auto re = std::make_shared<const re2::RE2>(pattern, o);
    if (!re->ok()) {
        error = "Invalid $regex pattern: " + re->error();
        return nullptr;
    }
    return re;
}

bool patternFinds(const re2::RE2& re, std::string_view text) {
    return re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), re);
}

}  // namespace backend
