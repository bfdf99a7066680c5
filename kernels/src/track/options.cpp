// The tracker's options: one table of names, defaults, rules and help, and
// the checks every front end shares.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "mttk/track.hpp"

namespace mttk {

namespace {

// Checks, stores and prints the tracker's options by index: each enumerator is the row of kTable
// that describes it, and a name found in the table turns into that index by pointer subtraction.
// Setting an option runs findTrackOption, then meets, then assign, while checkTrackOptions reads a
// whole TrackOptions back through valueOf and puts it to the same meets. A refusal throws a
// TrackError whose text holds marks, delimited indices in place of option names, and
// nameTrackOptions later swaps them for a front end's own spelling.
enum Option {
    kFrameRate,
    kImageSize,
    kMinScore,
    kStartScore,
    kScoreFloor,
    kOptimise,
    kOcclusion,
    kMissCost,
    kTrackCost,
    kDetectionScale,
    kMaxGap,
    kGapFill,
    kRounds,
    // Stays last, so that it equals the number of options; it sizes kTable and bounds the loops
    // over it.
    kOptionCount
};

// Rows stand in the order of the enumerators, because meets, valueOf and assign switch on the same
// index; a row out of place would pair one option's name with another's rule. The rule and default
// texts here are only printed: the tests themselves are in meets, so a changed limit has to be
// changed in both.
const TrackOptionInfo kTable[kOptionCount] = {
    {"FrameRate", "frame_rate", 1, true,
     "frameRate of a seqinfo.ini beside the file or one "
     "folder up, else 25",
     "a finite number > 0", "frames a second"},
    {"ImageSize", "image_size", 2, true,
     "imWidth, imHeight of that seqinfo.ini, else 4 times "
     "the widest box by 2 times the tallest",
     "[width height], finite numbers > 0",
     "the image's size in pixels; the tracks start and end for free at its border"},
    {"MinScore", "min_score", 1, false, "0", "a finite number",
     "least score, as a fraction of the file's score range (0 its lowest score, 1 its "
     "highest), of the detections the linker may take; the moves may still take lower ones"},
    {"StartScore", "start_score", 1, false, "0.8", "a finite number",
     "least score, as a fraction of the file's score range, of a detection that starts a "
     "track: in each frame the linker gives the live tracks the detections at StartScore or "
     "above first, then those below, which extend tracks but start none"},
    {"ScoreFloor", "score_floor", 1, false, "-0.25", "a finite number < 1",
     "score, as a fraction of the file's score range, that is worth nothing: a detection "
     "scoring r = (score - lowest) / (highest - lowest) weighs (r - ScoreFloor) / (1 - "
     "ScoreFloor), at least 0 (the default weighs a file's lowest score 0.2, above the default "
     "MissCost, so a file of confident detections keeps its least confident person); scaled or "
     "shifted scores give the same tracks"},
    {"Optimise", "optimise", 1, false, "true", "true or false (1 or 0)",
     "false: the linker's tracks as they are, boxes of the detections they took"},
    {"Occlusion", "occlusion", 1, false, "false", "true or false (1 or 0)",
     "true: the occlusion model (sigma 0.25, tau 0.2 heights, strength 0.9) lowers the cost "
     "of frames where a track is hidden"},
    {"MissCost", "miss_cost", 1, false, "0.15", "a finite number > 0",
     "cost of a track's frame without a detection"},
    {"TrackCost", "track_cost", 1, false, "1", "a finite number >= 0",
     "seconds of missed frames a track is worth: each track pays MissCost * FrameRate * "
     "TrackCost"},
    {"DetectionScale", "detection_scale", 1, true, "twice the detections' scatter",
     "a number from 1e-4 to 1e4", "reach of a detection's pull, in box heights"},
    {"MaxGap", "max_gap", 1, false, "1", "a finite number > 0; MaxGap * FrameRate below 1e6",
     "seconds a track may miss and be bridged"},
    {"GapFill", "gap_fill", 1, false, "0.8", "a finite number >= 0",
     "seconds of a gap across which a track's boxes are written: across a longer gap (up to "
     "MaxGap) the track keeps its id but writes no box, the person taken as hidden"},
    {"Rounds", "rounds", 1, false, "2", "a whole number from 0 to 1000",
     "rounds of moves on the set of tracks, each followed by L-BFGS on every position"},
};

// The value as a message shows it: one number, or [a b].
std::string shown(const double* v, std::size_t count) {
    if (count == 1) return shortestNumber(v[0]);
    std::string s = "[";
    for (std::size_t k = 0; k < count; ++k) s += (k ? " " : "") + shortestNumber(v[k]);
    return s + "]";
}

// Compares without regard to case; the casts matter because tolower is undefined for a negative
// char.
bool sameName(const std::string& a, const char* b) {
    std::size_t k = 0;
    for (; k < a.size() && b[k] != '\0'; ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) !=
            std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    // Both have to be used up, so a mere prefix such as "Max" does not match "MaxGap".
    return k == a.size() && b[k] == '\0';
}

bool finite(double v) { return std::isfinite(v); }

// Whether `count` numbers `v` meet option k's rule (count 0: not given).
bool meets(std::size_t k, const double* v, std::size_t count) {
    const TrackOptionInfo& o = kTable[k];
    if (count == 0) return o.optional;
    // Tested before any value is read, which is what lets the ImageSize case read v[1].
    if (count != o.count) return false;
    switch (k) {
        case kFrameRate:
        case kMissCost: return finite(v[0]) && v[0] > 0;
        case kImageSize: return finite(v[0]) && finite(v[1]) && v[0] > 0 && v[1] > 0;
        case kMinScore:
        case kStartScore: return finite(v[0]);
        case kScoreFloor: return finite(v[0]) && v[0] < 1;
        case kOptimise:
        // Only exact 0 and 1 pass: 2 is refused here, although assign would take any nonzero value
        // as true.
        case kOcclusion: return v[0] == 0 || v[0] == 1;
        case kTrackCost: return finite(v[0]) && v[0] >= 0;
        // Needs no finite test, since a NaN fails both comparisons and an infinity fails one of
        // them.
        case kDetectionScale: return v[0] >= 1e-4 && v[0] <= 1e4;
        // Bounds MaxGap alone; its product with FrameRate involves two options, which this
        // function never sees together, so trackTable tests that.
        case kMaxGap: return finite(v[0]) && v[0] > 0 && v[0] < 1e6;
        case kGapFill: return finite(v[0]) && v[0] >= 0;
        // 2.5 is refused because its floor is 2; the bounds also keep the later conversion to an
        // unsigned integer in range.
        case kRounds: return v[0] >= 0 && v[0] <= 1000 && v[0] == std::floor(v[0]);
        default: return false;
    }
}

// Option k's value in o, as numbers; count 0 where "not given".
std::size_t valueOf(const TrackOptions& o, std::size_t k, double* v) {
    switch (k) {
        // Zero in the field means "not given". It cannot be confused with a value that was set,
        // since meets refuses a given 0.
        case kFrameRate: v[0] = o.frameRate; return o.frameRate == 0 ? 0 : 1;
        case kImageSize:
            v[0] = o.imageSize[0];
            v[1] = o.imageSize[1];
            // Not given only when both are zero: [640 0] counts as two numbers and then fails the
            // rule.
            return o.imageSize[0] == 0 && o.imageSize[1] == 0 ? 0 : 2;
        case kMinScore: v[0] = o.minScore; return 1;
        case kStartScore: v[0] = o.startScore; return 1;
        case kScoreFloor: v[0] = o.scoreFloor; return 1;
        case kOptimise: v[0] = o.optimise ? 1 : 0; return 1;
        case kOcclusion: v[0] = o.occlusion ? 1 : 0; return 1;
        case kMissCost: v[0] = o.missCost; return 1;
        case kTrackCost: v[0] = o.trackCost; return 1;
        case kDetectionScale: v[0] = o.detectionScale; return o.detectionScale == 0 ? 0 : 1;
        case kMaxGap: v[0] = o.maxGap; return 1;
        case kGapFill: v[0] = o.gapFill; return 1;
        default: v[0] = o.rounds; return 1;
    }
}

// Stores without checking, so meets has to come first. A count of 0 stores 0, which valueOf reads
// back as "not given" for the options that may be empty.
void assign(TrackOptions& o, std::size_t k, const double* v, std::size_t count) {
    const double a = count > 0 ? v[0] : 0.0;
    switch (k) {
        case kFrameRate: o.frameRate = a; break;
        case kImageSize:
            o.imageSize[0] = a;
            o.imageSize[1] = count > 1 ? v[1] : 0.0;
            break;
        case kMinScore: o.minScore = a; break;
        case kStartScore: o.startScore = a; break;
        case kScoreFloor: o.scoreFloor = a; break;
        case kOptimise: o.optimise = a != 0; break;
        case kOcclusion: o.occlusion = a != 0; break;
        case kMissCost: o.missCost = a; break;
        case kTrackCost: o.trackCost = a; break;
        case kDetectionScale: o.detectionScale = a; break;
        case kMaxGap: o.maxGap = a; break;
        case kGapFill: o.gapFill = a; break;
        default: o.rounds = a; break;
    }
}

// `text` with each option's name in the table (a whole word, as the table
// spells it) replaced by its mark, so that a rule naming another option
// names it as the front end does.
std::string marked(const char* text) {
    std::string out = text;
    for (std::size_t k = 0; k < kOptionCount; ++k) {
        const std::string name = kTable[k].name;
        // The search respects case, so "frameRate" in FrameRate's own default text stays as it is.
        // In MaxGap's rule, "MaxGap * FrameRate" ends up as mark 10, " * " and mark 0.
        for (std::size_t at = out.find(name); at != std::string::npos; at = out.find(name, at)) {
            const std::size_t end = at + name.size();
            const bool word =
                (at == 0 || !std::isalnum(static_cast<unsigned char>(out[at - 1]))) &&
                (end == out.size() || !std::isalnum(static_cast<unsigned char>(out[end])));
            if (!word) {
                // Steps past a match inside a longer word; without it find would return the same
                // place forever.
                at = end;
                continue;
            }
            const std::string mark = trackOptionMark(k);
            out.replace(at, name.size(), mark);
            // Resumes behind the mark, whose length differs from the name's.
            at += mark.size();
        }
    }
    return out;
}

// The refusal of option k, named as the caller spelled it.
[[noreturn]] void refuse(std::size_t k, const std::string& name, const double* v,
                         std::size_t count) {
    const TrackOptionInfo& o = kTable[k];
    std::string m = "option " + trackOptionMark(k);
    if (count == 0)
        m += " is empty; need ";
    else if (count != o.count)
        m += " is " + std::to_string(count) + (count == 1 ? " number" : " numbers") + "; need ";
    else
        m += " is " + shown(v, count) + "; need ";
    m += marked(o.rule);
    // Only options that may be left empty say so, along with what is then used.
    if (o.optional) m += " (or empty: " + marked(o.defaultText) + ")";
    // The text holds just the mark, so k and the caller's spelling travel beside it.
    throw TrackError("badOption", m, k, name);
}

// The marks' delimiters: control characters, which no option name, number
// or file name in a message is expected to hold.
constexpr char kMarkOpen = '\x01', kMarkClose = '\x02';

}  // namespace

// MaxGap, index 10, becomes the digits "10" between the two delimiters.
std::string trackOptionMark(std::size_t k) { return kMarkOpen + std::to_string(k) + kMarkClose; }

// Copies the text between marks unchanged and asks `name` for each mark's replacement.
std::string nameTrackOptions(const std::string& text, const TrackOptionNamer& name) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t open; (open = text.find(kMarkOpen, at)) != std::string::npos;) {
        const std::size_t close = text.find(kMarkClose, open);
        // An opening delimiter that is never closed ends the search, and the rest is copied as it
        // stands.
        if (close == std::string::npos) break;
        out.append(text, at, open - at);
        const std::size_t k = std::strtoul(text.c_str() + open + 1, nullptr, 10);
        // An index beyond the table yields nothing, so `name` is called only with valid indices.
        out += k < kOptionCount ? name(k) : std::string();
        at = close + 1;
    }
    return out.append(text, at, std::string::npos);
}

// The lambda holds its own copy of the typed name because it outlives this call; a captured
// reference would dangle.
TrackOptionNamer TrackError::defaultNamer(std::size_t typedOption, const std::string& typedName) {
    return [typedOption, typedName](std::size_t k) {
        return k == typedOption ? typedName : std::string(kTable[k].name);
    };
}

const TrackOptionInfo* trackOptionTable() { return kTable; }
std::size_t trackOptionCount() { return kOptionCount; }

// Accepts either spelling in any case, such as "MAXGAP" or "max_gap". The result points into
// kTable, so subtracting trackOptionTable() from it gives the index; it is null for an unknown
// name.
const TrackOptionInfo* findTrackOption(const std::string& name) {
    for (const TrackOptionInfo& o : kTable)
        if (sameName(name, o.name) || sameName(name, o.snakeName)) return &o;
    return nullptr;
}

// The name and the rule are both checked before assign, so `o` is unchanged when this throws.
void setTrackOption(TrackOptions& o, const std::string& name, const double* values,
                    std::size_t count) {
    const TrackOptionInfo* info = findTrackOption(name);
    if (info == nullptr) {
        std::string known;
        for (std::size_t k = 0; k < kOptionCount; ++k)
            known += (k ? ", " : "") + trackOptionMark(k);
        throw TrackError("badOption", "unknown option '" + name + "'; the options are " + known);
    }
    const auto k = static_cast<std::size_t>(info - kTable);
    if (!meets(k, values, count)) refuse(k, name, values, count);
    assign(o, k, values, count);
}

// `v` needs room for two numbers, as ImageSize writes both even when it returns 0.
std::size_t trackOptionValue(const TrackOptions& o, std::size_t k, double* v) {
    return valueOf(o, k, v);
}

// Stops at the first option, in table order, that breaks its rule. It covers fields written
// directly, without setTrackOption, and names them by the table's spelling because the caller
// typed none.
void checkTrackOptions(const TrackOptions& o) {
    for (std::size_t k = 0; k < kOptionCount; ++k) {
        double v[2];
        const std::size_t count = valueOf(o, k, v);
        if (!meets(k, v, count)) refuse(k, kTable[k].name, v, count == 0 ? kTable[k].count : count);
    }
}

}  // namespace mttk
