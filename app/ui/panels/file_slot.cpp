#include "ui/panels/file_slot.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "i18n/i18n.h"
#include "images/image_discovery.h"
#include "ui/user_prompts.h"

namespace vf {

namespace {

// The last component of a path, trailing separators ignored; the whole path when empty.
QString last_component(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && (trimmed.endsWith('/') || trimmed.endsWith('\\'))) trimmed.chop(1);
    const int cut = std::max(trimmed.lastIndexOf('/'), trimmed.lastIndexOf('\\'));
    const QString name = trimmed.mid(cut + 1);
    return name.isEmpty() ? path : name;
}

QString file_filter(InputKind kind) {
    if (kind == KIND_STORY) return "Story files (*.txt)";
    if (kind == KIND_SUBTITLE) return "Subtitle files (*.srt)";
    if (kind == KIND_AUDIO) return "Audio files (*.mp3 *.wav *.m4a *.aac *.flac *.ogg)";
    return {};
}

}  // namespace

FileSlot::FileSlot(InputKind kind, const QString& title, UserPrompts& prompts, QWidget* parent)
    : QFrame(parent), kind_(kind), title_(title), prompts_(prompts) {
    setObjectName("FileSlot");
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
    setToolTip(t(QString("Drop a file here or click to browse")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(1);
    auto* heading = new QLabel(title_, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    // Longer translations wrap instead of running past the side dock's edge.
    heading->setWordWrap(true);
    value_ = new QLabel(this);
    value_->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(value_);
    set_path(std::nullopt);
}

void FileSlot::set_path(const std::optional<QString>& path, const QString& detail) {
    set_ = path.has_value();
    path_ = path.value_or(QString());
    if (set_) {
        QString text = last_component(*path);
        if (!detail.isEmpty()) text += "  (" + detail + ")";
        value_->setText(text);
        value_->setToolTip(QDir::toNativeSeparators(*path));
    } else {
        value_->setText(t(QString("— not set —")));
        value_->setToolTip({});
    }
    apply_style();
}

QString FileSlot::value_text() const {
    return value_->text();
}

void FileSlot::apply_style() {
    setStyleSheet(
        QString("#FileSlot { border: 1px solid %1; border-radius: 6px; background: #26272e; }"
                "#FileSlot QLabel { background: transparent; }")
            .arg(set_ ? "#3fa66a" : "#3a3c46"));
    value_->setStyleSheet(
        QString("color: %1; background: transparent;").arg(set_ ? "#d8dae2" : "#8a8d99"));
}

void FileSlot::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    const QString title = kind_ == KIND_IMAGES ? t(QString("Choose images folder"))
                                               : t(QString("Choose")) + ": " + title_;
    // The slot's own file first, then the project's places, then the last folder used for
    // this kind of input.
    const StartHint hint{QString::fromUtf8(input_kind_name(kind_).data()),
                         QStringList{path_} + project_places_};
    const QString chosen = kind_ == KIND_IMAGES
                               ? prompts_.choose_folder(this, title, hint)
                               : prompts_.open_file(this, title, file_filter(kind_), hint);
    if (!chosen.isEmpty())
        emit fileSelected(QString::fromUtf8(input_kind_name(kind_).data()), chosen);
}

}  // namespace vf
