// Text files as the evaluation reads them, and bytes quoted for messages.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace mttk {

// Reads the whole file at `path` into `text`. Only a regular file is read:
// a folder, a FIFO, a device or a socket is refused before it is opened, so
// that a file that never ends (a FIFO with no writer, /dev/zero) cannot
// block the reader. A file larger than `limit` bytes is refused too. False,
// with `why` naming the file and the reason ("cannot read PATH: ..."), when
// the file cannot be read; throws std::bad_alloc when memory runs out.
bool readTextFile(const char* path, std::size_t limit, std::string& text, std::string& why);

// Reads the file at `path` as readTextFile does (a regular file only), in
// pieces of whole lines through one buffer of its own: calls
// take(text, size, fileSize) with each piece in order (each line of it
// ending in '\n', except the file's last line) and the file's size as
// found at the start (a hint: the file is read to its end). take returns
// false to stop; readTextLines then returns false with why untouched.
// False, with why, when the file cannot be read; throws std::bad_alloc.
bool readTextLines(const char* path,
                   const std::function<bool(const char*, std::size_t, std::size_t)>& take,
                   std::string& why);

// [b, e) quoted for a message: at most `most` bytes (and "..." after them
// where there are more), each byte outside printable ASCII as \xNN, so
// that the message is plain ASCII whatever the file's encoding and never
// ends inside a character.
std::string quoteBytes(const char* b, const char* e, std::size_t most);

}  // namespace mttk
