#pragma once
// The preview: the canvas, a seek slider and the transport buttons. It only shows and
// asks; the window connects its requests to the playback controller.
#include <QWidget>

class QLabel;
class QPushButton;

namespace vf {

class PreviewCanvas;
class SeekSlider;

class PreviewPanel : public QWidget {
    Q_OBJECT

public:
    explicit PreviewPanel(QWidget* parent = nullptr);

    PreviewCanvas* canvas() const { return canvas_; }
    SeekSlider* slider() const { return slider_; }
    QLabel* time_label() const { return time_label_; }
    double duration() const { return duration_; }
    bool slider_held() const { return slider_held_; }

    void set_duration(double seconds);
    void set_playing(bool playing);
    // Follows the playback clock; a slider held by the user is not moved under it.
    void set_time(double seconds);

signals:
    void playToggled();
    void stopClicked();
    void seekRequested(double seconds);
    void prevSceneClicked();
    void nextSceneClicked();

private:
    QPushButton* make_button(const QString& text);
    void show_time(double seconds);
    void on_slider_moved(int value);
    void on_slider_released();

    PreviewCanvas* canvas_ = nullptr;
    SeekSlider* slider_ = nullptr;
    QPushButton* prev_button_ = nullptr;
    QPushButton* play_button_ = nullptr;
    QPushButton* stop_button_ = nullptr;
    QPushButton* next_button_ = nullptr;
    QLabel* time_label_ = nullptr;
    double duration_ = 0.0;
    bool slider_held_ = false;
};

}  // namespace vf
