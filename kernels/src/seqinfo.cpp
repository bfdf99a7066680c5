// seqinfo.ini as an ini file: sections, comments, and values read as numbers.
#include "mttk/seqinfo.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <utility>

#include "mttk/textfile.hpp"

namespace mttk {
namespace {

constexpr std::size_t kFields = sizeof kSeqInfoFields / sizeof kSeqInfoFields[0];
constexpr std::size_t kMaxFileSize = std::size_t{1} << 20;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// [b, e) without the white space at either end.
void trim(const char*& b, const char*& e) {
    while (b < e && isSpace(*b)) ++b;
    while (e > b && isSpace(e[-1])) --e;
}

bool sameWord(const char* b, const char* e, const char* word) {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(e - b) != n) return false;
    for (std::size_t k = 0; k < n; ++k) {
        const char c = b[k], w = word[k];
        const char lc = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const char lw = (w >= 'A' && w <= 'Z') ? static_cast<char>(w - 'A' + 'a') : w;
        if (lc != lw) return false;
    }
    return true;
}

// [b, e) quoted for a message, in single quotes (see quoteBytes).
std::string quoted(const char* b, const char* e) { return "'" + quoteBytes(b, e, 60) + "'"; }

// A decimal number, the whole of [b, e): strtod's syntax without
// hexadecimal, infinities or NaN.
bool decimal(const char* b, const char* e, double& v) {
    if (b == e) return false;
    for (const char* p = b; p < e; ++p)
        if (std::strchr("0123456789+-.eE", *p) == nullptr) return false;
    const std::string s(b, e);
    char* stop = nullptr;
    errno = 0;
    v = std::strtod(s.c_str(), &stop);
    return stop == s.c_str() + s.size();
}

bool parse(const char* text, std::size_t size, SeqInfo& out, SeqInfoError& err) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    out = SeqInfo{nan, nan, nan, nan, std::string()};
    std::size_t givenAt[kFields] = {};
    std::size_t nameAt = 0;
    const auto fail = [&](std::size_t line, std::string why) {
        err.line = line;
        err.why = std::move(why);
        return false;
    };
    const char* p = text;
    const char* const end = text + size;
    if (size >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    bool counted = true;  // keys before any section count
    for (std::size_t line = 1; p < end; ++line) {
        const char* eol =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (eol == nullptr) eol = end;
        const char* b = p;
        const char* e = eol;
        p = eol < end ? eol + 1 : end;
        trim(b, e);
        if (b == e || *b == ';' || *b == '#') continue;
        if (*b == '[') {
            if (e[-1] != ']' || e - b < 2)
                return fail(line, quoted(b, e) + " opens a section without closing it with ']'");
            const char* sb = b + 1;
            const char* se = e - 1;
            trim(sb, se);
            counted = sameWord(sb, se, "Sequence");
            continue;
        }
        const char* sep = b;
        while (sep < e && *sep != '=' && *sep != ':') ++sep;
        if (sep == e || sep == b)
            return fail(line, quoted(b, e) +
                                  " is not 'key = value', a [section] or a comment (';' or '#')");
        if (!counted) continue;
        const char* kb = b;
        const char* ke = sep;
        const char* vb = sep + 1;
        const char* ve = e;
        trim(kb, ke);
        trim(vb, ve);
        if (sameWord(kb, ke, "name")) {
            if (nameAt != 0)
                return fail(line, "name is given twice (lines " + std::to_string(nameAt) + " and " +
                                      std::to_string(line) + ")");
            out.name.assign(vb, ve);
            nameAt = line;
            continue;
        }
        for (std::size_t k = 0; k < kFields; ++k) {
            const SeqInfoField& f = kSeqInfoFields[k];
            if (!sameWord(kb, ke, f.key)) continue;
            if (givenAt[k] != 0)
                return fail(line, std::string(f.key) + " is given twice (lines " +
                                      std::to_string(givenAt[k]) + " and " + std::to_string(line) +
                                      ")");
            double v = 0.0;
            const bool number = decimal(vb, ve, v) && std::isfinite(v);
            const bool fits = f.whole ? number && v >= 1.0 && v < 2147483648.0 && v == std::floor(v)
                                      : number && v > 0.0;
            if (!fits)
                return fail(line, std::string(f.key) + " is " + quoted(vb, ve) + "; need " +
                                      (f.whole ? "a whole number from 1 to 2^31-1"
                                               : "a finite number > 0"));
            out.*f.value = v;
            givenAt[k] = line;
        }
    }
    return true;
}

}  // namespace

bool parseSeqInfo(const char* text, std::size_t size, SeqInfo& out, SeqInfoError& err) {
    try {
        return parse(text, size, out, err);
    } catch (const std::bad_alloc&) {
        err.line = 0;
        err.why = "not enough memory";
        return false;
    }
}

bool readSeqInfoFile(const char* path, SeqInfo& out, SeqInfoError& err) {
    try {
        std::string text;
        if (!readTextFile(path, kMaxFileSize, text, err.why)) {
            err.line = 0;
            return false;
        }
        return parse(text.data(), text.size(), out, err);
    } catch (const std::bad_alloc&) {
        err.line = 0;
        err.why = "not enough memory";
        return false;
    }
}

}  // namespace mttk
