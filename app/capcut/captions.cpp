// The narration's subtitles as the draft's caption track: every caption is a copy of
// the template's first caption with only its text and times changed, so its style, font
// and position stay as the template's author set them.
#include <fmt/format.h>

#include <QString>
#include <algorithm>
#include <unordered_set>

#include "capcut/asset_replacer.h"
#include "capcut/draft_entries.h"
#include "capcut/draft_json.h"
#include "capcut/json_values.h"
#include "utils/log.h"

namespace vf {
namespace {

// Subtitle markup (<i>, <font ...>, {\an8}) is not shown by CapCut: only the words stay.
std::string plain_caption(const std::string& text) {
    std::string out;
    char closing = 0;
    for (char c : text) {
        if (closing) {
            if (c == closing) closing = 0;
            continue;
        }
        if (c == '<') {
            closing = '>';
        } else if (c == '{') {
            closing = '}';
        } else if (c != '\r') {
            out += c;
        }
    }
    const size_t first = out.find_first_not_of(" \t\n");
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(" \t\n") - first + 1);
}

// Length in UTF-16 code units, the unit of the style ranges.
std::int64_t utf16_length(const std::string& text) {
    return QString::fromStdString(text).size();
}

}  // namespace

std::optional<std::string> caption_content(const std::string& content, const std::string& text) {
    if (!content.empty() && content.front() == '{') {
        // The JSON document of 3.x and later: the text and its style ranges.
        Json doc;
        try {
            doc = parse_json_document(content, "caption");
        } catch (const AnalyzerError&) {
            return std::nullopt;
        }
        if (!doc.is_object() || !json_member(doc, "text") || !doc["text"].is_string())
            return std::nullopt;
        doc["text"] = text;
        if (Json* styles = json_member(doc, "styles"); styles && styles->is_array()) {
            Json kept = Json::array();
            if (!styles->empty() && (*styles)[0].is_object()) kept.push_back((*styles)[0]);
            if (!kept.empty()) kept[0]["range"] = Json::array({0, utf16_length(text)});
            *styles = std::move(kept);
        }
        return dump_compact(doc);
    }
    // The markup of 1.x and 2.x: tags around the text in square brackets.
    const size_t open = content.find('[');
    const size_t close = content.rfind(']');
    if (content.empty() || content.front() != '<' || open == std::string::npos ||
        close == std::string::npos || close < open)
        return std::nullopt;
    std::string escaped = text;  // brackets would end the text early
    std::replace(escaped.begin(), escaped.end(), '[', '(');
    std::replace(escaped.begin(), escaped.end(), ']', ')');
    return content.substr(0, open + 1) + escaped + content.substr(close);
}

void AssetReplacer::replace_captions(const std::vector<CaptionSpec>& captions,
                                     ValidationReport& report) {
    // The prototype: the first caption of a caption track (a text track of flag 1),
    // else the first text clip.
    std::optional<size_t> proto_track;
    Json proto_segment, proto_material;
    std::string proto_category;
    bool caption_track = false;
    Json& tracks = analyzer_.tracks();
    for (int pass = 0; pass < 2 && !proto_track; ++pass) {
        for (size_t t = 0; t < tracks.size() && !proto_track; ++t) {
            if (member_text(tracks[t], "type") != "text") continue;
            const Json* flag = json_member(tracks[t], "flag");
            const bool captions_flag = flag && json_to_whole(*flag).value_or(0) == 1;
            if (pass == 0 && !captions_flag) continue;
            const Json* segments = json_member(tracks[t], "segments");
            if (!segments || !segments->is_array()) continue;
            for (const Json& segment : *segments) {
                const Json* id = json_member(segment, "material_id");
                const auto material =
                    id ? analyzer_.material_by_id(json_id_text(*id)) : std::nullopt;
                if (!material || !json_member(*material->material, "content")) continue;
                proto_track = t;
                proto_segment = segment;
                proto_material = *material->material;
                proto_category = material->category;
                caption_track = captions_flag;
                break;
            }
        }
    }
    if (!proto_track) {
        report.warning("AR_CAPTIONS",
                       "Template has no text clip to copy captions from; captions were not "
                       "exported");
        return;
    }
    const std::string content = member_text(proto_material, "content");
    if (!caption_content(content, "x")) {
        report.warning("AR_CAPTIONS",
                       "The template's text clip is in a format this version cannot write; "
                       "captions were not exported");
        return;
    }
    std::vector<std::pair<std::string, Json>> extras;
    for (const MaterialRef& extra : analyzer_.segment_extras(proto_segment))
        extras.emplace_back(extra.category, *extra.material);

    Json segments = Json::array();
    std::int64_t previous_end = 0;
    for (const CaptionSpec& caption : captions) {
        const std::string text = plain_caption(caption.text);
        // Captions never overlap on their track: a block starting early starts where
        // the one before it ends.
        const std::int64_t start = std::max(caption.start_us, previous_end);
        const std::int64_t duration = caption.start_us + caption.duration_us - start;
        if (text.empty() || duration <= 0) continue;
        Json material = clone_entry(proto_material);
        material["content"] = *caption_content(content, text);
        set_if_present(material, "text_to_audio_ids", Json::array());
        const std::string material_id = append_material(proto_category, std::move(material));
        Json segment = clone_entry(proto_segment);
        segment["material_id"] = material_id;
        set_timerange(segment, "target_timerange", start, duration);
        const std::vector<std::string> extra_ids = clone_extras(extras, std::nullopt);
        if (json_member(segment, "extra_material_refs")) segment["extra_material_refs"] = extra_ids;
        segments.push_back(std::move(segment));
        previous_end = start + duration;
    }

    const size_t count = segments.size();
    if (caption_track) {
        // The template's own captions belong to its old narration: replaced, not added
        // to, on its first caption track; any further caption track is emptied.
        std::unordered_set<std::string> retired;
        for (size_t t = 0; t < tracks.size(); ++t) {
            const Json* flag = json_member(tracks[t], "flag");
            if (member_text(tracks[t], "type") != "text" || !flag ||
                json_to_whole(*flag).value_or(0) != 1)
                continue;
            if (const Json* old = json_member(tracks[t], "segments"); old && old->is_array())
                for (const Json& s : *old) {
                    if (const Json* id = json_member(s, "material_id"))
                        retired.insert(json_id_text(*id));
                    if (const Json* refs = json_member(s, "extra_material_refs");
                        refs && refs->is_array())
                        for (const Json& ref : *refs) retired.insert(json_id_text(ref));
                }
            tracks[t]["segments"] = t == *proto_track ? std::move(segments) : Json::array();
        }
        analyzer_.invalidate();
        retired.erase("");
        resolver_.remove_materials(retired);
    } else {
        // Only a title or another text: it stays, and the captions get a track of their own.
        Json track = Json::object();
        for (const auto& [key, value] : tracks[*proto_track].items())
            if (key != "segments") track[key] = value;
        if (Json* id = json_member(track, "id"); id && id->is_string())
            *id = new_id_like(id->get<std::string>());
        set_if_present(track, "flag", 1);
        track["segments"] = std::move(segments);
        tracks.push_back(std::move(track));
        analyzer_.invalidate();
    }
    report.info("AR_CAPTIONS_OK", fmt::format("{} caption(s) written", count));
}

}  // namespace vf
