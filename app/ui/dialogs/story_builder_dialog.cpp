#include "ui/dialogs/story_builder_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "i18n/i18n.h"
#include "ui/qt_strings.h"
#include "utils/log.h"
#include "utils/write_file.h"

namespace vf {

namespace {

std::string csv_field(const std::string& value) {
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string quoted = "\"";
    for (char c : value) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

// A scene needs something to say: a letter or a digit in any script.
bool has_words(const QString& text) {
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) return true;
    }
    return false;
}

const char* TITLE = "Create Story File";

}  // namespace

std::string scene_list_csv(const std::vector<StoryScene>& scenes) {
    std::string csv = "\xEF\xBB\xBF";
    csv +=
        csv_field(t("Scene")) + "," + csv_field(t("Image")) + "," + csv_field(t("Text")) + "\r\n";
    for (const auto& scene : scenes) {
        csv += std::to_string(scene.number) + "," + csv_field(scene.image) + "," +
               csv_field(scene.text) + "\r\n";
    }
    return csv;
}

StoryBuilderDialog::StoryBuilderDialog(UserPrompts& prompts, const QString& start_folder,
                                       QWidget* parent)
    : QDialog(parent), start_folder_(start_folder), prompts_(prompts) {
    setWindowTitle(t(QString::fromUtf8(TITLE)));
    resize(980, 700);
    build_layout();
    refresh();
}

void StoryBuilderDialog::build_layout() {
    auto* layout = new QVBoxLayout(this);
    auto* explanation =
        new QLabel(t(QStringLiteral(
                       "Paste your narration text. It is split into scenes and each scene gets an "
                       "image number (1.jpg, 2.jpg …). Name your images with the same numbers.")),
                   this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    input_ = new QPlainTextEdit(this);
    input_->setObjectName("narrationInput");
    input_->setPlaceholderText(t(QStringLiteral("Paste the narration text here...")));
    layout->addWidget(input_, 2);

    auto* options = new QHBoxLayout;
    options->addWidget(new QLabel(t(QStringLiteral("Split:")), this));
    mode_ = new QComboBox(this);
    mode_->setObjectName("splitMode");
    mode_->addItem(t(QStringLiteral("Smart (groups short sentences)")), MODE_SMART);
    mode_->addItem(t(QStringLiteral("Every sentence is a scene")), MODE_SENTENCE);
    mode_->addItem(t(QStringLiteral("Every paragraph is a scene")), MODE_PARAGRAPH);
    options->addWidget(mode_);
    length_ = new QSpinBox(this);
    length_->setObjectName("sceneLength");
    length_->setRange(40, 600);
    length_->setValue(DEFAULT_TARGET_CHARS);
    length_->setSuffix(QStringLiteral(" ") + t(QStringLiteral("characters")));
    length_->setToolTip(t(
        QStringLiteral("Approximate scene length in Smart mode (about 8–10 seconds of speech).")));
    options->addWidget(length_);
    options->addSpacing(12);
    options->addWidget(new QLabel(t(QStringLiteral("Image names:")), this));
    padding_ = new QComboBox(this);
    padding_->setObjectName("imagePadding");
    padding_->addItem(QStringLiteral("1, 2, 3"), 0);
    padding_->addItem(QStringLiteral("01, 02, 03"), 2);
    padding_->addItem(QStringLiteral("001, 002, 003"), 3);
    options->addWidget(padding_);
    extension_ = new QComboBox(this);
    extension_->setObjectName("imageExtension");
    extension_->addItems({".jpg", ".png", ".mp4", ".webp"});
    options->addWidget(extension_);
    options->addSpacing(12);
    options->addWidget(new QLabel(t(QStringLiteral("Start:")), this));
    first_ = new QSpinBox(this);
    first_->setObjectName("firstNumber");
    first_->setRange(1, 99999);
    first_->setValue(1);
    options->addWidget(first_);
    options->addStretch();
    layout->addLayout(options);

    summary_ = new QLabel(this);
    summary_->setObjectName("storySummary");
    layout->addWidget(summary_);

    table_ = new QTableWidget(0, 3, this);
    table_->setObjectName("scenePreview");
    table_->setHorizontalHeaderLabels(
        {t(QStringLiteral("Scene")), t(QStringLiteral("Image")), t(QStringLiteral("Text"))});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(table_, 3);

    auto* bottom = new QHBoxLayout;
    csv_box_ = new QCheckBox(
        t(QStringLiteral("Also save the scene list for image generation (sahneler.csv)")), this);
    csv_box_->setObjectName("sceneListBox");
    csv_box_->setChecked(true);
    bottom->addWidget(csv_box_);
    use_box_ = new QCheckBox(t(QStringLiteral("Use it in the current project")), this);
    use_box_->setObjectName("useInProjectBox");
    use_box_->setChecked(true);
    bottom->addWidget(use_box_);
    bottom->addStretch();
    auto* save_button = new QPushButton(t(QStringLiteral("Save story.txt...")), this);
    save_button->setObjectName("buildButton");
    bottom->addWidget(save_button);
    auto* close_button = new QPushButton(t(QStringLiteral("Close")), this);
    close_button->setObjectName("closeButton");
    bottom->addWidget(close_button);
    layout->addLayout(bottom);

    connect(input_, &QPlainTextEdit::textChanged, this, &StoryBuilderDialog::refresh);
    connect(mode_, &QComboBox::currentIndexChanged, this, &StoryBuilderDialog::refresh);
    connect(length_, &QSpinBox::valueChanged, this, &StoryBuilderDialog::refresh);
    connect(padding_, &QComboBox::currentIndexChanged, this, &StoryBuilderDialog::refresh);
    connect(extension_, &QComboBox::currentIndexChanged, this, &StoryBuilderDialog::refresh);
    connect(first_, &QSpinBox::valueChanged, this, &StoryBuilderDialog::refresh);
    connect(save_button, &QPushButton::clicked, this, &StoryBuilderDialog::save);
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
}

void StoryBuilderDialog::set_text(const QString& text) {
    input_->setPlainText(text);
}

void StoryBuilderDialog::refresh() {
    const std::string mode = mode_->currentData().toString().toStdString();
    length_->setEnabled(mode == MODE_SMART);
    std::vector<std::string> parts =
        split_scenes(input_->toPlainText().toStdString(), mode, length_->value());
    // A part of nothing but punctuation (a line of dashes, "...") would become a scene
    // with no narration to match and an image slot nobody fills.
    std::erase_if(parts, [](const std::string& part) { return !has_words(qs(part)); });
    scenes_ = build_scenes(parts, extension_->currentText().toStdString(), first_->value(),
                           padding_->currentData().toInt());
    summary_->setText(summary_text());
    fill_table();
}

QString StoryBuilderDialog::summary_text() const {
    const QString first = scenes_.empty() ? QStringLiteral("-") : qs(scenes_.front().image);
    const QString last = scenes_.empty() ? QStringLiteral("-") : qs(scenes_.back().image);
    return t(QStringLiteral("{count} scenes · images {first} … {last}"))
        .replace(QStringLiteral("{count}"), QString::number(scenes_.size()))
        .replace(QStringLiteral("{first}"), first)
        .replace(QStringLiteral("{last}"), last);
}

void StoryBuilderDialog::fill_table() {
    const int rows = static_cast<int>(std::min<size_t>(scenes_.size(), STORY_PREVIEW_ROWS));
    table_->setUpdatesEnabled(false);
    table_->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const StoryScene& scene = scenes_[static_cast<size_t>(row)];
        const QString cells[] = {QString::number(scene.number), qs(scene.image), qs(scene.text)};
        for (int column = 0; column < 3; ++column) {
            if (auto* cell = table_->item(row, column)) {
                cell->setText(cells[column]);
            } else {
                table_->setItem(row, column, new QTableWidgetItem(cells[column]));
            }
        }
    }
    table_->setUpdatesEnabled(true);
}

void StoryBuilderDialog::save() {
    const QString title = t(QString::fromUtf8(TITLE));
    if (scenes_.empty()) {
        const bool blank = input_->toPlainText().trimmed().isEmpty();
        prompts_.inform(this, title,
                        blank ? t(QStringLiteral("Paste the narration text first."))
                              : t(QStringLiteral("The text has no words to make scenes of.")));
        return;
    }
    const QString path = prompts_.save_file(
        this, t(QStringLiteral("Save story.txt")), QStringLiteral("story.txt"),
        t(QStringLiteral("story (*.txt)")),
        {"story", {start_folder_}, QDir::home().filePath(QStringLiteral("Documents"))});
    if (path.isEmpty()) return;
    if (!write_files(path)) return;
    if (use_box_->isChecked()) emit storySaved(path);
    prompts_.inform(this, title,
                    t(QStringLiteral("Saved {count} scenes to {path}."))
                        .replace(QStringLiteral("{count}"), QString::number(scenes_.size()))
                        .replace(QStringLiteral("{path}"), path));
    accept();
}

bool StoryBuilderDialog::write_files(const QString& path) {
    namespace fs = std::filesystem;
    const fs::path story_path = path.toStdString();
    try {
        write_file_atomically(story_path, render_story(scenes_));
        if (csv_box_->isChecked())
            write_file_atomically(story_path.parent_path() / "sahneler.csv",
                                  scene_list_csv(scenes_));
    } catch (const std::exception& e) {
        get_logger("velnor-fenzo.ui")->warn("Story file not saved: {}", e.what());
        prompts_.warn(this, t(QString::fromUtf8(TITLE)), qs(e.what()));
        return false;
    }
    get_logger("velnor-fenzo.ui")
        ->info("Story file saved: {} ({} scenes)", story_path.string(), scenes_.size());
    return true;
}

}  // namespace vf
