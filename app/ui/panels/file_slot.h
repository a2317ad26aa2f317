#pragma once
// One input slot of the project explorer: shows the chosen file or folder and opens a
// chooser on a left click.
#include <QFrame>
#include <QString>
#include <optional>

#include "images/image_discovery.h"

class QLabel;

namespace vf {

class UserPrompts;

class FileSlot : public QFrame {
    Q_OBJECT
public:
    // The chooser opens through `prompts`.
    FileSlot(InputKind kind, const QString& title, UserPrompts& prompts, QWidget* parent = nullptr);

    void set_path(const std::optional<QString>& path, const QString& detail = {});
    // Where the chooser opens when this slot has no file yet: the project's other places.
    void set_project_places(const QStringList& places) { project_places_ = places; }
    InputKind kind() const { return kind_; }
    QString value_text() const;
    bool is_set() const { return set_; }

signals:
    void fileSelected(const QString& kind, const QString& path);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void apply_style();

    InputKind kind_;
    QString title_;
    QLabel* value_ = nullptr;
    bool set_ = false;
    QString path_;
    QStringList project_places_;
    UserPrompts& prompts_;
};

}  // namespace vf
