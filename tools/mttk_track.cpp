// mttk_track DET OUT [--name value ...] [--verbose]
//
// Tracks the detections of the MOT file DET into the result file OUT (OUT
// "-" writes to standard output) with the tracking engine, for comparing it
// with the toolkit's trackmot and timing it. Options take the engine's names
// in either spelling (--FrameRate 25, --frame_rate 25; ImageSize takes two
// numbers; an empty value, --DetectionScale "", restores the default).
// --repeat K runs the tracker K times and reports the best time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mttk/track.hpp"

namespace {

void usage() {
    std::fprintf(stderr, "usage: mttk_track DET OUT [--name value ...] [--verbose] [--repeat K]\n"
                         "options:\n");
    for (std::size_t k = 0; k < mttk::trackOptionCount(); ++k) {
        const mttk::TrackOptionInfo& o = mttk::trackOptionTable()[k];
        std::fprintf(stderr, "  --%-15s %s (default %s; %s)\n", o.name, o.help, o.defaultText,
                     o.rule);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        usage();
        return 2;
    }
    const std::string det = argv[1], out = argv[2];
    mttk::TrackOptions o;
    // Each option's flag as typed, to name it so in messages.
    std::vector<std::string> typed(mttk::trackOptionCount());
    bool verbose = false;
    long repeat = 1;
    try {
        for (int a = 3; a < argc; ++a) {
            std::string name = argv[a];
            if (name == "--verbose") {
                verbose = true;
                continue;
            }
            if (name.rfind("--", 0) != 0 || a + 1 >= argc) {
                usage();
                return 2;
            }
            name = name.substr(2);
            if (name == "repeat") {
                repeat = std::max(1L, std::strtol(argv[++a], nullptr, 10));
                continue;
            }
            const mttk::TrackOptionInfo* info = mttk::findTrackOption(name);
            if (info != nullptr)
                typed[static_cast<std::size_t>(info - mttk::trackOptionTable())] = "--" + name;
            std::vector<double> v;
            for (std::size_t k = 0; info != nullptr && k < info->count && a + 1 < argc; ++k) {
                const std::string text = argv[++a];
                if (text.empty()) break;
                if (text == "true" || text == "false") {
                    v.push_back(text == "true" ? 1.0 : 0.0);
                    continue;
                }
                char* end = nullptr;
                const double x = std::strtod(text.c_str(), &end);
                if (*end != '\0')
                    throw mttk::TrackError("badOption",
                                           "option --" + name + " is '" + text + "'; need a number");
                v.push_back(x);
            }
            mttk::setTrackOption(o, name, v.data(), v.size());
        }
        mttk::TrackProgressFn progress;
        if (verbose)
            progress = [](const mttk::TrackProgress& p) {
                std::fprintf(stderr, "mttk_track: %-9s round %zu: %zu tracks, %zu moves, E %.10g\n",
                             p.stage, p.round, p.tracks, p.moves, p.energy);
            };
        double best = 0;
        mttk::TrackResult r;
        for (long k = 0; k < repeat; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            r = mttk::trackFile(det, out == "-" ? std::string() : out, o, progress);
            const double s =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            best = k == 0 ? s : std::min(best, s);
        }
        if (out == "-") std::fputs(mttk::trackResultText(r).c_str(), stdout);
        for (const std::string& note : r.notes) std::fprintf(stderr, "mttk_track: %s\n", note.c_str());
        std::fprintf(stderr,
                     "mttk_track: %zu tracks, %zu boxes, noise %.6g, motion %.6g, E linked %.10g, "
                     "final %.10g, %.4f s\n",
                     r.tracks, r.frame.size(), r.noise, r.motion, r.energyLinked, r.energyFinal,
                     best);
    } catch (const mttk::TrackError& e) {
        const std::string m = e.message([&typed](std::size_t k) {
            return typed[k].empty() ? "--" + std::string(mttk::trackOptionTable()[k].name)
                                    : typed[k];
        });
        std::fprintf(stderr, "mttk_track: %s (mttk:track:%s)\n", m.c_str(), e.reason().c_str());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "mttk_track: not enough memory (mttk:track:noMemory)\n");
        return 1;
    }
    return 0;
}
