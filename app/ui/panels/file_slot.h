#pragma once
// One input slot of the project explorer: shows the chosen file or folder and opens a
// chooser on a left click.
#include <QFrame>
#include <QString>
#include <functional>
#include <optional>

#include "images/image_discovery.h"

class QLabel;

namespace vf {

// Asks the user for a path: (kind, dialog title, file filter or empty for a folder).
// Tests replace it so no modal dialog ever opens.
using PathChooser =
    std::function<QString(InputKind kind, const QString& title, const QString& filter)>;

class FileSlot : public QFrame {
    Q_OBJECT
public:
    FileSlot(InputKind kind, const QString& title, QWidget* parent = nullptr);

    void set_path(const std::optional<QString>& path, const QString& detail = {});
    void set_chooser(PathChooser chooser) { chooser_ = std::move(chooser); }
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
    PathChooser chooser_;
};

// The native chooser the slots use outside tests.
QString choose_with_dialog(QWidget* parent, InputKind kind, const QString& title,
                           const QString& filter);

}  // namespace vf
