// The one reader of the evaluation's text files: only a regular file is
// read, to its end and within its limit.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>
#include <string>

#include "mttk/textfile.hpp"

namespace {

std::string scratchPath(const char* name) { return ::testing::TempDir() + "mttk_textfile_" + name; }

void writeFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    std::fclose(f);
}

TEST(TextFile, ReadsRegularFilesWholeWithinTheLimit) {
    // Sizes around the first read's size and the limit: a file of exactly
    // `limit` bytes is read, one byte more is refused.
    const std::string path = scratchPath("limit.txt");
    const std::size_t limit = 100000;
    for (const std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(65536),
                                std::size_t(65537), limit, limit + 1}) {
        std::string text(n, 'a');
        for (std::size_t k = 0; k < n; k += 7) text[k] = static_cast<char>('0' + k % 10);
        writeFile(path, text);
        std::string got, why;
        const bool ok = mttk::readTextFile(path.c_str(), limit, got, why);
        EXPECT_EQ(ok, n <= limit) << n;
        if (ok)
            EXPECT_EQ(got, text) << n;
        else
            EXPECT_EQ(why, "cannot read " + path + ": larger than 100000 bytes");
    }
    std::remove(path.c_str());
}

#ifndef _WIN32
TEST(TextFile, RefusesWhatIsNotARegularFileBeforeOpeningIt) {
    // A FIFO with no writer would block the open for good; a device such
    // as /dev/zero never ends.
    const std::string fifo = scratchPath("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* what;
    } cases[] = {{fifo, "it is a FIFO, not a regular file"},
                 {"/dev/zero", "it is a device, not a regular file"},
                 {::testing::TempDir(), "it is a folder, not a file"},
                 {"/no/such/file.txt", "no such file"}};
    for (const auto& c : cases) {
        std::string got, why;
        EXPECT_FALSE(mttk::readTextFile(c.path.c_str(), std::size_t(-1), got, why)) << c.path;
        EXPECT_EQ(why, "cannot read " + c.path + ": " + c.what);
    }
    std::remove(fifo.c_str());
}
#endif

TEST(TextFile, QuotesBytesAsAscii) {
    const std::string s = "a\xC3\xA9\tb";
    EXPECT_EQ(mttk::quoteBytes(s.data(), s.data() + s.size(), 80), "a\\xC3\\xA9\\x09b");
    EXPECT_EQ(mttk::quoteBytes(s.data(), s.data() + s.size(), 2), "a\\xC3...");
}

}  // namespace
