#include "storage/project_reader.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "platform/fresh_memory.h"
#include "storage/utf8_check.h"
#include "utils/text.h"

namespace vf {

namespace {

// No written record of any list is shorter: a scene with empty text is over 80 bytes.
constexpr std::size_t SMALLEST_RECORD_BYTES = 64;

// Thrown at the first departure from the written form; caught once, at the top.
struct NotWritten {};

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    void skip_blanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\t'))
            ++pos_;
    }
    bool at_end() {
        skip_blanks();
        return pos_ == text_.size();
    }
    // The next character when it is `c`, taken; false otherwise.
    bool take(char c) {
        skip_blanks();
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    void expect(char c) {
        if (!take(c)) throw NotWritten{};
    }
    // Keys are compared in place: the written ones never hold an escape, so a key that
    // does is not in the written form. The name's length is known when compiling, so the
    // comparison of the hundreds of thousands of keys of a long project is a few loads.
    template <std::size_t N>
    void key(const char (&name)[N]) {
        expect('"');
        constexpr std::size_t length = N - 1;
        if (text_.size() - pos_ < length + 1 ||
            std::memcmp(text_.data() + pos_, name, length) != 0 || text_[pos_ + length] != '"')
            throw NotWritten{};
        pos_ += length + 1;
        expect(':');
    }
    // Separates list items and object members: true when another one follows.
    bool more(char closing) {
        if (take(',')) return true;
        expect(closing);
        return false;
    }
    // Empty brackets, else the first item follows.
    bool opens_nonempty(char opening, char closing) {
        expect(opening);
        return !take(closing);
    }

    std::string text() {
        expect('"');
        std::string out;
        // Most text is plain ASCII, which needs no check of its UTF-8 form.
        unsigned char seen = 0;
        while (true) {
            const std::size_t start = pos_;
            while (pos_ < text_.size()) {
                const auto c = static_cast<unsigned char>(text_[pos_]);
                if (c == '"' || c == '\\' || c < 0x20) break;
                seen |= c;
                ++pos_;
            }
            out.append(text_.substr(start, pos_ - start));
            if (pos_ >= text_.size() || static_cast<unsigned char>(text_[pos_]) < 0x20)
                throw NotWritten{};
            if (text_[pos_++] == '"') break;
            seen |= 0x80;
            escape(out);
        }
        if ((seen & 0x80) != 0 && !valid_utf8(out)) throw NotWritten{};
        return out;
    }
    // The records of a list whose first record starts here, counted before reading them
    // so their room is taken once. A written record opens with a bracket alone on its
    // line at the list's indentation, and the ones after the first follow the previous
    // record's "},"; text holds no line break of its own. Only a hint: a file laid out
    // otherwise just counts wrong, and never more records than its size could hold.
    std::size_t records_ahead(std::size_t indent) const {
        std::size_t count = 1;
        for (std::size_t at = text_.find('{', pos_ + 1); at != std::string_view::npos;
             at = text_.find('{', at + 1)) {
            const std::size_t line_break = at - indent - 1;
            if (at < pos_ + indent + 2 || text_[line_break] != '\n' ||
                text_.substr(line_break + 1, indent).find_first_not_of(' ') !=
                    std::string_view::npos)
                continue;
            if (text_[line_break - 1] != ',') break;
            ++count;
        }
        return std::min(count, (text_.size() - pos_) / SMALLEST_RECORD_BYTES);
    }
    std::optional<std::string> text_or_null() {
        if (literal("null")) return std::nullopt;
        return text();
    }
    bool boolean() {
        if (literal("true")) return true;
        if (literal("false")) return false;
        throw NotWritten{};
    }
    bool literal(std::string_view word) {
        skip_blanks();
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    int whole() {
        const auto [token, integral] = number_token();
        long long value = 0;
        if (!integral || !parse(token, value) || value < INT_MIN || value > INT_MAX)
            throw NotWritten{};
        return static_cast<int>(value);
    }
    std::optional<int> whole_or_null() {
        if (literal("null")) return std::nullopt;
        return whole();
    }
    // A whole-number token is read as an integer first, as the JSON library does: "-0"
    // is then plain zero.
    double real() {
        const auto [token, integral] = number_token();
        if (integral) {
            long long value = 0;
            if (!parse(token, value)) throw NotWritten{};
            return static_cast<double>(value);
        }
        double value = 0.0;
        if (!parse(token, value)) throw NotWritten{};
        return value;
    }

private:
    template <typename T>
    static bool parse(std::string_view token, T& value) {
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        return error == std::errc() && end == token.data() + token.size();
    }

    bool digit_at(std::size_t at) const {
        return at < text_.size() && text_[at] >= '0' && text_[at] <= '9';
    }
    void digits() {
        if (!digit_at(pos_)) throw NotWritten{};
        while (digit_at(pos_)) ++pos_;
    }
    // A number by the JSON grammar, and whether it has neither fraction nor exponent.
    std::pair<std::string_view, bool> number_token() {
        skip_blanks();
        const std::size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '0')
            ++pos_;
        else
            digits();
        bool integral = true;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            digits();
            integral = false;
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            digits();
            integral = false;
        }
        return {text_.substr(start, pos_ - start), integral};
    }

    unsigned hex4() {
        if (text_.size() - pos_ < 4) throw NotWritten{};
        unsigned value = 0;
        const auto [end, error] =
            std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, value, 16);
        if (error != std::errc() || end != text_.data() + pos_ + 4) throw NotWritten{};
        pos_ += 4;
        return value;
    }
    void escape(std::string& out) {
        if (pos_ >= text_.size()) throw NotWritten{};
        const char c = text_[pos_++];
        switch (c) {
            case '"':
                out += '"';
                return;
            case '\\':
                out += '\\';
                return;
            case '/':
                out += '/';
                return;
            case 'b':
                out += '\b';
                return;
            case 'f':
                out += '\f';
                return;
            case 'n':
                out += '\n';
                return;
            case 'r':
                out += '\r';
                return;
            case 't':
                out += '\t';
                return;
            case 'u':
                break;
            default:
                throw NotWritten{};
        }
        char32_t code = hex4();
        if (code >= 0xDC00 && code <= 0xDFFF) throw NotWritten{};
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (text_.substr(pos_, 2) != "\\u") throw NotWritten{};
            pos_ += 2;
            const unsigned low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) throw NotWritten{};
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, code);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

Scene read_scene(Cursor& in) {
    Scene s;
    in.expect('{');
    in.key("number"), s.number = in.whole(), in.expect(',');
    in.key("text"), s.text = in.text(), in.expect(',');
    in.key("image"), s.image = in.text(), in.expect(',');
    in.key("normalized"), s.normalized = in.text();
    in.expect('}');
    return s;
}

Subtitle read_subtitle(Cursor& in) {
    Subtitle s;
    in.expect('{');
    in.key("index"), s.index = in.whole(), in.expect(',');
    in.key("start"), s.start = in.real(), in.expect(',');
    in.key("end"), s.end = in.real(), in.expect(',');
    in.key("text"), s.text = in.text(), in.expect(',');
    in.key("normalized"), s.normalized = in.text();
    if (in.take(',')) {
        in.key("departures");
        if (!in.opens_nonempty('[', ']')) throw NotWritten{};
        do {
            NarrationDeparture d;
            in.expect('{');
            in.key("kind"), d.kind = in.text(), in.expect(',');
            in.key("words"), d.words = in.text();
            if (in.take(',')) in.key("said"), d.said = in.text();
            in.expect('}');
            s.departures.push_back(std::move(d));
        } while (in.more(']'));
    }
    in.expect('}');
    return s;
}

MatchResult read_match(Cursor& in) {
    MatchResult m;
    in.expect('{');
    in.key("subtitle_index"), m.subtitle_index = in.whole(), in.expect(',');
    in.key("scene_number"), m.scene_number = in.whole_or_null(), in.expect(',');
    in.key("score"), m.score = in.real(), in.expect(',');
    in.key("scores");
    if (in.opens_nonempty('{', '}')) {
        do {
            std::string name = in.text();
            in.expect(':');
            m.scores.set(name, in.real());
        } while (in.more('}'));
    }
    in.expect(',');
    in.key("image"), m.image = in.text_or_null(), in.expect(',');
    in.key("matched"), m.matched = in.boolean(), in.expect(',');
    in.key("manual"), m.manual = in.boolean();
    in.expect('}');
    return m;
}

Clip read_clip(Cursor& in) {
    // A fresh clip draws a random id; the read one replaces it, so none is drawn.
    Clip c{0, std::string(), 0.0, 0.0, std::string(), 0.0, std::string()};
    in.expect('{');
    in.key("scene"), c.scene = in.whole(), in.expect(',');
    in.key("image"), c.image = in.text(), in.expect(',');
    in.key("start"), c.start = in.real(), in.expect(',');
    in.key("end"), c.end = in.real(), in.expect(',');
    in.key("subtitle"), c.subtitle = in.text(), in.expect(',');
    in.key("score"), c.score = in.real(), in.expect(',');
    in.key("id"), c.id = in.text();
    if (c.id.empty()) c.id = new_clip_id();
    in.expect('}');
    return c;
}

// The indentation of the records of the project's lists and of the timeline's clips.
constexpr std::size_t LIST_INDENT = 4;
constexpr std::size_t CLIP_INDENT = 6;

// The room is taken once and mapped in ahead, in large pages where the system allows:
// grown record by record, a long list is copied several times and every page of each copy
// is mapped in on its first touch. A hand-made file could claim more records than it
// holds, but no more than its size allows, as the document reader would.
template <typename Record>
void make_room(std::vector<Record>& records, const Cursor& in, std::size_t indent) {
    records.reserve(in.records_ahead(indent));
    platform::prepare_for_filling(records.data(), records.capacity() * sizeof(Record));
}

template <typename Record, std::size_t N>
std::vector<Record> read_list(Cursor& in, const char (&name)[N], Record (*read)(Cursor&),
                              std::size_t indent) {
    std::vector<Record> out;
    in.key(name);
    if (in.opens_nonempty('[', ']')) {
        make_room(out, in, indent);
        do out.push_back(read(in));
        while (in.more(']'));
    }
    in.expect(',');
    return out;
}

ProjectPaths read_paths(Cursor& in) {
    ProjectPaths p;
    in.key("paths"), in.expect('{');
    in.key("story"), p.story = in.text_or_null(), in.expect(',');
    in.key("subtitle"), p.subtitle = in.text_or_null(), in.expect(',');
    in.key("audio"), p.audio = in.text_or_null(), in.expect(',');
    in.key("images_dir"), p.images_dir = in.text_or_null();
    in.expect('}'), in.expect(',');
    return p;
}

void read_rest(Cursor& in, Project& p) {
    in.key("images");
    if (in.opens_nonempty('{', '}')) {
        do {
            std::string name = in.text();
            in.expect(':');
            // Written names come sorted, so each lands at the end without a search; a
            // repeated name keeps its last path, as in the general reader.
            const auto at = p.images.try_emplace(p.images.end(), std::move(name));
            at->second = in.text();
        } while (in.more('}'));
    }
    in.expect(',');
    in.key("timeline"), in.expect('{');
    p.timeline.clips = read_list<Clip>(in, "clips", read_clip, CLIP_INDENT);
    in.key("duration"), p.timeline.duration = in.real();
    in.expect('}'), in.expect(',');
    in.key("view"), in.expect('{');
    in.key("zoom"), p.view.zoom = in.real(), in.expect(',');
    in.key("playhead"), p.view.playhead = in.real(), in.expect(',');
    in.key("scroll"), p.view.scroll = in.real(), in.expect(',');
    in.key("window_state"), p.view.window_state = in.text();
    in.expect('}'), in.expect('}');
}

Project read_project(Cursor& in) {
    Project p;
    in.expect('{');
    in.key("format");
    if (in.text() != PROJECT_FORMAT) throw NotWritten{};
    in.expect(',');
    in.key("version");
    // A newer version's file is left to the general reader, which refuses it by name.
    if (in.whole() > PROJECT_VERSION) throw NotWritten{};
    in.expect(',');
    in.key("created"), p.created = in.real(), in.expect(',');
    in.key("modified"), p.modified = in.real(), in.expect(',');
    p.paths = read_paths(in);
    in.key("audio_duration"), p.audio_duration = in.real(), in.expect(',');
    if (!(p.audio_duration >= 0.0)) throw NotWritten{};
    p.scenes = read_list<Scene>(in, "story", read_scene, LIST_INDENT);
    p.subtitles = read_list<Subtitle>(in, "subtitles", read_subtitle, LIST_INDENT);
    p.matches = read_list<MatchResult>(in, "matches", read_match, LIST_INDENT);
    read_rest(in, p);
    if (!in.at_end()) throw NotWritten{};
    return p;
}

}  // namespace

std::optional<Project> read_written_project(std::string_view text) {
    Cursor in(text);
    try {
        return read_project(in);
    } catch (const NotWritten&) {
        return std::nullopt;
    }
}

}  // namespace vf
