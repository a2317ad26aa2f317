#include "ui/dialogs/validation_text.h"

#include <QStringList>

#include "capcut/report_digest.h"
#include "i18n/i18n.h"
#include "ui/user_prompts.h"

namespace vf {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QString missing_line(const MissingMedia& group) {
    const bool one = group.files.size() == 1;
    const char* text = nullptr;
    switch (group.kind) {
        case MediaWord::Audio:
            text = one ? "1 audio file of this template is missing on this computer: {path}"
                       : "{count} audio files of this template are missing on this computer: "
                         "{path}";
            break;
        case MediaWord::Video:
            text = one ? "1 video file of this template is missing on this computer: {path}"
                       : "{count} video files of this template are missing on this computer: "
                         "{path}";
            break;
        case MediaWord::Picture:
            text = one ? "1 picture of this template is missing on this computer: {path}"
                       : "{count} pictures of this template are missing on this computer: "
                         "{path}";
            break;
    }
    // One file is named in full; several by their shared folder, or by the first of them
    // when they share none.
    const QString where = one                    ? qs(group.files.front())
                          : group.folder.empty() ? qs(group.files.front()) + QString::fromUtf8(" …")
                                                 : qs(group.folder);
    return t(QString::fromUtf8(text))
        .replace("{count}", QString::number(group.files.size()))
        .replace("{path}", where);
}

}  // namespace

QString validation_summary(const ValidationReport& report) {
    const ReportDigest digest = digest_report(report);
    QStringList lines;
    for (const MissingMedia& group : digest.missing_media) lines << missing_line(group);
    for (const RepeatedError& error : digest.other_errors) {
        QString line = qs(error.first.message);
        if (error.count > 1)
            line += t(QString(" (and {count} more)"))
                        .replace("{count}", QString::number(error.count - 1));
        lines << line;
    }
    if (!digest.missing_media.empty())
        lines << QString()
              << t(QString("An export needs these files where the template "
                           "expects them. Copy them there, or choose a template "
                           "saved on this computer."));
    return lines.join('\n');
}

QString validation_details(const ValidationReport& report) {
    QStringList lines;
    for (const ValidationIssue& issue : report.issues) lines << qs(issue.text());
    return lines.join('\n');
}

void show_refused_template(UserPrompts& prompts, QWidget* parent, const TemplateInfo& info) {
    prompts.show_details(parent, MessageKind::Warning, t(QString("Template validation failed")),
                         t(QString("This folder is not a usable CapCut template:")) + "\n" +
                             qs(info.path) + "\n\n" + validation_summary(info.report),
                         validation_details(info.report));
}

}  // namespace vf
