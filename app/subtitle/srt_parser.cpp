#include "subtitle/srt_parser.h"

#include <unicode/utf8.h>

#include <algorithm>

#include "utils/text.h"
#include "utils/text_file.h"

namespace vf {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Whitespace as a text editor sees it, including the no-break and ideographic spaces
// that subtitle tools sometimes write.
bool is_space_code_point(UChar32 c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Byte length of the whitespace character at pos, or 0 when there is none.
size_t space_at(std::string_view s, size_t pos) {
    if (pos >= s.size()) return 0;
    auto byte = static_cast<unsigned char>(s[pos]);
    if (byte < 0x80) return is_space_code_point(byte) ? 1 : 0;
    int32_t i = static_cast<int32_t>(pos);
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, static_cast<int32_t>(s.size()), c);
    return c >= 0 && is_space_code_point(c) ? static_cast<size_t>(i) - pos : 0;
}

size_t skip_spaces(std::string_view s, size_t pos) {
    while (size_t n = space_at(s, pos)) pos += n;
    return pos;
}

std::string_view trim(std::string_view s) {
    size_t begin = skip_spaces(s, 0);
    size_t end = s.size();
    // Walk back over whole characters; a trailing multi-byte space is found by trying
    // the few possible start offsets.
    while (end > begin) {
        size_t n = 0;
        for (size_t len = 1; len <= 3 && len <= end - begin; ++len) {
            if (space_at(s, end - len) == len) {
                n = len;
                break;
            }
        }
        if (n == 0) break;
        end -= n;
    }
    return s.substr(begin, end - begin);
}

// Reads "H:MM:SS,f" or "HH:MM:SS.fff" at pos with the given number of hour digits.
// On success, pos moves past the fraction.
bool read_timestamp(std::string_view s, size_t& pos, size_t hour_digits, double& seconds) {
    size_t p = pos;
    auto digits = [&](size_t count, int& value) {
        value = 0;
        for (size_t k = 0; k < count; ++k, ++p) {
            if (p >= s.size() || !is_digit(s[p])) return false;
            value = value * 10 + (s[p] - '0');
        }
        return true;
    };
    auto literal = [&](auto accept) {
        if (p >= s.size() || !accept(s[p])) return false;
        ++p;
        return true;
    };
    int hours, minutes, secs;
    if (!digits(hour_digits, hours) || !literal([](char c) { return c == ':'; }) ||
        !digits(2, minutes) || !literal([](char c) { return c == ':'; }) || !digits(2, secs) ||
        !literal([](char c) { return c == ',' || c == '.'; })) {
        return false;
    }
    size_t fraction_digits = 0;
    while (p + fraction_digits < s.size() && is_digit(s[p + fraction_digits])) ++fraction_digits;
    if (fraction_digits == 0) return false;
    // At most three digits count; after a start time a fourth digit then stands where
    // "-->" must, so only an end time can carry a longer run.
    size_t used = std::min<size_t>(fraction_digits, 3);
    int millis = 0;
    for (size_t k = 0; k < 3; ++k) millis = millis * 10 + (k < used ? s[p + k] - '0' : 0);
    p += used;
    seconds = hours * 3600.0 + minutes * 60.0 + secs + millis / 1000.0;
    pos = p;
    return true;
}

bool read_timestamp_any_hours(std::string_view line, size_t& pos, double& seconds) {
    for (size_t hour_digits : {size_t{2}, size_t{1}}) {
        size_t p = pos;
        if (read_timestamp(line, p, hour_digits, seconds)) {
            pos = p;
            return true;
        }
    }
    return false;
}

// One attempt at a fixed start position, hours two digits first, then one.
bool match_timing_at(std::string_view line, size_t start_pos, double& start, double& end) {
    for (size_t hour_digits : {size_t{2}, size_t{1}}) {
        size_t p = start_pos;
        if (!read_timestamp(line, p, hour_digits, start)) continue;
        p = skip_spaces(line, p);
        if (line.substr(p, 3) != "-->") continue;
        p = skip_spaces(line, p + 3);
        if (read_timestamp_any_hours(line, p, end)) return true;
    }
    return false;
}

struct Segment {
    std::string_view timing;
    std::vector<std::string_view> text;
};

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), is_digit);
}

// Removes "<...>" tags (at least one character inside). Once no ">" follows a "<",
// no later tag can close either, which keeps long tag-less lines linear.
std::string strip_tags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        size_t open = text.find('<', pos);
        if (open == std::string_view::npos) break;
        size_t close = text.find('>', open + 1);
        if (close == std::string_view::npos) break;
        out.append(text.substr(pos, open - pos));
        if (close == open + 1) {
            out += '<';
            pos = open + 1;
        } else {
            pos = close + 1;
        }
    }
    out.append(text.substr(pos));
    return out;
}

std::string unify_line_endings(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    if (out.rfind("\xEF\xBB\xBF", 0) == 0) out.erase(0, 3);
    return out;
}

// Chunks end at blank lines; within a chunk every timing line (or anything holding
// "-->") opens a segment, and a bare number just before it was that block's index.
std::vector<Segment> split_segments(std::string_view text) {
    std::vector<Segment> segments;
    bool in_chunk_segment = false;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t newline = text.find('\n', pos);
        if (newline == std::string_view::npos) newline = text.size();
        std::string_view line = trim(text.substr(pos, newline - pos));
        pos = newline + 1;
        if (line.empty()) {
            in_chunk_segment = false;
            continue;
        }
        // Every timing line holds "-->"; lines that hold it but no readable timing still
        // open a block, which is then reported as skipped.
        if (line.find("-->") != std::string_view::npos) {
            if (in_chunk_segment && !segments.back().text.empty() &&
                all_digits(segments.back().text.back())) {
                segments.back().text.pop_back();
            }
            segments.push_back(Segment{line, {}});
            in_chunk_segment = true;
        } else if (in_chunk_segment) {
            segments.back().text.push_back(line);
        }
    }
    return segments;
}

}  // namespace

bool parse_srt_timing(std::string_view line, double& start, double& end) {
    for (size_t p = 0; p < line.size(); ++p) {
        if (!is_digit(line[p])) continue;
        double s, e;
        if (match_timing_at(line, p, s, e)) {
            start = s;
            end = e;
            return true;
        }
    }
    return false;
}

std::vector<Subtitle> SrtParser::parse_file(const std::string& path) {
    return parse(read_text_file(path));
}

std::vector<Subtitle> SrtParser::parse(std::string_view text) {
    skipped_blocks.clear();
    swapped_blocks = 0;
    const std::string unified = unify_line_endings(text);
    std::vector<Subtitle> blocks;
    for (const Segment& segment : split_segments(unified)) {
        Subtitle block;
        if (!parse_srt_timing(segment.timing, block.start, block.end)) {
            skipped_blocks.emplace_back(segment.timing);
            continue;
        }
        if (block.end < block.start) {
            std::swap(block.start, block.end);
            ++swapped_blocks;
        }
        std::string joined;
        for (std::string_view line : segment.text) {
            if (!joined.empty()) joined += ' ';
            joined.append(line);
        }
        block.text = std::string(trim(strip_tags(joined)));
        block.normalized = normalize_text(block.text);
        blocks.push_back(std::move(block));
    }
    if (blocks.empty()) throw SrtParseError("No subtitle blocks found in the SRT file.");
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const Subtitle& a, const Subtitle& b) { return a.start < b.start; });
    for (size_t i = 0; i < blocks.size(); ++i) blocks[i].index = static_cast<int>(i);
    return blocks;
}

}  // namespace vf
