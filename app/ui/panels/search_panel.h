#pragma once
// Finds a scene, subtitle or image and jumps to it.
#include <QTimer>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace vf {

struct Project;

class SearchPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int MAX_RESULTS = 500;
    static constexpr int DEBOUNCE_MS = 200;

    explicit SearchPanel(QWidget* parent = nullptr);

    void set_project(const Project* project);
    void focus_search();
    // Runs the search now (the field waits for the debounce).
    void search();

    QComboBox* mode() const { return mode_; }
    QLineEdit* field() const { return field_; }
    QListWidget* results() const { return results_; }

signals:
    void seekRequested(double seconds);

private:
    void activate(QListWidgetItem* item);

    const Project* project_ = nullptr;
    QComboBox* mode_ = nullptr;
    QLineEdit* field_ = nullptr;
    QListWidget* results_ = nullptr;
    QTimer debounce_;
};

}  // namespace vf
