/*
 * Writes the project file's text by hand into one character buffer and passes full pieces of it to
 * a sink as it goes. A Writer tracks the open text, the nesting depth and whether the current
 * object or list has had an item yet. The write_ functions call field or member, item, open and
 * close on it in the file's key order. Lists and the images map offer the buffer to the sink after
 * each record, and write_project_file sends the rest at the end. Key order matters:
 * project_reader.h accepts only files whose keys come in the written order.
 */
#include "storage/project_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/detail/conversions/to_chars.hpp>
#include <string_view>

#include "storage/utf8_check.h"

namespace vf {

namespace {

// Pieces of about this size go to the sink: large enough that writing them costs little,
// small enough to stay in the processor's cache and never to need fresh memory.
constexpr std::size_t PIECE_BYTES = 256 * 1024;

// Holds the sink by reference, so the sink must outlive the Writer. Each member goes on its own
// line, indented two spaces per level of depth_.
class Writer {
public:
    // Twice the piece size is reserved because a piece is handed over only after the record that
    // pushed it past PIECE_BYTES, so it can run over by up to one record.
    explicit Writer(const platform::ByteSink& sink) : sink_(sink) { out_.reserve(2 * PIECE_BYTES); }

    // Called between records, so a piece never has to grow past its reserve.
    void hand_over_full_piece() {
        if (out_.size() >= PIECE_BYTES) hand_over();
    }
    void hand_over() {
        sink_(out_);
        // Clearing keeps the reserved capacity, so each later piece reuses the same memory.
        out_.clear();
    }

    void open(char bracket) {
        out_ += bracket;
        ++depth_;
        // No item yet in the new container: item and close read this to choose between a comma and
        // a bare line break, and to decide whether the closing bracket needs its own line.
        first_ = true;
    }
    // An empty object or list is written as its two brackets on one line.
    void close(char bracket) {
        // The closing bracket lines up one level out. For example, the top-level object's members
        // sit at two spaces, and its brace closes at column zero.
        --depth_;
        if (!first_) {
            out_ += '\n';
            out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
        }
        out_ += bracket;
        // The finished container counts as an item of its parent, so the parent's next item starts
        // with a comma.
        first_ = false;
    }
    // A key taken from the project's data (a scorer's or a picture's name).
    void key(std::string_view name) {
        // Unlike field, the name goes through text, so quotes, control bytes and broken UTF-8 in
        // it are escaped or replaced.
        item();
        text(name);
        out_ += ": ";
    }
    // One of the format's own keys: plain ASCII, never escaped.
    void field(std::string_view name) {
        item();
        out_ += '"';
        out_ += name;
        out_ += "\": ";
    }
    void item() {
        // The third member at depth 2 gets a comma, a line break and four spaces.
        out_ += first_ ? "\n" : ",\n";
        out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
        first_ = false;
    }
    void text(std::string_view value) {
        if (!valid_utf8(value)) {
            // Rare enough to leave the repair of broken bytes to the JSON library itself.
            out_ += Json(std::string(value)).dump(-1, ' ', false, Json::error_handler_t::replace);
            return;
        }
        out_ += '"';
        // Runs of plain characters are copied whole; only the few that need an escape
        // are written one by one.
        std::size_t plain = 0;
        // For the text a"b, a is copied, then \" is written, and b is copied after the loop.
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (!needs_escape(value[i])) continue;
            out_.append(value.substr(plain, i - plain));
            escaped(value[i]);
            plain = i + 1;
        }
        out_.append(value.substr(plain));
        out_ += '"';
    }
    void number(double value) {
        // NaN and infinities have no JSON form; the library's dump also writes null for them.
        if (!std::isfinite(value)) {
            out_ += "null";
            return;
        }
        std::array<char, 64> buffer{};
        // The library's own shortest round-trip formatting, so each double gets the digits its
        // dump would give.
        const char* end =
            nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        out_.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    }
    void number(int value) {
        std::array<char, 16> buffer{};
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        out_.append(buffer.data(), result.ptr);
    }
    void boolean(bool value) { out_ += value ? "true" : "false"; }
    void null() { out_ += "null"; }
    void optional_text(const std::optional<std::string>& value) {
        if (value)
            text(*value);
        else
            null();
    }

    template <typename T>
    void member(std::string_view name, const T& value) {
        field(name);
        value_of(value);
    }
    template <typename T>
    void value_of(const T& value) {
        // bool is tested first because it is also arithmetic and would otherwise be written as a
        // number.
        if constexpr (std::is_same_v<T, bool>)
            boolean(value);
        else if constexpr (std::is_same_v<T, std::optional<std::string>>)
            optional_text(value);
        else if constexpr (std::is_arithmetic_v<T>)
            number(value);
        else
            text(value);
    }

private:
    static bool needs_escape(char c) {
        // Bytes from 0x80 up pass through unescaped; text has already checked them as UTF-8.
        return c == '"' || c == '\\' || static_cast<std::uint8_t>(c) <= 0x1F;
    }
    void escaped(char c) {
        switch (c) {
            case '"':
                out_ += "\\\"";
                return;
            case '\\':
                out_ += "\\\\";
                return;
            case '\b':
                out_ += "\\b";
                return;
            case '\t':
                out_ += "\\t";
                return;
            case '\n':
                out_ += "\\n";
                return;
            case '\f':
                out_ += "\\f";
                return;
            case '\r':
                out_ += "\\r";
                return;
            default:
                break;
        }
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte > 0x1F) {
            out_ += c;
            return;
        }
        static constexpr char hex[] = "0123456789abcdef";
        out_ += "\\u00";
        out_ += hex[byte >> 4];
        out_ += hex[byte & 0xF];
    }

    const platform::ByteSink& sink_;
    std::string out_;
    int depth_ = 0;
    bool first_ = true;
};

void write_scene(Writer& w, const Scene& s) {
    w.open('{');
    w.member("number", s.number);
    w.member("text", s.text);
    w.member("image", s.image);
    w.member("normalized", s.normalized);
    w.close('}');
}

void write_subtitle(Writer& w, const Subtitle& s) {
    w.open('{');
    w.member("index", s.index);
    w.member("start", s.start);
    w.member("end", s.end);
    w.member("text", s.text);
    w.member("normalized", s.normalized);
    // Written only when the narration departs from the story, as the document form does.
    if (!s.departures.empty()) {
        w.field("departures");
        w.open('[');
        for (const NarrationDeparture& d : s.departures) {
            w.item();
            w.open('{');
            w.member("kind", d.kind);
            w.member("words", d.words);
            if (!d.said.empty()) w.member("said", d.said);
            w.close('}');
        }
        w.close(']');
    }
    w.close('}');
}

void write_match(Writer& w, const MatchResult& m) {
    w.open('{');
    w.member("subtitle_index", m.subtitle_index);
    // An empty scene_number is written as null, so the key is present either way.
    w.field("scene_number");
    if (m.scene_number)
        w.number(*m.scene_number);
    else
        w.null();
    w.member("score", m.score);
    w.field("scores");
    w.open('{');
    // Each score is written as an escaped key and a number, in the order scores iterates them.
    for (const auto& [name, value] : m.scores.items()) w.key(name), w.number(value);
    w.close('}');
    w.member("image", m.image);
    w.member("matched", m.matched);
    w.member("manual", m.manual);
    w.close('}');
}

void write_clip(Writer& w, const Clip& c) {
    w.open('{');
    w.member("scene", c.scene);
    w.member("image", c.image);
    // Start and end, and the timeline duration below, are rounded to CLIP_TIME_DECIMALS places
    // before they are written.
    w.member("start", round_decimals(c.start, CLIP_TIME_DECIMALS));
    w.member("end", round_decimals(c.end, CLIP_TIME_DECIMALS));
    w.member("subtitle", c.subtitle);
    w.member("score", c.score);
    w.member("id", c.id);
    w.close('}');
}

// The function pointer sets each record's layout. After every record the buffer may go to the
// sink, so a long list leaves memory in pieces.
template <typename Record>
void write_list(Writer& w, std::string_view name, const std::vector<Record>& records,
                void (*write)(Writer&, const Record&)) {
    w.field(name);
    w.open('[');
    for (const Record& record : records) {
        w.item();
        write(w, record);
        w.hand_over_full_piece();
    }
    w.close(']');
}

void write_paths(Writer& w, const ProjectPaths& p) {
    w.field("paths");
    w.open('{');
    w.member("story", p.story);
    w.member("subtitle", p.subtitle);
    w.member("audio", p.audio);
    w.member("images_dir", p.images_dir);
    w.close('}');
}

void write_rest(Writer& w, const Project& p) {
    w.field("images");
    w.open('{');
    for (const auto& [name, path] : p.images) {
        w.key(name), w.text(path);
        w.hand_over_full_piece();
    }
    w.close('}');
    w.field("timeline");
    w.open('{');
    write_list(w, "clips", p.timeline.clips, write_clip);
    w.member("duration", round_decimals(p.timeline.duration, CLIP_TIME_DECIMALS));
    w.close('}');
    w.field("view");
    w.open('{');
    w.member("zoom", p.view.zoom);
    w.member("playhead", p.view.playhead);
    w.member("scroll", p.view.scroll);
    w.member("window_state", p.view.window_state);
    w.close('}');
}

void write_project(Writer& w, const Project& project) {
    w.open('{');
    // format and version come first; the repository's general loader checks them to refuse other
    // files and files from a newer program.
    w.member("format", std::string_view(PROJECT_FORMAT));
    w.member("version", PROJECT_VERSION);
    w.member("created", project.created);
    w.member("modified", project.modified);
    write_paths(w, project.paths);
    w.member("audio_duration", project.audio_duration);
    write_list(w, "story", project.scenes, write_scene);
    write_list(w, "subtitles", project.subtitles, write_subtitle);
    write_list(w, "matches", project.matches, write_match);
    write_rest(w, project);
    w.close('}');
}

}  // namespace

void write_project_file(const Project& project, const platform::ByteSink& sink) {
    Writer w(sink);
    write_project(w, project);
    // Sends the remaining text, however short. No line break follows the closing brace; save
    // appends one.
    w.hand_over();
}

std::string project_file_text(const Project& project) {
    std::string out;
    write_project_file(project, [&out](std::string_view piece) { out += piece; });
    return out;
}

}  // namespace vf
