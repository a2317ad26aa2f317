#pragma once
// What a user reads about a template that failed its check: a few translated lines first,
// every finding behind "Details".
#include <QString>

class QWidget;

namespace vf {

struct TemplateInfo;
struct ValidationReport;
class UserPrompts;

// One line per kind of missing media ("33 audio files of this template are missing on
// this computer: <folder>") and per kind of other error, then what to do about it.
QString validation_summary(const ValidationReport& report);
// Every finding in its text form, one per line.
QString validation_details(const ValidationReport& report);

// The warning box for a folder the template library refused: its summary, the full
// findings behind "Details".
void show_refused_template(UserPrompts& prompts, QWidget* parent, const TemplateInfo& info);

}  // namespace vf
