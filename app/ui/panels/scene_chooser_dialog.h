#pragma once
// Picks the scene a subtitle should belong to, for a manual match override.
#include <QDialog>
#include <optional>

class QLineEdit;
class QListWidget;

namespace vf {

struct Project;

// The lower-cased text a scene is found by: "scene", its number, text and image.
QString scene_search_text(int number, const std::string& text, const std::string& image);

class SceneChooserDialog : public QDialog {
    Q_OBJECT
public:
    explicit SceneChooserDialog(const Project& project, QWidget* parent = nullptr);

    std::optional<int> selected_scene() const { return selected_; }
    QLineEdit* filter_field() const { return filter_; }
    QListWidget* list() const { return list_; }

    void accept() override;

private:
    void refilter();

    const Project& project_;
    QLineEdit* filter_ = nullptr;
    QListWidget* list_ = nullptr;
    std::optional<int> selected_;
};

}  // namespace vf
