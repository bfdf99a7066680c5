// The MOT text format: reading with the line of every fault, writing in the
// shortest exact form.
#include "mttk/motfile.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <new>
#include <system_error>
#include <utility>

#include "mttk/textfile.hpp"

namespace mttk {
namespace {

// The bytes of a bad line that a message quotes.
constexpr std::size_t kQuotedBytes = 80;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

const char* const kFieldNames[kMotMaxFields] = {"frame",  "id",   "left", "top", "width",
                                                "height", "conf", "x",    "y",   "z"};

std::string describe(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Reads the decimal number that starts at p and runs to the next
// separator (a comma, a blank, or end) in one pass, exactly when it is
// [sign] digits [. digits] with at most 15 significant digits in total and
// a power of ten within 10^22, where m * 10^e and m / 10^e of two exact
// doubles round once, correctly. Returns where the number ends, or null for
// anything else (exponents, nan, inf, more digits), which strtod reads.
const char* fastDecimal(const char* p, const char* end, double& out) {
    static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* s = p;
    bool negative = false;
    if (s < end && (*s == '-' || *s == '+')) negative = *s++ == '-';
    unsigned long long m = 0;
    std::size_t digits = 0, fraction = 0;
    bool point = false, any = false;
    for (; s < end; ++s) {
        const char c = *s;
        if (c >= '0' && c <= '9') {
            any = true;
            if (m != 0 || c != '0') ++digits;
            if (digits > 15) return nullptr;
            m = m * 10 + static_cast<unsigned long long>(c - '0');
            if (point) ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any || fraction > 22 || (s < end && *s != ',' && !isBlank(*s))) return nullptr;
    const double v = static_cast<double>(m) / kPow10[fraction];
    out = negative ? -v : v;
    return s;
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
        if (n == kMotMaxFields) {
            why = "more than 10 fields";
            return 0;
        }
        double v = 0.0;
        const char* q = fastDecimal(p, end, v);
        const bool fast = q != nullptr;
        if (!fast) {
            q = p;
            while (q < end && *q != ',' && !isBlank(*q)) ++q;
        }
        const std::size_t len = static_cast<std::size_t>(q - p);
        if (len >= sizeof buf) {
            why = "field " + std::to_string(n + 1) + " is not a number";
            return 0;
        }
        if (!fast) {
            for (std::size_t k = 0; k < len; ++k) buf[k] = p[k];
            buf[len] = '\0';
            char* stop = nullptr;
            v = std::strtod(buf, &stop);
            // strtod also reads hexadecimal ("0x10" as 16), which no MOT
            // file holds: there it is a corrupt field, not a number.
            if (stop != buf + len || len == 0 || std::strpbrk(buf, "xX") != nullptr) {
                why = "field " + std::to_string(n + 1) + " ('" + quoteBytes(p, q, len) +
                      "') is not a number";
                return 0;
            }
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

// Reads the lines of [text, text + size) into out, after lines already
// read: lineNo counts them on. Columns that appear are reserved for
// `lines` rows, so that they are allocated once rather than grown (a copy
// and fresh pages at every step).
bool readLines(const char* text, std::size_t size, std::size_t& lineNo, std::size_t lines,
               std::size_t keep, MotTable& out, MotReadError& err) {
    const char* p = text;
    const char* const end = text + size;
    double values[kMotMaxFields];
    out.line.reserve(lines);
    while (p < end) {
        ++lineNo;
        const char* e =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (e == nullptr) e = end;
        const char* q = p;
        while (q < e && isBlank(*q)) ++q;
        if (q < e) {
            std::string why;
            // A NUL is a fault of the file, named as such (it ends nothing).
            const void* nul = std::memchr(p, '\0', static_cast<std::size_t>(e - p));
            const std::size_t n = nul != nullptr ? 0 : parseLine(q, e, values, why);
            if (nul != nullptr)
                why = "a NUL character (byte 0) at column " +
                      std::to_string(static_cast<const char*>(nul) - p + 1);
            if (n != 0) why = motValuesProblem(values, n);
            if (n == 0 || !why.empty()) {
                err.line = lineNo;
                err.why = why;
                const char* lineEnd = p;
                while (lineEnd < e && *lineEnd != '\r') ++lineEnd;
                err.quote = quoteBytes(p, lineEnd, kQuotedBytes);
                // Text after a carriage return is the line's too (a CR is
                // blank space), and the quote stops at the CR: a file whose
                // lines end in CR alone reads as one long line.
                const char* after = lineEnd;
                while (after < e && isBlank(*after)) ++after;
                if (after < e)
                    err.why +=
                        " (the line goes on after a carriage return, which the quote "
                        "stops at; are the file's lines ended by CR alone?)";
                return false;
            }
            if (n > out.fields) {
                // Lines so far lacked these fields.
                for (std::size_t k = out.fields; k < std::min(n, keep); ++k) {
                    out.field[k].reserve(lines);
                    out.field[k].assign(out.rows, std::numeric_limits<double>::quiet_NaN());
                }
                out.fields = n;
            }
            const std::size_t stored = std::min(out.fields, keep);
            for (std::size_t k = 0; k < stored; ++k)
                out.field[k].push_back(k < n ? values[k]
                                             : std::numeric_limits<double>::quiet_NaN());
            out.line.push_back(lineNo);
            ++out.rows;
        }
        p = e < end ? e + 1 : end;
    }
    return true;
}

// v as printf's "%.*g" with the given digits, NUL-terminated in buf, and
// whether it reads back as v. std::to_chars and std::from_chars give the
// same characters and value as snprintf and strtod, many times faster,
// where the library has them for floating point.
bool formatsExactly(double v, int digits, char (&buf)[40]) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::general, digits);
    *r.ptr = '\0';
    double back = 0.0;
    std::from_chars(buf, r.ptr, back);
    return back == v;
#else
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return std::strtod(buf, nullptr) == v;
#endif
}

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
// The significant digits of a number as text (before any exponent, without
// sign, point, leading or trailing zeros), as [first, last).
std::pair<const char*, const char*> significand(const char* c, const char* end) {
    const char* e = c;
    while (e < end && *e != 'e') ++e;
    while (c < e && (*c == '-' || *c == '0' || *c == '.')) ++c;
    while (e > c && (e[-1] == '0' || e[-1] == '.')) --e;
    return {c, e};
}

bool sameDigits(const char* a, const char* aEnd, const char* b, const char* bEnd) {
    const auto [a0, a1] = significand(a, aEnd);
    const auto [b0, b1] = significand(b, bEnd);
    std::size_t i = 0, j = 0;
    const std::size_t na = static_cast<std::size_t>(a1 - a0),
                      nb = static_cast<std::size_t>(b1 - b0);
    for (;; ++i, ++j) {
        while (i < na && a0[i] == '.') ++i;
        while (j < nb && b0[j] == '.') ++j;
        if (i == na || j == nb) return i == na && j == nb;
        if (a0[i] != b0[j]) return false;
    }
}
#endif

// Appends v in the shortest of printf's "%.15g", "%.16g" and "%.17g" that
// reads back as v. No fewer digits than v's shortest form that reads back
// can (that form would be shorter still), so the trials start there; and a
// trial whose digits are that form's reads back without being read.
void appendShortest(std::string& s, double v) {
    char buf[40];
    int digits = 15;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    char shortest[40];
    const std::to_chars_result r =
        std::to_chars(shortest, shortest + sizeof shortest - 1, v, std::chars_format::scientific);
    int n = 0;
    for (const char* c = shortest; c < r.ptr && *c != 'e'; ++c) n += *c >= '0' && *c <= '9';
    digits = std::max(digits, n);
    if (digits <= 17) {
        const std::to_chars_result g =
            std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::general, digits);
        *g.ptr = '\0';
        if (sameDigits(buf, g.ptr, shortest, r.ptr)) {
            s.append(buf, g.ptr);
            return;
        }
    }
#endif
    for (; digits <= 17; ++digits)
        if (formatsExactly(v, digits, buf)) break;
    s += buf;
}

// Appends v as printf's "%.0f" (frames and ids, whole numbers).
void appendWhole(std::string& s, double v) {
    char buf[400];  // room for any double in %.0f
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, 0);
    *r.ptr = '\0';
#else
    std::snprintf(buf, sizeof buf, "%.0f", v);
#endif
    s += buf;
}

}  // namespace

bool readMotText(const char* text, std::size_t size, MotTable& out, MotReadError& err) {
    out = MotTable();
    // A UTF-8 byte order mark, which some editors put at the start of a
    // file, is no part of the first line.
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
        size -= 3;
    }
    try {
        // The lines, counted first: each column is allocated at its size.
        std::size_t lines = 1, lineNo = 0;
        for (const char* c = text;
             (c = static_cast<const char*>(
                  std::memchr(c, '\n', static_cast<std::size_t>(text + size - c)))) != nullptr;
             ++c)
            ++lines;
        return readLines(text, size, lineNo, lines, kMotMaxFields, out, err);
    } catch (const std::bad_alloc&) {
        out = MotTable();
        err.line = 0;
        err.why = "not enough memory";
        return false;
    }
}

bool readMotFile(const char* path, MotTable& out, MotReadError& err, std::size_t keep) {
    out = MotTable();
    err = MotReadError();
    try {
        // The file is read in pieces of whole lines through one buffer, not
        // held whole: memory the process has not touched yet is what a read
        // costs most. The columns are reserved for a typical line's length
        // (they grow past that where lines are shorter).
        std::size_t lineNo = 0, lines = 0;
        bool first = true, ok = true;
        const auto take = [&](const char* text, std::size_t size, std::size_t fileSize) {
            if (first) {
                lines = fileSize / 24 + 16;
                // A UTF-8 byte-order mark, which some editors put first, is
                // no part of the first line.
                if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
                    text += 3;
                    size -= 3;
                }
                first = false;
            }
            ok = readLines(text, size, lineNo, lines, std::max(keep, kMotMinFields), out, err);
            return ok;
        };
        if (!readTextLines(path, take, err.why)) {
            if (!ok) return false;
            err.cannotRead = true;
            out = MotTable();
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        out = MotTable();
        err = MotReadError();
        err.why = "not enough memory";
        return false;
    }
}

std::string motReadMessage(const std::string& name, const MotReadError& err) {
    if (err.line == 0) return err.cannotRead ? err.why : name + ": " + err.why;
    return name + " line " + std::to_string(err.line) + ": '" + err.quote + "': " + err.why;
}

bool checkMotResults(std::size_t n, const double* frame, const double* id, const double* left,
                     const double* top, const double* width, const double* height,
                     const double* conf, MotWriteError& err) {
    for (std::size_t r = 0; r < n; ++r) {
        const double v[7] = {frame[r], id[r], left[r], top[r], width[r], height[r], conf[r]};
        std::string why = motValuesProblem(v, 7);
        if (why.empty() && !(std::fabs(v[1]) < 9007199254740992.0 && v[1] == std::floor(v[1])))
            why = "id is " + describe(v[1]) + "; need a whole number below 2^53 in magnitude";
        if (!why.empty()) {
            err.row = r;
            err.why = why;
            return false;
        }
    }
    return true;
}

bool writeTextFile(const char* path, const char* data, std::size_t size, std::string& why) {
    const auto failed = [&](const char* what) {
        const int e = errno;
        why = std::string(what) + " " + path + ": " +
              (e != 0 ? std::generic_category().message(e) : std::string("no reason given"));
        return false;
    };
    errno = 0;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f.is_open()) return failed("cannot open");
    // A full disk may show only at the flush or the close: each is checked.
    if (size != 0) f.write(data, static_cast<std::streamsize>(size));
    if (!f.flush()) return failed("could not write all of");
    f.close();
    if (f.fail()) return failed("could not close");
    return true;
}

std::string writeMotResults(std::size_t n, const double* frame, const double* id,
                            const double* left, const double* top, const double* width,
                            const double* height, const double* conf) {
    std::string s;
    s.reserve(n * 48);
    for (std::size_t r = 0; r < n; ++r) {
        appendWhole(s, frame[r]);
        s += ',';
        appendWhole(s, id[r]);
        for (const double* v : {left, top, width, height, conf}) {
            s += ',';
            appendShortest(s, v[r]);
        }
        s += ",-1,-1,-1\n";
    }
    return s;
}

std::string motValuesProblem(const double* v, std::size_t n) {
    const double frame = v[0];
    if (!(frame >= 1.0 && frame < 2147483648.0 && frame == std::floor(frame)))
        return "frame is " + describe(frame) + "; need a whole number from 1 to 2^31-1";
    for (std::size_t k = 1; k < n && k < 7; ++k)
        if (!std::isfinite(v[k]))
            return std::string(kFieldNames[k]) + " is " + describe(v[k]) + "; need a finite number";
    for (std::size_t k = 4; k < 6; ++k)
        if (v[k] < 0.0)
            return std::string(kFieldNames[k]) + " is " + describe(v[k]) + "; need >= 0";
    return std::string();
}

std::string shortestNumber(double v) {
    std::string s;
    appendShortest(s, v);
    return s;
}

}  // namespace mttk
