#pragma once
// The real main window on a settings folder of its own, answering every question from
// `prompts`; closing it at the end discards whatever the test left unsaved.
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>

#include "controllers/project_controller.h"
#include "i18n/i18n.h"
#include "shell/app_context.h"
#include "ui/fake_prompts.h"
#include "ui/widget_app.h"
#include "ui/window/main_window.h"

namespace vf::test {

struct WindowHarness {
    QTemporaryDir dir;
    std::filesystem::path base = dir.path().toStdString();
    PromptLog prompts;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<MainWindow> window;

    explicit WindowHarness(const std::string& language = "en") {
        ensure_widget_app();
        set_language(language);
        context = AppContext::create_in(base / "config");
        context->config().language = language;
        window =
            std::make_unique<MainWindow>(*context, nullptr, std::make_unique<FakePrompts>(prompts));
    }
    ~WindowHarness() {
        prompts.unsaved_answers.assign(4, UnsavedAnswer::Discard);
        window->close();
        set_language("en");
    }
    WindowHarness(const WindowHarness&) = delete;
    WindowHarness& operator=(const WindowHarness&) = delete;

    ProjectController& controller() { return window->controller(); }
};

}  // namespace vf::test
