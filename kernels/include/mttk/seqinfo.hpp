// A benchmark sequence's seqinfo.ini, read as an ini file: the one reader
// that every front end uses for the sequence's length, frame rate and
// image size.
#pragma once

#include <cstddef>
#include <string>

namespace mttk {

// The values of a seqinfo.ini that mttk uses; NaN where the file does not
// give one, and name (the sequence's, as the file gives it, without the
// white space around it) empty.
struct SeqInfo {
    double seqLength, frameRate, imWidth, imHeight;
    std::string name;
};

// SeqInfo by key, in the order every front end returns them: the one list
// the hosts' results are named from. whole: a whole number from 1 to
// 2^31-1 (a frame count); otherwise a finite number > 0.
struct SeqInfoField {
    const char* key;
    double SeqInfo::*value;
    bool whole;
};
inline constexpr SeqInfoField kSeqInfoFields[] = {{"seqLength", &SeqInfo::seqLength, true},
                                                  {"frameRate", &SeqInfo::frameRate, false},
                                                  {"imWidth", &SeqInfo::imWidth, false},
                                                  {"imHeight", &SeqInfo::imHeight, false}};

// Why a seqinfo.ini could not be read: the 1-based line (0 for the file as
// a whole) and what is wrong, bytes outside printable ASCII quoted as \xNN.
struct SeqInfoError {
    std::size_t line = 0;
    std::string why;
};

// Reads the text of a seqinfo.ini. A line is blank, a comment (first
// character ';' or '#'), a section header "[name]", or "key = value" (or
// "key: value"); keys count in the section [Sequence] (its name in any
// case) or before any section, and match kSeqInfoFields' keys in any case;
// other keys and sections are passed over. A UTF-8 byte-order mark at the
// start and "\r" before "\n" are skipped. A value is a decimal number
// ("2.5e1" is 25) of the field's kind; the key "name" (any case) gives the
// sequence's name, as text. False, with err, for a line that is
// none of these, a key given twice in the section, or a value that is not
// a number of its field's kind.
bool parseSeqInfo(const char* text, std::size_t size, SeqInfo& out, SeqInfoError& err);

// parseSeqInfo on the file at `path` (at most 1 MiB: a larger file is not
// a seqinfo.ini); a file that cannot be read is an error of line 0 naming
// it and the system's reason.
bool readSeqInfoFile(const char* path, SeqInfo& out, SeqInfoError& err);

}  // namespace mttk
