#pragma once
// Reads the narration's SubRip file into ordered subtitle blocks. Tolerant of the ways
// real files deviate: byte-order marks, CR LF and CR line endings, missing indexes,
// formatting tags, "." before the milliseconds, short fractions, blocks run together.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "models/project.h"

namespace vf {

// Raised when a file yields no subtitle block at all.
class SrtParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SrtParser {
public:
    // Reads the file in whatever encoding it came; the system's error propagates when
    // the file cannot be read.
    std::vector<Subtitle> parse_file(const std::string& path);

    // Blocks sorted by start time (stable), numbered 0, 1, 2, ...
    std::vector<Subtitle> parse(std::string_view text);

    // Timing lines (trimmed) of the blocks the last parse skipped.
    std::vector<std::string> skipped_blocks;
    // Blocks of the last parse that ended before they started; their times were swapped.
    int swapped_blocks = 0;
};

// Finds a "H:MM:SS,mmm --> H:MM:SS,mmm" timing anywhere in the line. A fraction of one
// to three digits is padded to milliseconds ("5" is 500 ms). Returns false when the
// line holds none.
bool parse_srt_timing(std::string_view line, double& start, double& end);

}  // namespace vf
