#include "backend/pattern.hpp"

#include <re2/re2.h>
#include <re2/set.h>

namespace backend {

class Pattern {
public:
    explicit Pattern(const re2::RE2::Options& options) : set(options, re2::RE2::UNANCHORED) {}
    re2::RE2::Set set;
};

namespace {

re2::RE2::Options patternOptions(const std::string& options) {
    re2::RE2::Options o;
    o.set_posix_syntax(true);
    o.set_never_capture(true);
    o.set_log_errors(false);
    o.set_max_mem(kPatternMemory);
    o.set_case_sensitive(options.find('i') == std::string::npos);
    return o;
}

}  // namespace

std::shared_ptr<const Pattern> compilePattern(const std::string& pattern, const std::string& options, std::string& error) {
    if (pattern.size() > kMaxPatternLength) {
        error = "The $regex pattern is too long.";
        return nullptr;
    }
    auto compiled = std::make_shared<Pattern>(patternOptions(options));
    std::string why;
    if (compiled->set.Add(pattern, &why) < 0) {
        error = "Invalid $regex pattern: " + why;
        return nullptr;
    }
    if (!compiled->set.Compile()) {
        error = "The $regex pattern is too large.";
        return nullptr;
    }
    return compiled;
}

PatternResult patternFinds(const Pattern& pattern, std::string_view text) {
    re2::RE2::Set::ErrorInfo info{};
    if (pattern.set.Match(re2::StringPiece(text.data(), text.size()), nullptr, &info)) return PatternResult::Match;
    return info.kind == re2::RE2::Set::kOutOfMemory ? PatternResult::OutOfMemory : PatternResult::NoMatch;
}

}  // namespace backend
