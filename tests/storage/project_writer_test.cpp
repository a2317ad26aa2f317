#include "storage/project_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vf {
namespace {

std::string document_text(const Project& p) {
    return p.to_json().dump(2, ' ', false, Json::error_handler_t::replace);
}

// Text that needs every kind of care: escapes, control bytes, non-ASCII letters, a
// character beyond the basic plane, and byte runs that are not UTF-8 at all.
const std::vector<std::string> awkward_texts = {
    "",
    "plain words",
    "quote \" and back\\slash / slash",
    "tab\tnew\nline\rreturn\bback\fform",
    std::string("nul \0 and \x01\x1f\x7f", 14),
    "şimdi ve sonra, Ğ İ ı ö ü ç — “quoted” 🙂",
    "\xC3",                     // cut short
    "\xC0\xAF overlong",        // overlong slash
    "\xED\xA0\x80 surrogate",   // encoded surrogate
    "\xF4\x90\x80\x80 beyond",  // above U+10FFFF
    "ok \xE2\x82 cut \xE2\x82\xAC euro \xFF",
};

const std::vector<double> awkward_numbers = {0.0,
                                             -0.0,
                                             1.0,
                                             -1.5,
                                             0.1,
                                             1.9,
                                             87.5,
                                             73.33,
                                             1e-7,
                                             123456789012345678.0,
                                             1e21,
                                             5e-324,
                                             std::numeric_limits<double>::max(),
                                             1.0 / 3.0,
                                             1773000000.123456,
                                             std::numeric_limits<double>::quiet_NaN(),
                                             std::numeric_limits<double>::infinity(),
                                             -std::numeric_limits<double>::infinity()};

Project awkward_project() {
    Project p;
    p.created = 1773000000.123456;
    p.modified = 1773000123.5;
    p.paths.story = awkward_texts[5];
    p.paths.audio = awkward_texts[7];
    p.audio_duration = 61.25;
    for (size_t i = 0; i < awkward_texts.size(); ++i) {
        const std::string& text = awkward_texts[i];
        const double number = awkward_numbers[i % awkward_numbers.size()];
        const int n = static_cast<int>(i) - 3;
        p.scenes.push_back({n, text, text + ".png", text});
        p.subtitles.push_back({n, number, -number, text, text});
        if (i % 4 == 1)
            p.subtitles.back().departures = {{"added_before", text, "yani"}, {"dropped", "o"}};
        MatchResult m;
        m.subtitle_index = n;
        if (i % 3) m.scene_number = n * 1000;
        m.score = number;
        if (i % 2) m.scores.set(text.empty() ? "weighted_ratio" : text, number);
        if (i % 4) m.scores.set("partial_ratio", 95.0);
        if (i % 5) m.image = text;
        m.matched = i % 2;
        m.manual = i % 3 == 1;
        p.matches.push_back(m);
        p.images[text] = "/pictures/" + text;
        Clip c;
        c.scene = n;
        c.image = text;
        c.start = number;
        c.end = awkward_numbers[(i + 5) % awkward_numbers.size()];
        c.subtitle = text;
        c.score = number;
        c.id = i % 2 ? text : c.id;
        p.timeline.clips.push_back(c);
    }
    p.timeline.duration = 12.00005;
    p.view = {120.0, 3.25, -0.0, awkward_texts[4]};
    return p;
}

// The file stays byte for byte what the JSON document gave, so files written now open in
// earlier versions and compare equal to the ones they wrote.
TEST(ProjectWriter, WritesTheDocumentsExactText) {
    const Project blank;
    EXPECT_EQ(project_file_text(blank), document_text(blank));
    const Project awkward = awkward_project();
    EXPECT_EQ(project_file_text(awkward), document_text(awkward));
}

// A long project goes out in pieces; joined they are still the document's text, and no
// piece is empty or far beyond the size the writer hands over.
TEST(ProjectWriter, LongProjectInPiecesIsTheSameText) {
    Project p = awkward_project();
    const Clip clip = p.timeline.clips.front();
    p.timeline.clips.assign(4000, clip);
    for (int i = 0; i < 3000; ++i) p.images["picture " + std::to_string(i) + ".png"] = "/p/x.png";
    std::vector<std::size_t> sizes;
    std::string joined;
    write_project_file(p, [&](std::string_view piece) {
        sizes.push_back(piece.size());
        joined += piece;
    });
    EXPECT_EQ(joined, document_text(p));
    EXPECT_GT(sizes.size(), 3u);
    for (const std::size_t size : sizes) {
        EXPECT_GT(size, 0u);
        EXPECT_LT(size, 1024u * 1024u);
    }
}

// Each value alone, so a difference names the value that caused it.
TEST(ProjectWriter, EveryNumberAndTextAlone) {
    for (const double number : awkward_numbers) {
        Project p;
        p.audio_duration = number;
        p.view.zoom = number;
        p.timeline.duration = number;
        EXPECT_EQ(project_file_text(p), document_text(p)) << number;
    }
    for (const std::string& text : awkward_texts) {
        Project p;
        p.view.window_state = text;
        p.images[text] = text;
        EXPECT_EQ(project_file_text(p), document_text(p)) << text;
    }
}

}  // namespace
}  // namespace vf
