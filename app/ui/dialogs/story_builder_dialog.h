#pragma once
// "Create Story File": pasted narration split into scenes live, each with its image name,
// saved as a story script (and a scene list for image generation).
#include <QDialog>
#include <vector>

#include "story/story_split.h"
#include "ui/user_prompts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace vf {

// Rows beyond this are counted in the summary but not put into the preview table: a
// pasted book would otherwise make every keystroke rebuild tens of thousands of rows.
inline constexpr int STORY_PREVIEW_ROWS = 2000;

// The scene list as CSV text (UTF-8 with a byte-order mark, CR LF rows, translated header).
std::string scene_list_csv(const std::vector<StoryScene>& scenes);

class StoryBuilderDialog : public QDialog {
    Q_OBJECT
public:
    // `start_folder`: where saving starts; empty for the folder of the last story saved,
    // else the user's Documents folder.
    explicit StoryBuilderDialog(UserPrompts& prompts, const QString& start_folder = {},
                                QWidget* parent = nullptr);

    void set_text(const QString& text);
    const std::vector<StoryScene>& scenes() const { return scenes_; }

signals:
    void storySaved(const QString& path);

private slots:
    void refresh();
    void save();

private:
    void build_layout();
    void fill_table();
    QString summary_text() const;
    bool write_files(const QString& path);

    QString start_folder_;
    UserPrompts& prompts_;
    std::vector<StoryScene> scenes_;

    QPlainTextEdit* input_ = nullptr;
    QComboBox* mode_ = nullptr;
    QSpinBox* length_ = nullptr;
    QComboBox* padding_ = nullptr;
    QComboBox* extension_ = nullptr;
    QSpinBox* first_ = nullptr;
    QLabel* summary_ = nullptr;
    QTableWidget* table_ = nullptr;
    QCheckBox* csv_box_ = nullptr;
    QCheckBox* use_box_ = nullptr;
};

}  // namespace vf
