/*
 * Carries out the Help menu's commands and the ways into a first project by sending each triggered
 * action to a HelpActions helper, a single HelpViewer, the story builder dialog or the sample
 * loader. Pages that HelpActions wants shown come back through the callback given at construction
 * and land in show_page. The story builder and the sample hand their files to
 * BuildHandler::on_file_selected, the same slot the explorer's file choice reaches, so they enter
 * the project by the same path.
 */
#include "ui/window/help_handler.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>

#include "controllers/project_controller.h"
#include "images/image_discovery.h"
#include "preview/playback_controller.h"
#include "shell/config.h"
#include "shell/start_folders.h"
#include "ui/dialogs/help_actions.h"
#include "ui/dialogs/help_viewer.h"
#include "ui/dialogs/story_builder_dialog.h"
#include "ui/dialogs/welcome_dialog.h"
#include "ui/window/action_registry.h"
#include "ui/window/build_handler.h"
#include "ui/window/project_handler.h"

namespace vf {

// The callback given to HelpActions ignores the widget it receives, so every page it asks for
// opens in this handler's one viewer.
HelpHandler::HelpHandler(QMainWindow& window, ConfigManager& config_manager,
                         ProjectController& controller, PlaybackController& playback,
                         ProjectHandler& project, BuildHandler& build, UserPrompts& prompts)
    : window_(window),
      help_(std::make_unique<HelpActions>(
          ResourceLocations::for_program(), QDir::homePath().toStdString(), prompts,
          [this](QWidget*, const std::filesystem::path& page) { show_page(page); })),
      config_manager_(config_manager),
      controller_(controller),
      playback_(playback),
      project_(project),
      build_(build),
      prompts_(prompts) {}

HelpHandler::~HelpHandler() = default;

void HelpHandler::connect_actions(const ActionRegistry& actions) {
    // Binds a parameterless member slot to an action's triggered signal; Welcome needs its own
    // lambda below because show_welcome takes a force flag.
    const auto on = [&actions, this](ActionId id, void (HelpHandler::*slot)()) {
        connect(actions.get(id), &QAction::triggered, this, slot);
    };
    on(ActionId::StoryBuilder, &HelpHandler::on_story_builder);
    on(ActionId::Guide, &HelpHandler::open_user_guide);
    on(ActionId::Tutorial, &HelpHandler::open_tutorial);
    on(ActionId::About, &HelpHandler::show_about);
    on(ActionId::Demo, &HelpHandler::on_open_demo);
    on(ActionId::Licenses, &HelpHandler::open_notices);
    // From the menu the welcome window is forced open, whatever the start-up setting says.
    connect(actions.get(ActionId::Welcome), &QAction::triggered, this,
            [this] { show_welcome(true); });
}

void HelpHandler::show_page(const std::filesystem::path& page) {
    // One viewer, kept beside the window while the user works.
    if (!viewer_) viewer_ = new HelpViewer(prompts_, &window_);
    // viewer_ is a QPointer, so a viewer that has been destroyed reads as null above and a new one
    // is made; otherwise the same viewer just switches page.
    viewer_->show_page(QString::fromStdString(page.string()));
    // show, raise and activateWindow together bring a hidden or covered viewer back in front of
    // the main window.
    viewer_->show();
    viewer_->raise();
    viewer_->activateWindow();
}

void HelpHandler::open_user_guide() {
    help_->open_user_guide(&window_);
}

void HelpHandler::open_tutorial() {
    help_->open_tutorial(&window_);
}

void HelpHandler::show_about() {
    help_->show_about(&window_);
}

void HelpHandler::open_notices() {
    help_->open_notices(&window_);
}

void HelpHandler::on_story_builder() {
    // The story's folder, else the image folder (the story is written beside the images
    // it names), else wherever the project keeps anything.
    const ProjectPaths& paths = controller_.project().paths;
    QStringList places = project_places(controller_.project(), controller_.project_path());
    if (paths.images_dir) places.prepend(QString::fromStdString(*paths.images_dir));
    // Prepended after the image folder, so the order becomes story, image folder, then the
    // project's own places.
    if (paths.story) places.prepend(QString::fromStdString(*paths.story));
    QString start;
    // Keeps the first place for which existing_folder gives a non-empty result; later places are
    // still visited but ignored.
    for (const QString& place : places)
        if (start.isEmpty()) start = existing_folder(place);
    StoryBuilderDialog dialog(prompts_, start, &window_);
    // The dialog lives on the stack and runs modally through exec, so this connection ends with
    // it; each saved story goes to the build handler under the story kind's name.
    connect(&dialog, &StoryBuilderDialog::storySaved, this, [this](const QString& path) {
        build_.on_file_selected(QString::fromUtf8(input_kind_name(KIND_STORY).data()), path);
    });
    dialog.exec();
}

void HelpHandler::on_open_demo() {
    const auto inputs = help_->prepare_sample(&window_);
    // An empty sample result returns before anything is asked; the discard question comes second,
    // so a sample that was not prepared never costs unsaved work.
    if (!inputs || !project_.confirm_discard()) return;
    playback_.stop();
    controller_.new_project();
    // Each sample input passes its own kind string to on_file_selected, exactly as a user's choice
    // would.
    for (const SampleInput& input : *inputs)
        build_.on_file_selected(QString::fromStdString(input.kind),
                                QString::fromStdString(input.path.string()));
    // A first user should see a finished timeline, not four inputs and a button to find.
    if (controller_.missing_inputs().empty()) build_.on_build();
}

void HelpHandler::show_welcome(bool force) {
    // Each welcome key runs the same slot as its menu action, so both ways behave alike.
    WelcomeActions actions{{"demo", [this] { on_open_demo(); }},
                           {"story", [this] { on_story_builder(); }},
                           {"guide", [this] { open_user_guide(); }},
                           {"video", [this] { open_tutorial(); }}};
    // Qualified as vf::show_welcome to reach the free function rather than this member of the same
    // name.
    vf::show_welcome(config_manager_, std::move(actions), force, &window_);
}

}  // namespace vf
