#include "mttk/textfile.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace mttk {

namespace {

// What a path that is not a regular file is, for a message.
const char* kindOf(std::filesystem::file_type t) {
    using T = std::filesystem::file_type;
    switch (t) {
        case T::not_found: return "no such file";
        case T::directory: return "it is a folder, not a file";
        case T::fifo: return "it is a FIFO, not a regular file";
        case T::character:
        case T::block: return "it is a device, not a regular file";
        case T::socket: return "it is a socket, not a regular file";
        default: return "it is not a regular file";
    }
}

// Why path cannot be read, for a message.
std::string cannotRead(const char* path, const std::string& reason) {
    return std::string("cannot read ") + path + ": " + reason;
}

// The regular file at path opened for reading, with its size as a hint
// (the file is read to its end, which may come sooner or later); null,
// with why, for anything else or a failed open.
std::FILE* openRegular(const char* path, std::uintmax_t& hint, bool& sized, std::string& why) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (ec && st.type() != std::filesystem::file_type::not_found) {
        why = cannotRead(path, ec.message());
        return nullptr;
    }
    if (st.type() != std::filesystem::file_type::regular) {
        why = cannotRead(path, kindOf(st.type()));
        return nullptr;
    }
    errno = 0;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        const int e = errno;
        why = cannotRead(path, e != 0 ? std::generic_category().message(e) : "no reason given");
        return nullptr;
    }
    hint = std::filesystem::file_size(path, ec);
    sized = !ec;
    return f;
}

// The reason a stream stopped short, or "" at its end.
std::string readError(std::FILE* f) {
    if (!std::ferror(f)) return std::string();
    const int e = errno;
    return e != 0 ? std::generic_category().message(e) : "read error";
}

}  // namespace

bool readTextFile(const char* path, std::size_t limit, std::string& text, std::string& why) {
    const auto failed = [&](const std::string& reason) {
        why = cannotRead(path, reason);
        return false;
    };
    std::uintmax_t hint = 0;
    bool sized = false;
    std::FILE* f = openRegular(path, hint, sized, why);
    if (f == nullptr) return false;
    // Reads go straight into the text, no copy between.
    bool ok = true;
    std::string reason;
    try {
        // One byte past the limit shows a file larger than it.
        const std::size_t step = std::size_t{1} << 16, most = limit + (limit < SIZE_MAX);
        text.assign(sized && hint < limit ? static_cast<std::size_t>(hint) + 1 : step, '\0');
        std::size_t size = 0;
        while (true) {
            if (size == text.size()) {
                if (size >= most) break;
                text.resize(size + std::min(std::max(size, step), most - size));
            }
            const std::size_t n = std::fread(&text[size], 1, text.size() - size, f);
            size += n;
            if (n == 0 || size < text.size()) {
                reason = readError(f);
                if (!reason.empty()) {
                    ok = false;
                } else if (!std::feof(f)) {
                    continue;
                }
                break;
            }
        }
        text.resize(size);
        if (ok && size > limit) {
            ok = false;
            reason = "larger than " + std::to_string(limit) + " bytes";
        }
    } catch (...) {
        std::fclose(f);
        throw;
    }
    std::fclose(f);
    if (!ok) {
        text.clear();
        return failed(reason);
    }
    return true;
}

bool readTextLines(const char* path,
                   const std::function<bool(const char*, std::size_t, std::size_t)>& take,
                   std::string& why) {
    std::uintmax_t hint = 0;
    bool sized = false;
    std::FILE* f = openRegular(path, hint, sized, why);
    if (f == nullptr) return false;
    const std::size_t fileSize = sized ? static_cast<std::size_t>(hint) : 0;
    // The buffer holds the unfinished line of the last read and the next
    // read; it grows only for a line longer than itself.
    std::vector<char> buf;
    std::size_t kept = 0;
    bool ok = true;
    try {
        buf.resize(std::size_t{1} << 18);
        while (true) {
            if (kept == buf.size()) buf.resize(buf.size() * 2);
            const std::size_t n = std::fread(buf.data() + kept, 1, buf.size() - kept, f);
            const std::size_t have = kept + n;
            const bool atEnd = n < buf.size() - kept;
            if (atEnd) {
                const std::string reason = readError(f);
                if (!reason.empty()) {
                    why = cannotRead(path, reason);
                    ok = false;
                    break;
                }
                if (have != 0 && !take(buf.data(), have, fileSize)) ok = false;
                break;
            }
            // Whole lines go now; the rest waits for the next read.
            std::size_t whole = have;
            while (whole > 0 && buf[whole - 1] != '\n') --whole;
            if (whole == 0) {
                kept = have;
                continue;
            }
            if (!take(buf.data(), whole, fileSize)) {
                ok = false;
                break;
            }
            kept = have - whole;
            std::memmove(buf.data(), buf.data() + whole, kept);
        }
    } catch (...) {
        std::fclose(f);
        throw;
    }
    std::fclose(f);
    return ok;
}

std::string quoteBytes(const char* b, const char* e, std::size_t most) {
    std::string q;
    char buf[8];
    const std::size_t n = static_cast<std::size_t>(e - b);
    for (std::size_t k = 0; k < n && k < most; ++k) {
        const auto u = static_cast<unsigned char>(b[k]);
        if (u >= 0x20 && u < 0x7f) {
            q += b[k];
        } else {
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            q += buf;
        }
    }
    if (n > most) q += "...";
    return q;
}

}  // namespace mttk
