// [B, spans, S, notes, used] = trackengine(det, result, opts, display)
//
// The tracking engine (mttk/track.hpp) on a MOT detection file: reads det,
// tracks, writes result unless it is '', and returns the rows it wrote with
// each row's bottom centre and the detection taken (B), each track's first
// and last frame (spans), the run's numbers (S) and what the engine decided
// without failing (notes) and the options used, defaults filled in (used).
// opts is a cell of name-value pairs, names as the engine's option table
// spells them (either spelling), in any case; messages name each option as
// opts spelled it, the others as MATLAB does. display 1 prints the engine's
// progress. trackmot is the user's front end over this plug-in.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mttk/track.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum { IN_DET, IN_RESULT, IN_OPTS, IN_DISPLAY, NUM_IN };
enum { OUT_B, OUT_SPANS, OUT_S, OUT_NOTES, OUT_USED, NUM_OUT };
const char* const kArgNames[NUM_IN] = {"det", "result", "opts", "display"};

// The columns of B and the entries of S.
constexpr std::size_t kColumns = 10;  // frame id left top width height conf x y taken
constexpr std::size_t kNumbers = 11;  // tracks, energies, frame rate, image size, fits, frames

// Why a call failed, held on the stack so that it can be raised after every
// owning object is gone.
struct Failure {
    const char* reason = nullptr;
    char message[4096] = {0};
};

// The engine's reasons, as static strings that outlive the TrackError.
const char* reasonOf(const std::string& r) {
    for (const char* k : {"badOption", "cannotRead", "badLine", "cannotWrite", "noMemory"})
        if (r == k) return k;
    return gw::reason::kNoMemory;
}

// One option of the cell: its name and its numbers, set into o, and the
// name as the user typed it into typed; a value that is not a real double
// (or is not a vector) is refused as the engine refuses a bad value, with
// the option's rule.
void takeOption(mttk::TrackOptions& o, const mxArray* name, const mxArray* value,
                std::vector<std::string>& typed, Failure& f) {
    char text[256] = {0};
    if (name == nullptr || !mxIsChar(name) || mxGetString(name, text, sizeof text) != 0) {
        f.reason = "badOption";
        std::snprintf(f.message, sizeof f.message, "opts: option names must be text; got %s",
                      name == nullptr ? "nothing" : mxGetClassName(name));
        return;
    }
    const mttk::TrackOptionInfo* info = mttk::findTrackOption(text);
    if (info == nullptr) {
        // Refused by the engine, listing the options as MATLAB spells them.
        try {
            mttk::setTrackOption(o, text, nullptr, 0);
        } catch (const mttk::TrackError& e) {
            f.reason = "badOption";
            std::snprintf(f.message, sizeof f.message, "%s", e.what());
        }
        return;
    }
    typed[static_cast<std::size_t>(info - mttk::trackOptionTable())] = text;
    const std::size_t n =
        value == nullptr ? 0 : static_cast<std::size_t>(mxGetNumberOfElements(value));
    if (value != nullptr && (!mxIsDouble(value) || mxIsComplex(value) || mxIsSparse(value) ||
                             (n > 1 && mxGetM(value) != 1 && mxGetN(value) != 1))) {
        f.reason = "badOption";
        // Text is shown as typed (as Python and the shell show it), other
        // values by their class.
        char shownText[128] = {0};
        if (mxIsChar(value) && mxGetM(value) <= 1 &&
            mxGetString(value, shownText, sizeof shownText) == 0)
            std::snprintf(f.message, sizeof f.message, "option %s is '%s'; need %s", text,
                          shownText, info->rule);
        else
            std::snprintf(f.message, sizeof f.message, "option %s is a %s%s; need %s", text,
                          mxIsComplex(value) ? "complex " : "", mxGetClassName(value), info->rule);
        return;
    }
    mttk::setTrackOption(o, text, n != 0 ? mxGetPr(value) : nullptr, n);
}

// The whole call, after the arguments' shapes are checked: fills plhs or f.
void run(const char* det, const char* result, const mxArray* opts, bool display, int nlhs,
         mxArray* plhs[], std::vector<std::string>& typed, Failure& f) {
    mttk::TrackOptions o;
    const std::size_t pairs = static_cast<std::size_t>(mxGetNumberOfElements(opts)) / 2;
    for (std::size_t k = 0; k < pairs && f.reason == nullptr; ++k)
        takeOption(o, mxGetCell(opts, static_cast<mwIndex>(2 * k)),
                   mxGetCell(opts, static_cast<mwIndex>(2 * k + 1)), typed, f);
    if (f.reason != nullptr) return;
    mttk::TrackProgressFn progress;
    if (display)
        progress = [](const mttk::TrackProgress& p) {
            mexPrintf("trackmot: %-9s round %zu: %zu tracks, %zu moves, E %.10g\n", p.stage,
                      p.round, p.tracks, p.moves, p.energy);
        };
    const mttk::TrackResult r = mttk::trackFile(det, result, o, progress);
    const std::size_t n = r.frame.size();
    double* B = gw::createMatrix(plhs, OUT_B, n, kColumns);
    const std::vector<double>* columns[kColumns] = {&r.frame,  &r.id,   &r.left, &r.top, &r.width,
                                                    &r.height, &r.conf, &r.x,    &r.y,   &r.taken};
    for (std::size_t c = 0; c < kColumns && n != 0; ++c)
        std::memcpy(B + c * n, columns[c]->data(), n * sizeof(double));
    if (nlhs > OUT_SPANS) {
        double* spans = gw::createMatrix(plhs, OUT_SPANS, r.tracks, 2);
        for (std::size_t i = 0; i < r.tracks; ++i) {
            spans[i] = r.spans[2 * i];
            spans[r.tracks + i] = r.spans[2 * i + 1];
        }
    }
    if (nlhs > OUT_S) {
        double* S = gw::createMatrix(plhs, OUT_S, 1, kNumbers);
        const double numbers[kNumbers] = {static_cast<double>(r.tracks),
                                          r.energyLinked,
                                          r.energyFinal,
                                          r.frameRate,
                                          r.imageSize[0],
                                          r.imageSize[1],
                                          r.noise,
                                          r.motion,
                                          r.detectionScale,
                                          r.dynamic,
                                          r.lastFrame};
        std::memcpy(S, numbers, sizeof numbers);
    }
    if (nlhs > OUT_NOTES) {
        mxArray* notes = mxCreateCellMatrix(1, static_cast<mwSize>(r.notes.size()));
        for (std::size_t k = 0; k < r.notes.size(); ++k)
            mxSetCell(notes, static_cast<mwIndex>(k), mxCreateString(r.notes[k].c_str()));
        plhs[OUT_NOTES] = notes;
    }
    if (nlhs > OUT_USED) {
        // The options as the engine used them: the frame rate, image size
        // and detection scale it settled on where none was given.
        mttk::TrackOptions used = o;
        used.frameRate = r.frameRate;
        used.imageSize[0] = r.imageSize[0];
        used.imageSize[1] = r.imageSize[1];
        if (used.detectionScale == 0) used.detectionScale = r.detectionScale;
        const mttk::TrackOptionInfo* table = mttk::trackOptionTable();
        const std::size_t count = mttk::trackOptionCount();
        std::vector<const char*> names(count);
        for (std::size_t k = 0; k < count; ++k) names[k] = table[k].name;
        mxArray* s = mxCreateStructMatrix(1, 1, static_cast<int>(count), names.data());
        for (std::size_t k = 0; k < count; ++k) {
            double v[2] = {0, 0};
            const std::size_t m = mttk::trackOptionValue(used, k, v);
            mxArray* value;
            if (std::strncmp(table[k].rule, "true or false", 13) == 0) {
                value = mxCreateLogicalScalar(v[0] != 0);
            } else {
                value = mxCreateDoubleMatrix(m == 0 ? 0 : 1, static_cast<mwSize>(m), mxREAL);
                for (std::size_t j = 0; j < m; ++j) mxGetPr(value)[j] = v[j];
            }
            mxSetField(s, 0, names[k], value);
        }
        plhs[OUT_USED] = s;
    }
}

// run, with the engine's refusal or failure into f, its options named as
// the user typed them, else as MATLAB spells them. Every object that owns
// memory lives in here, gone before f is raised.
void guarded(const char* det, const char* result, const mxArray* opts, bool display, int nlhs,
             mxArray* plhs[], Failure& f) {
    try {
        std::vector<std::string> typed(mttk::trackOptionCount());
        try {
            run(det, result, opts, display, nlhs, plhs, typed, f);
        } catch (const mttk::TrackError& e) {
            f.reason = reasonOf(e.reason());
            const std::string m = e.message([&typed](std::size_t k) {
                return typed[k].empty() ? std::string(mttk::trackOptionTable()[k].name) : typed[k];
            });
            std::snprintf(f.message, sizeof f.message, "%s", m.c_str());
        }
    } catch (...) {
        f.reason = gw::reason::kNoMemory;
        std::snprintf(f.message, sizeof f.message, "%s: not enough memory", det);
    }
}

// A file name argument: a character row (or '' for result).
bool isName(const mxArray* a) { return mxIsChar(a) && mxGetM(a) <= 1; }

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"trackengine", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, IN_OPTS + 1, NUM_OUT);
    if (!isName(prhs[IN_DET]) || mxGetNumberOfElements(prhs[IN_DET]) == 0)
        gw::fail(call, "cannotRead", "det must be a file name; got a %s",
                 mxGetClassName(prhs[IN_DET]));
    if (!isName(prhs[IN_RESULT]))
        gw::fail(call, "cannotWrite", "result must be a file name or ''; got a %s",
                 mxGetClassName(prhs[IN_RESULT]));
    if (!mxIsCell(prhs[IN_OPTS]) || mxGetNumberOfElements(prhs[IN_OPTS]) % 2 != 0)
        gw::fail(call, "badOption", "opts must be a cell of name-value pairs; got a %s of %zu",
                 mxGetClassName(prhs[IN_OPTS]),
                 static_cast<std::size_t>(mxGetNumberOfElements(prhs[IN_OPTS])));
    bool display = false;
    if (nrhs > IN_DISPLAY) display = gw::integer(call, IN_DISPLAY, 0, 1) != 0;
    // The host's own copies of the names, freed below.
    char* det = mxArrayToString(prhs[IN_DET]);
    char* result = mxArrayToString(prhs[IN_RESULT]);
    Failure f;
    if (det == nullptr || result == nullptr) {
        f.reason = gw::reason::kNoMemory;
        std::snprintf(f.message, sizeof f.message, "det, result: the names could not be copied");
    } else {
        guarded(det, result, prhs[IN_OPTS], display, nlhs, plhs, f);
    }
    mxFree(det);
    mxFree(result);
    if (f.reason != nullptr) gw::fail(call, f.reason, "%s", f.message);
}
