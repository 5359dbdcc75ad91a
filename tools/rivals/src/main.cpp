// The rivals tool: records the recorded rivals' runs on the real race and writes the archive the game ships.
//
//   quorvex_rivals --drive [--level N]            the drive check: car 1, default stats, pedal held
//   quorvex_rivals --out PATH [--jobs N] [--levels A,B] [--kinds K,L] [--runs N]
//                                                 records the catalogue (or the part named) into PATH
//   quorvex_rivals --search [--jobs N] [--levels A,B] [--kinds K,L] [--runs N]
//                                                 finds each run's levers for its band (runs.json)
//   quorvex_rivals --write-levers [FILE]           completes the levers table (tools/rivals/runs.json)
//   quorvex_rivals --check [--archive PATH] [--levels A,B [--part]]
//                                                 checks an archive: its members, each run over its level,
//                                                 the bands
//   quorvex_rivals --check --rerecord [--archive PATH] [--levels A,B [--part]] [--jobs N]
//                                                 the check, then the runs recorded afresh and compared byte
//                                                 for byte
//   quorvex_rivals --calibrate [--jobs N] [--levels A,B]
//                                                 the star table's reference times from the driver's quickest
//                                                 runs
//   quorvex_rivals --root DIR ...                 where levels/ and the resources lie (default: the tree)
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "check.hpp"
#include "commands.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Each command reads its own options; the first word that names a command picks it.
    static const std::map<std::string, int (*)(const std::vector<std::string>&)> commands = {
        {"--drive", rivals::runDriveCommand},
        {"--out", rivals::runRecordCommand},
        {"--write-levers", rivals::runWriteLeversCommand},
        {"--search", rivals::runSearchCommand},
        {"--check", rivals::runCheckCommand},
        {"--calibrate", rivals::runCalibrateCommand},
    };
    if (std::find(args.begin(), args.end(), "--rerecord") != args.end() &&
        std::find(args.begin(), args.end(), "--check") != args.end())
        return rivals::runRerecordCheck(args);
    for (const std::string& a : args) {
        auto it = commands.find(a);
        if (it != commands.end()) return it->second(args);
    }
    std::cerr << "usage: quorvex_rivals --drive [--level N] [--root DIR]\n"
                 "       quorvex_rivals --out PATH [--jobs N] [--levels A,B] [--kinds K,L] [--runs N] "
                 "[--levers FILE] [--root DIR]\n"
                 "       quorvex_rivals --search [--jobs N] [--levels A,B] [--kinds K,L] [--runs N] "
                 "[--levers FILE] [--root DIR]\n"
                 "       quorvex_rivals --write-levers [FILE] [--root DIR]\n"
                 "       quorvex_rivals --check [--archive PATH] [--levels A,B [--part]]\n"
                 "       quorvex_rivals --check --rerecord [--archive PATH] [--levels A,B [--part]] [--jobs "
                 "N] [--levers FILE]\n"
                 "       quorvex_rivals --calibrate [--jobs N] [--levels A,B] [--root DIR]\n";
    return 2;
}
