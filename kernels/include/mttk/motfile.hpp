// The MOT benchmark's text format, read from and written to memory: one box
// a line,
//
//   frame, id, left, top, width, height, conf, x, y, z
//
// with commas or white space between the fields. Files hold 6 to 10 fields
// a line. What fields 8 to 10 mean depends on the file: world coordinates
// x, y, z in the 2015 benchmark's ground truth and in results; class and
// visibility (fields 8 and 9) in the ground truth of the later benchmarks.
// The reader keeps them as numbers and leaves their meaning to the caller.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mttk {

inline constexpr std::size_t kMotMinFields = 6;
inline constexpr std::size_t kMotMaxFields = 10;

// The lines of a MOT file, field by field: field[k][r] is field k (0-based:
// 0 frame, 1 id, 2 left, 3 top, 4 width, 5 height, 6 conf, 7..9 x, y, z or
// class and visibility) of data line r. fields is the most fields any line
// holds; a line with fewer has NaN in the fields it lacks. line[r] is the
// 1-based line number of data line r in the text (blank lines are skipped).
struct MotTable {
    std::size_t rows = 0;
    std::size_t fields = 0;
    std::vector<double> field[kMotMaxFields];
    std::vector<std::size_t> line;
};

// Why a text could not be read: the 1-based line number, what is wrong
// with it and the line quoted (its first 80 bytes, as quoteBytes quotes
// them); line 0 when memory ran out or, with cannotRead, when the file
// could not be read (why then names it).
struct MotReadError {
    std::size_t line = 0;
    std::string why;
    std::string quote;
    bool cannotRead = false;
};

// Reads `size` characters of MOT text into `out`. Every non-blank line must
// hold 6 to 10 numbers, separated by a comma (with optional spaces around
// it) or by white space alone; a line ending in "\r\n" is read as one in
// "\n". The frame is a whole number from 1 to 2^31 - 1; the id, the box and
// the conf are finite; width and height are >= 0; fields 8 to 10 may be any
// number (NaN and Inf included, as some writers put them there). A UTF-8
// byte order mark at the start is skipped. Memory
// grows with the lines, never with the frame numbers. Returns false, with
// `err` naming the first bad line, when a line breaks a rule.
bool readMotText(const char* text, std::size_t size, MotTable& out, MotReadError& err);

// Why the n numbers (6 to 10) of one line break the rules above (the frame a
// whole number from 1 to 2^31 - 1; id, box and conf finite; width and
// height >= 0), naming the field and its value; empty when they do not.
std::string motValuesProblem(const double* values, std::size_t n);

// v in the shortest of %.15g, %.16g and %.17g that reads back as v.
std::string shortestNumber(double v);

// Reads the MOT file at `path` as readMotText reads text, a UTF-8
// byte-order mark at its start skipped. The file is read by readTextFile:
// anything but a regular file (a folder, a FIFO, a device) is refused
// before it is opened, with cannotRead set. Only the first `keep` fields
// (at least 6) are stored: the others are read and checked as every field
// is, and count in out.fields, but their columns stay empty, which spares
// a caller that needs only the boxes the memory of the rest.
bool readMotFile(const char* path, MotTable& out, MotReadError& err,
                 std::size_t keep = kMotMaxFields);

// The one message for a failed read of the text or file called `name`:
// "NAME line N: 'QUOTE': WHY" for a bad line, else why the file could not
// be read, or "NAME: not enough memory".
std::string motReadMessage(const std::string& name, const MotReadError& err);

// Why result boxes cannot be written: the 0-based row and the rule it breaks.
struct MotWriteError {
    std::size_t row = 0;
    std::string why;
};

// The one rule for result boxes that every writer applies: what readMotText
// accepts (the frame a whole number from 1 to 2^31-1, the id, box and conf
// finite, width and height >= 0), and an id that is a whole number below
// 2^53 in magnitude, so that it is written and read back exactly. False,
// with err naming the first row that breaks it, when one does.
bool checkMotResults(std::size_t n, const double* frame, const double* id, const double* left,
                     const double* top, const double* width, const double* height,
                     const double* conf, MotWriteError& err);

// Writes `size` bytes to the file at `path`, created or emptied. Every
// failed open, write, flush and close is reported: false, with `why`
// naming the step, the file and the system's reason (a full disk often
// shows only at the flush or the close).
bool writeTextFile(const char* path, const char* data, std::size_t size, std::string& why);

// The result format: one line "frame,id,left,top,width,height,conf,-1,-1,-1"
// for each of the n boxes, the frame and id as whole numbers, the others in
// the shortest form that reads back as the same double. The boxes must pass
// checkMotResults.
std::string writeMotResults(std::size_t n, const double* frame, const double* id,
                            const double* left, const double* top, const double* width,
                            const double* height, const double* conf);

}  // namespace mttk
