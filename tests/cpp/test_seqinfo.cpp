// seqinfo.ini read as an ini file: what counts, and every refusal with its line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mttk/seqinfo.hpp"

namespace {

TEST(SeqInfo, ReadsTheSequenceSectionAsAnIniFile) {
    struct Case {
        std::string text;
        double seqLength, frameRate, imWidth;  // NaN: not given
        std::string name;
    };
    const double none = std::nan("");
    const Case cases[] = {
        {"[Sequence]\nname = TUD-Stadtmitte \nseqLength=179\nframeRate=25\nimWidth=640\n", 179, 25,
         640, "TUD-Stadtmitte"},
        // Comments are not values; a number in any decimal form is.
        {"; seqLength=5\n# seqLength=6\n[Sequence]\nseqLength=7\nframeRate=2.5e1\n", 7, 25, none,
         ""},
        // Keys and the section name in any case, ':' for '=', a byte-order
        // mark, CRLF line ends, white space around everything.
        {"\xEF\xBB\xBF[ sequence ]\r\n  SEQLENGTH : 12 \r\nimwidth=1e3\r\n", 12, none, 1000, ""},
        // Other sections and keys are passed over, their bytes whatever they are.
        {"[Other]\nseqLength=x\nname=y\n[Sequence]\nName=Caf\xE9\nseqLength=4\n", 4, none, none,
         "Caf\xE9"},
        {"seqLength=9\n", 9, none, none, ""},  // before any section
        {"", none, none, none, ""},
    };
    for (const Case& c : cases) {
        mttk::SeqInfo s{};
        mttk::SeqInfoError e;
        ASSERT_TRUE(mttk::parseSeqInfo(c.text.data(), c.text.size(), s, e)) << c.text << e.why;
        const double got[] = {s.seqLength, s.frameRate, s.imWidth};
        const double want[] = {c.seqLength, c.frameRate, c.imWidth};
        for (int k = 0; k < 3; ++k) {
            if (std::isnan(want[k]))
                EXPECT_TRUE(std::isnan(got[k])) << c.text << " field " << k;
            else
                EXPECT_EQ(got[k], want[k]) << c.text << " field " << k;
        }
        EXPECT_TRUE(std::isnan(s.imHeight));
        EXPECT_EQ(s.name, c.name) << c.text;
    }
}

TEST(SeqInfo, RefusesWhatIsNotANumberOfItsKindNamingTheLine) {
    struct Case {
        std::string text;
        std::size_t line;
        const char* why;
    };
    const Case cases[] = {
        {"[Sequence]\nseqLength=99999999999999999999999\n", 2,
         "seqLength is '99999999999999999999999'; need a whole number from 1 to 2^31-1"},
        {"seqLength=2147483648\n", 1, "seqLength is '2147483648'; need a whole"},
        {"seqLength=12.5\n", 1, "seqLength is '12.5'; need a whole"},
        {"seqLength=0\n", 1, "seqLength is '0'"},
        {"seqLength=\n", 1, "seqLength is ''"},
        {"seqLength=0x10\n", 1, "seqLength is '0x10'"},
        {"seqLength=12 ; frames\n", 1, "seqLength is '12 ; frames'"},
        {"frameRate=0\n", 1, "frameRate is '0'; need a finite number > 0"},
        {"frameRate=1e999\n", 1, "frameRate is '1e999'"},
        {"frameRate=nan\n", 1, "frameRate is 'nan'"},
        {"frameRate=-25\n", 1, "frameRate is '-25'"},
        // A Latin-1 byte, or a UTF-8 character, quoted byte by byte in ASCII.
        {"frameRate=2\xE9\n", 1, "frameRate is '2\\xE9'"},
        {"imWidth=6\xC3\xA9\n", 1, "imWidth is '6\\xC3\\xA9'"},
        {"seqLength=3\nseqLength=4\n", 2, "seqLength is given twice (lines 1 and 2)"},
        {"name=a\nname=b\n", 2, "name is given twice (lines 1 and 2)"},
        {"[Sequence\nseqLength=3\n", 1, "'[Sequence' opens a section"},
        {"[Sequence]\nseqLength 3\n", 2, "'seqLength 3' is not 'key = value'"},
    };
    for (const Case& c : cases) {
        mttk::SeqInfo s{};
        mttk::SeqInfoError e;
        EXPECT_FALSE(mttk::parseSeqInfo(c.text.data(), c.text.size(), s, e)) << c.text;
        EXPECT_EQ(e.line, c.line) << c.text;
        EXPECT_EQ(e.why.rfind(c.why, 0), 0u) << e.why;
    }
    // Files: one that is not there, and a folder, are errors of the file.
    mttk::SeqInfo s{};
    mttk::SeqInfoError e;
    EXPECT_FALSE(mttk::readSeqInfoFile("/no/such/seqinfo.ini", s, e));
    EXPECT_EQ(e.line, 0u);
    EXPECT_EQ(e.why.rfind("cannot read /no/such/seqinfo.ini: ", 0), 0u) << e.why;
    EXPECT_FALSE(mttk::readSeqInfoFile(".", s, e));
    EXPECT_EQ(e.why.rfind("cannot read .", 0), 0u) << e.why;
}

}  // namespace
