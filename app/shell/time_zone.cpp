// The time-zone table.
#include "app/shell/time_zone.hpp"

namespace qv::shell {

// Builds a fixed list of abbreviation and offset pairs on the first call and returns a const
// reference to it. The static local lives until the program ends, so callers share one copy and
// may keep the reference. Searching the list and converting offsets are left to the caller.
const std::vector<TimeZoneEntry>& timeZone() {
    // Offsets are not minutes and must be split before any arithmetic: 545 gives 545 / 100 = 5 and
    // 545 % 100 = 45, so 345 minutes. C++ division truncates toward zero and the remainder keeps
    // the sign, so -930 gives -9 and -30, which is -570 minutes, with no special case for
    // negatives. Write new offsets without a leading zero, since 0530 would be read as octal.
    static const std::vector<TimeZoneEntry> table = {
        {"ACDT", 1030}, {"ACST", 930},   {"ACT", -500},   {"ACT", 900},   {"ADT", -300},   {"AEDT", 1100},
        {"AEST", 1000}, {"AFT", 430},    {"AKDT", -800},  {"AKST", -900}, {"AMST", -300},  {"AMT", -400},
        {"ART", -300},  {"AST", 300},    {"AWST", 800},   {"AZOST", 0},   {"AZOT", -100},  {"AZT", 400},
        {"BDT", 800},   {"BIOT", 600},   {"BIT", -1200},  {"BOT", -400},  {"BRST", -200},  {"BRT", -300},
        {"BST", 600},   {"BTT", 600},    {"CAT", 200},    {"CCT", 630},   {"CDT", -500},   {"CEST", 200},
        {"CET", 100},   {"CHADT", 1345}, {"CHAST", 1245}, {"CHOT", 800},  {"CHOST", 900},  {"CHST", 1000},
        {"CHUT", 1000}, {"CIST", -800},  {"CIT", 800},    {"CKT", -1000}, {"CLST", -300},  {"CLT", -400},
        {"COST", -400}, {"COT", -500},   {"CST", -600},   {"CT", 800},    {"CVT", -100},   {"CWST", 845},
        {"CXT", 700},   {"DAVT", 700},   {"DDUT", 1000},  {"DFT", 100},   {"EASST", -500}, {"EAST", -600},
        {"EAT", 300},   {"ECT", -500},   {"EDT", -400},   {"EEST", 300},  {"EET", 200},    {"EGST", 0},
        {"EGT", -100},  {"EIT", 900},    {"EST", -500},   {"FET", 300},   {"FJT", 1200},   {"FKST", -300},
        {"FKT", -400},  {"FNT", -200},   {"GALT", -600},  {"GAMT", -900}, {"GET", 400},    {"GFT", -300},
        {"GILT", 1200}, {"GIT", -900},   {"GMT", 0},      {"GST", 400},   {"GYT", -400},   {"HDT", -900},
        {"HAEC", 200},  {"HST", -1000},  {"HKT", 800},    {"HMT", 500},   {"HOVST", 800},  {"HOVT", 700},
        {"ICT", 700},   {"IDT", 300},    {"IOT", 600},    {"IRDT", 430},  {"IRKT", 800},   {"IRST", 330},
        {"IST", 530},   {"JST", 900},    {"KGT", 600},    {"KOST", 1100}, {"KRAT", 700},   {"KST", 900},
        {"LHST", 1030}, {"LINT", 1400},  {"MAGT", 1200},  {"MART", -930}, {"MAWT", 500},   {"MDT", -600},
        {"MET", 100},   {"MEST", 200},   {"MHT", 1200},   {"MIST", 1100}, {"MIT", -930},   {"MMT", 630},
        {"MSK", 300},   {"MST", -700},   {"MUT", 400},    {"MVT", 500},   {"MYT", 800},    {"NCT", 1100},
        {"NDT", -230},  {"NFT", 1100},   {"NPT", 545},    {"NST", -330},  {"NT", -330},    {"NUT", -1100},
        {"NZDT", 1300}, {"NZST", 1200},  {"OMST", 600},   {"ORAT", 500},  {"PDT", -700},   {"PET", -500},
        {"PETT", 1200}, {"PGT", 1000},   {"PHOT", 1300},  {"PHT", 800},   {"PKT", 500},    {"PMDT", -200},
        {"PMST", -300}, {"PONT", 1100},  {"PST", -800},   {"PYST", -300}, {"PYT", -400},   {"RET", 400},
        {"ROTT", -300}, {"SAKT", 1100},  {"SAMT", 400},   {"SAST", 200},  {"SBT", 1100},   {"SCT", 400},
        {"SDT", -1000}, {"SGT", 800},    {"SLST", 530},   {"SRET", 1100}, {"SRT", -300},   {"SST", 800},
        {"SYOT", 300},  {"TAHT", -1000}, {"THA", 700},    {"TFT", 500},   {"TJT", 500},    {"TKT", 1300},
        {"TLT", 900},   {"TMT", 500},    {"TRT", 300},    {"TOT", 1300},  {"TVT", 1200},   {"ULAST", 900},
        {"ULAT", 800},  {"USZ1", 200},   {"UTC", 0},      {"UYST", -200}, {"UYT", -300},   {"UZT", 500},
        {"VET", -400},  {"VLAT", 1000},  {"VOLT", 400},   {"VOST", 600},  {"VUT", 1100},   {"WAKT", 1200},
        {"WAST", 200},  {"WAT", 100},    {"WEST", 100},   {"WET", 0},     {"WIT", 700},    {"WST", 800},
        {"YAKT", 900},  {"YEKT", 500},
    };
    // The order is only roughly alphabetical (HST stands before HKT, CHOT before CHOST), so a
    // binary search would miss entries. A scan from the front that stops at the first match finds
    // -500 for "ACT"; filling a map by assignment would keep 900 instead.
    return table;
}

}  // namespace qv::shell
