#include "capcut/draft_json.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <system_error>

#include "capcut/capcut_types.h"
#include "capcut/json_values.h"
#include "platform/file_open.h"
#include "utils/json_guard.h"

namespace vf {
namespace fs = std::filesystem;

namespace {

std::string not_plain_json(const std::string& name, const std::string& parser_error) {
    return "Cannot read " + name +
           ": the file is not plain JSON. Newer CapCut versions encrypt their drafts; this "
           "template looks encrypted or comes from an unsupported CapCut version. Use a "
           "template saved by a CapCut version that writes plain JSON. (" +
           parser_error + ")";
}

void escape_into(const std::string& text, std::string& out) {
    static const char* HEX = "0123456789abcdef";
    out += '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += HEX[c >> 4];
                    out += HEX[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

template <typename Int>
void append_integer(Int value, std::string& out) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

void dump_into(const Json& value, std::string& out) {
    switch (value.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                if (!first) out += ',';
                first = false;
                escape_into(key, out);
                out += ':';
                dump_into(item, out);
            }
            out += '}';
            break;
        }
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& item : value) {
                if (!first) out += ',';
                first = false;
                dump_into(item, out);
            }
            out += ']';
            break;
        }
        case Json::value_t::string:
            escape_into(value.get_ref<const std::string&>(), out);
            break;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_integer:
            append_integer(value.get<std::int64_t>(), out);
            break;
        case Json::value_t::number_unsigned:
            append_integer(value.get<std::uint64_t>(), out);
            break;
        case Json::value_t::number_float:
            out += format_json_float(value.get<double>());
            break;
        default:
            out += "null";
            break;  // null; binary and discarded never come from a file
    }
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void throw_errno(int err, const std::string& what) {
    throw std::system_error(err ? err : EIO, std::generic_category(), what);
}

}  // namespace

std::string read_file_bytes(const fs::path& path) {
    errno = 0;
    FilePtr f(platform::open_file(path, "rb"));
    if (!f) throw_errno(errno, path.string());
    std::string bytes;
    char buf[65536];
    for (;;) {
        const size_t n = std::fread(buf, 1, sizeof buf, f.get());
        bytes.append(buf, n);
        if (n < sizeof buf) break;
    }
    if (std::ferror(f.get())) throw_errno(errno, path.string());
    return bytes;
}

// The temporary name is predictable, so whatever stands there (a link planted in a
// template, a leftover of a killed save) is removed and the file created exclusively:
// writing never follows a link out of the draft.
std::FILE* open_new_file(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        errno = ec.value();
        return nullptr;
    }
    return platform::create_new_file(path);
}

void write_file_atomic(const fs::path& path, std::string_view bytes) {
    fs::path tmp = path;
    tmp += ".tmp";
    {
        errno = 0;
        FilePtr f(open_new_file(tmp));
        if (!f) throw_errno(errno, tmp.string());
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size() &&
                  platform::flush_to_disk(f.get());
        const int err = errno;
        ok = (std::fclose(f.release()) == 0) && ok;
        if (!ok) {
            std::error_code ignored;
            fs::remove(tmp, ignored);
            throw_errno(err, tmp.string());
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        throw fs::filesystem_error("cannot replace file", tmp, path, ec);
    }
}

Json parse_json_document(std::string_view text, const std::string& name) {
    // The parser would skip a byte-order mark silently; CapCut never writes one, and a
    // document that has one is not plain JSON in the sense CapCut needs.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        throw AnalyzerError(not_plain_json(name, "byte-order mark at the start of the file"));
    if (const size_t at = json_nesting_excess(text, MAX_JSON_DEPTH); at != std::string_view::npos)
        throw AnalyzerError(not_plain_json(name, "nesting deeper than " +
                                                     std::to_string(MAX_JSON_DEPTH) +
                                                     " levels at byte " + std::to_string(at)));
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw AnalyzerError(not_plain_json(name, e.what()));
    }
}

Json load_draft_json(const fs::path& path) {
    const std::string name = path.filename().string();
    std::string bytes;
    try {
        bytes = read_file_bytes(path);
    } catch (const std::system_error& e) {
        throw AnalyzerError("Cannot read " + name + ": " + e.code().message());
    }
    return parse_json_document(bytes, name);
}

std::string dump_compact(const Json& value) {
    std::string out;
    dump_into(value, out);
    return out;
}

void save_draft_json(const fs::path& path, const Json& data) {
    write_file_atomic(path, dump_compact(data));
}

}  // namespace vf
