#pragma once
// Where the user gives the four inputs, by drag and drop or by click, and sees the
// missing and unused images. Reads the project; never changes it.
#include <QWidget>
#include <array>

#include "ui/panels/file_slot.h"

class QListWidget;
class QTabWidget;

namespace vf {

struct Project;
struct Statistics;

class ExplorerPanel : public QWidget {
    Q_OBJECT
public:
    // The slots' choosers open through `prompts`.
    explicit ExplorerPanel(UserPrompts& prompts, QWidget* parent = nullptr);

    void update_from_project(const Project& project, const Statistics& stats);
    FileSlot* slot(InputKind kind) const;
    QListWidget* missing_list() const { return missing_; }
    QListWidget* unused_list() const { return unused_; }
    QTabWidget* tabs() const { return tabs_; }

signals:
    void fileSelected(const QString& kind, const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::array<FileSlot*, 4> slots_{};
    QTabWidget* tabs_ = nullptr;
    QListWidget* missing_ = nullptr;
    QListWidget* unused_ = nullptr;
};

}  // namespace vf
