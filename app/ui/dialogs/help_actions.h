#pragma once
// The Help menu's actions and the sample project's preparation, as the main window calls
// them: each finds its file, opens it or tells the user why it cannot.
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "shell/help_resources.h"
#include "ui/user_prompts.h"

class QIcon;
class QWidget;

namespace vf {

// Opens a web address in the browser; when none opens it, says so and gives the address
// to copy.
void open_web_address(UserPrompts& prompts, QWidget* parent, const QString& url);

// The guide's page in `language` beside the Turkish `index` ("en/index.html" for English),
// or `index` itself when that language has no page.
std::filesystem::path guide_page_for_language(const std::filesystem::path& index,
                                              const std::string& language);

class HelpActions {
public:
    // Shows a shipped page (the guide, the notices) to the user.
    using PageViewer = std::function<void(QWidget* parent, const std::filesystem::path& page)>;

    // `home`: the user's home folder (the sample is copied into its Documents folder).
    // Without `viewer`, pages are handed to the desktop's own handler.
    HelpActions(ResourceLocations where, std::filesystem::path home, UserPrompts& prompts,
                PageViewer viewer = {});

    // The guide in the interface's language.
    void open_user_guide(QWidget* parent) const;
    void open_notices(QWidget* parent) const;
    void open_tutorial(QWidget* parent) const;
    // The About box; `icon` is the window's icon (none: no picture in the box).
    void show_about(QWidget* parent, const QIcon* icon = nullptr) const;
    // Copies the bundled sample into the user's Documents folder the first time and
    // reuses that copy afterwards. Returns the inputs to set on a new project, in order,
    // or nothing after telling the user why there is no sample.
    std::optional<std::vector<SampleInput>> prepare_sample(QWidget* parent) const;

private:
    void open_or_inform(QWidget* parent, const std::optional<std::filesystem::path>& file,
                        const char* title, const char* missing_text) const;

    ResourceLocations where_;
    std::filesystem::path home_;
    UserPrompts& prompts_;
    PageViewer viewer_;
};

}  // namespace vf
