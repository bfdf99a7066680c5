// The MOT text format: reading with the line of every fault, writing in the
// shortest exact form.
#include "mttk/motfile.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

namespace mttk {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

const char* const kFieldNames[kMotMaxFields] = {"frame", "id",   "left", "top", "width",
                                               "height", "conf", "x",    "y",   "z"};

std::string describe(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Parses the numbers of one line [p, end) into values; returns the count,
// or 0 with `why` set when the line is not 6 to 10 separated numbers.
std::size_t parseLine(const char* p, const char* end, double* values, std::string& why) {
    std::size_t n = 0;
    bool needValue = true;  // at the start, or after a comma
    char buf[128];
    while (true) {
        while (p < end && isBlank(*p)) ++p;
        if (p == end) {
            if (needValue && n > 0) {
                why = "the line ends with a comma";
                return 0;
            }
            break;
        }
        if (*p == ',') {
            if (needValue) {
                why = n == 0 ? "the line starts with a comma" : "an empty field between two commas";
                return 0;
            }
            needValue = true;
            ++p;
            continue;
        }
        // A number runs to the next separator.
        const char* q = p;
        while (q < end && *q != ',' && !isBlank(*q)) ++q;
        const std::size_t len = static_cast<std::size_t>(q - p);
        if (n == kMotMaxFields) {
            why = "more than 10 fields";
            return 0;
        }
        if (len >= sizeof buf) {
            why = "field " + std::to_string(n + 1) + " is not a number";
            return 0;
        }
        for (std::size_t k = 0; k < len; ++k) buf[k] = p[k];
        buf[len] = '\0';
        char* stop = nullptr;
        const double v = std::strtod(buf, &stop);
        if (stop != buf + len || len == 0) {
            why = "field " + std::to_string(n + 1) + " ('" + std::string(p, len) +
                  "') is not a number";
            return 0;
        }
        values[n++] = v;
        needValue = false;
        p = q;
    }
    if (n < kMotMinFields) {
        why = std::to_string(n) + " fields; need at least 6 (frame, id, left, top, width, height)";
        return 0;
    }
    return n;
}

// Why the values of a parsed line break a rule, or null.
const char* checkValues(const double* v, std::size_t n, std::string& why) {
    const double frame = v[0];
    if (!(frame >= 1.0 && frame < 2147483648.0 && frame == std::floor(frame))) {
        why = "frame is " + describe(frame) + "; need a whole number from 1 to 2^31-1";
        return "";
    }
    for (std::size_t k = 1; k < n && k < 7; ++k)
        if (!std::isfinite(v[k])) {
            why = std::string(kFieldNames[k]) + " is " + describe(v[k]) + "; need a finite number";
            return "";
        }
    for (std::size_t k = 4; k < 6; ++k)
        if (v[k] < 0.0) {
            why = std::string(kFieldNames[k]) + " is " + describe(v[k]) + "; need >= 0";
            return "";
        }
    return nullptr;
}

bool readLines(const char* text, std::size_t size, MotTable& out, MotReadError& err) {
    const char* p = text;
    const char* const end = text + size;
    std::size_t lineNo = 0;
    double values[kMotMaxFields];
    while (p < end) {
        ++lineNo;
        const char* e = p;
        while (e < end && *e != '\n') ++e;
        const char* q = p;
        while (q < e && isBlank(*q)) ++q;
        if (q < e) {
            std::string why;
            const std::size_t n = parseLine(q, e, values, why);
            if (n == 0 || checkValues(values, n, why) != nullptr) {
                err.line = lineNo;
                err.why = why;
                return false;
            }
            if (n > out.fields) {
                // Lines so far lacked these fields.
                for (std::size_t k = out.fields; k < n; ++k)
                    out.field[k].assign(out.rows, std::numeric_limits<double>::quiet_NaN());
                out.fields = n;
            }
            for (std::size_t k = 0; k < out.fields; ++k)
                out.field[k].push_back(k < n ? values[k] : std::numeric_limits<double>::quiet_NaN());
            out.line.push_back(lineNo);
            ++out.rows;
        }
        p = e < end ? e + 1 : end;
    }
    return true;
}

// The shortest of %.15g, %.16g and %.17g that reads back as v.
void appendNumber(std::string& s, double v) {
    char buf[40];
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    s += buf;
}

}  // namespace

bool readMotText(const char* text, std::size_t size, MotTable& out, MotReadError& err) {
    out = MotTable();
    try {
        return readLines(text, size, out, err);
    } catch (const std::bad_alloc&) {
        out = MotTable();
        err.line = 0;
        err.why = "not enough memory";
        return false;
    }
}

std::string writeMotResults(std::size_t n, const double* frame, const double* id,
                            const double* left, const double* top, const double* width,
                            const double* height, const double* conf) {
    std::string s;
    s.reserve(n * 48);
    char buf[32];
    for (std::size_t r = 0; r < n; ++r) {
        std::snprintf(buf, sizeof buf, "%.0f,%.0f,", frame[r], id[r]);
        s += buf;
        appendNumber(s, left[r]);
        s += ',';
        appendNumber(s, top[r]);
        s += ',';
        appendNumber(s, width[r]);
        s += ',';
        appendNumber(s, height[r]);
        s += ',';
        appendNumber(s, conf[r]);
        s += ",-1,-1,-1\n";
    }
    return s;
}

}  // namespace mttk
