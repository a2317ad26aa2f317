#pragma once
// The project's figures in a form: counts, scores, durations.
#include <QWidget>
#include <array>

class QLabel;

namespace vf {

struct Statistics;

class StatisticsPanel : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsPanel(QWidget* parent = nullptr);
    void update_stats(const Statistics& stats);
    // The shown value of a row by its title, for tests.
    QString value_text(int row) const;
    QString value_style(int row) const;

private:
    std::array<QLabel*, 10> values_{};
};

}  // namespace vf
