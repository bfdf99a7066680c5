#include "mttk/textfile.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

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

}  // namespace

bool readTextFile(const char* path, std::size_t limit, std::string& text, std::string& why) {
    const auto failed = [&](const std::string& reason) {
        why = std::string("cannot read ") + path + ": " + reason;
        return false;
    };
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (ec && st.type() != std::filesystem::file_type::not_found) return failed(ec.message());
    if (st.type() != std::filesystem::file_type::regular) return failed(kindOf(st.type()));
    errno = 0;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        const int e = errno;
        return failed(e != 0 ? std::generic_category().message(e) : "no reason given");
    }
    // The size is a hint: the file is read to its end, which may come
    // sooner or later. Reads go straight into the text, no copy between.
    const std::uintmax_t hint = std::filesystem::file_size(path, ec);
    bool ok = true;
    std::string reason;
    try {
        // One byte past the limit shows a file larger than it.
        const std::size_t step = std::size_t{1} << 16, most = limit + (limit < SIZE_MAX);
        text.assign(!ec && hint < limit ? static_cast<std::size_t>(hint) + 1 : step, '\0');
        std::size_t size = 0;
        while (true) {
            if (size == text.size()) {
                if (size >= most) break;
                text.resize(size + std::min(std::max(size, step), most - size));
            }
            const std::size_t n = std::fread(&text[size], 1, text.size() - size, f);
            size += n;
            if (n == 0 || size < text.size()) {
                if (std::ferror(f)) {
                    const int e = errno;
                    ok = false;
                    reason = e != 0 ? std::generic_category().message(e) : "read error";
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
