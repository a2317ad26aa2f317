#include "ui/panels/explanation_html.h"

#include <QStringList>

#include "i18n/i18n.h"

namespace vf {

namespace {

QString number(double value) {
    return QString::number(value, 'f', 1);
}

QString scene_label(int scene_number) {
    return t(QString("Scene")) + " " + QString::number(scene_number);
}

// A dock is short: every part is one paragraph led by its dim title.
QString part(const char* title, const QString& body) {
    return "<div style=\"margin-top:4px;\"><span style=\"color:#8a8d99;\">" + t(QString(title)) +
           ":</span> " + body + "</div>";
}

// Breakable after the dot only, so a name never parts from its score.
const char* SEPARATOR = "&nbsp;&nbsp;&middot; ";

}  // namespace

QString highlighted_html(const std::string& text, const std::vector<TextSpan>& spans) {
    QString out;
    size_t pos = 0;
    const auto plain = [&](size_t from, size_t to) {
        out += QString::fromUtf8(text.data() + from, static_cast<qsizetype>(to - from))
                   .toHtmlEscaped();
    };
    for (const TextSpan& span : spans) {
        if (span.start < pos || span.start + span.length > text.size()) continue;
        plain(pos, span.start);
        out += QString("<span style=\"%1\">").arg(SHARED_WORD_STYLE);
        plain(span.start, span.start + span.length);
        out += "</span>";
        pos = span.start + span.length;
    }
    plain(pos, text.size());
    return out;
}

QString review_reason_text(ReviewReason reason) {
    switch (reason) {
        case ReviewReason::unmatched:
            return t(QString("Unmatched"));
        case ReviewReason::pruned:
            return t(QString("Dropped: out of story order"));
        case ReviewReason::rescued:
            return t(QString("Placed by the rescue pass"));
        case ReviewReason::low_score:
            return t(QString("Score close to the threshold"));
        case ReviewReason::close_runner_up:
            return t(QString("Another scene scores almost as high"));
        case ReviewReason::narration_differs:
            return t(QString("The narration differs from the story"));
    }
    return {};
}

namespace {

// The header's verdict on the matched scene: its composite, or, when the two texts share
// only common words, those words, since a high composite on "the" means nothing.
QString verdict(const MatchExplanation& e) {
    if (!e.common_words_only)
        return t(QString("Composite")) + " <b>" + number(e.composite) + "</b>";
    if (e.shared_words.empty()) return t(QString("no word in common"));
    QStringList words;
    for (const std::string& word : e.shared_words) words << QString::fromStdString(word);
    return t(QString("shares only common words:")) + " " + words.join(", ").toHtmlEscaped();
}

QString runners_up_html(const MatchExplanation& e) {
    if (e.runners_up_pending) return QString::fromUtf8("…");
    QStringList others;
    for (const RunnerUp& r : e.runners_up)
        others << scene_label(r.scene_number) + "&nbsp;" +
                      (r.common_words_only ? "<i>(" + t(QString("common words only")) + ")</i>"
                                           : "<b>" + number(r.score) + "</b>");
    return others.isEmpty() ? QString("&mdash;") : others.join(SEPARATOR);
}

}  // namespace

QString narration_departure_text(const NarrationDeparture& departure) {
    const QString words = QString::fromStdString(departure.words);
    const QString said = QString::fromStdString(departure.said);
    if (!said.isEmpty() && departure.kind == "added_before")
        return t(QString("narration differs: '{said}' added before '{words}'"))
            .replace("{said}", said)
            .replace("{words}", words);
    if (!said.isEmpty() && departure.kind == "added_after")
        return t(QString("narration differs: '{said}' added after '{words}'"))
            .replace("{said}", said)
            .replace("{words}", words);
    if (departure.kind == "added_before")
        return t(QString("narration differs: words added before '{words}'"))
            .replace("{words}", words);
    if (departure.kind == "added_after")
        return t(QString("narration differs: words added after '{words}'"))
            .replace("{words}", words);
    return t(QString("narration differs: '{words}' dropped")).replace("{words}", words);
}

QString explanation_html(const Subtitle& subtitle, const Scene* scene, const MatchExplanation& e,
                         std::optional<ReviewReason> doubt, std::optional<int> timeline_scene) {
    QString html = "<div>";
    html += "<b>#" + QString::number(subtitle.index + 1) + "</b> &rarr; ";
    html += e.scene_number ? "<b>" + scene_label(*e.scene_number) + "</b>&nbsp;&nbsp;" + verdict(e)
                           : "<b>" + t(QString("No scene")) + "</b>";
    html += "</div>";
    if (doubt)
        html += "<div style=\"color:#e5b567;\">" + review_reason_text(*doubt).toHtmlEscaped() +
                "</div>";
    if (timeline_scene && timeline_scene != e.scene_number)
        html += part("On the timeline", scene_label(*timeline_scene));
    if (e.best_text_scene)
        html += part("Best text match",
                     scene_label(*e.best_text_scene) + ", " +
                         (e.dropped_out_of_order ? t(QString("dropped as out of story order"))
                                                 : t(QString("below the threshold"))));
    for (const NarrationDeparture& departure : subtitle.departures)
        html += "<div style=\"color:#e5b567;\">" +
                narration_departure_text(departure).toHtmlEscaped() + "</div>";

    html += part("Subtitle",
                 highlighted_html(subtitle.text, shared_word_spans(subtitle.text, e.shared_words)));
    if (scene)
        html += part("Scene",
                     highlighted_html(scene->text, shared_word_spans(scene->text, e.shared_words)));
    if (!e.details.empty()) {
        QStringList scores;
        for (const auto& [name, value] : e.details.items())
            scores << QString::fromStdString(name).toHtmlEscaped() + "&nbsp;<b>" + number(value) +
                          "</b>";
        html += part("Detail scores", scores.join(SEPARATOR));
    }
    html += part(e.scene_number ? "Runners-up" : "Closest scenes", runners_up_html(e));
    return html;
}

}  // namespace vf
