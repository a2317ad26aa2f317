#pragma once
// The data files that ship beside the program (sample project, user guide, open-source
// notices) and the texts of the Help menu, kept free of widgets so the window only has to
// show what these functions find.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vf {

inline constexpr const char* TUTORIAL_URL = "https://velnor.works/indir/fenzo-egitim.html";
inline constexpr const char* SUPPORT_URL = "https://t.me/velnorworks";
inline constexpr const char* SAMPLE_PROJECT_NAME = "Gunes-Sistemi";

// Where shipped data files are looked for. Both folders have the installed layout
// (demo/, kilavuz/, licenses/): first the installed program's data folder, found relative
// to the program, then the data folder of a build, which CMake names in a file it writes
// beside the programs it builds. The source tree is never searched.
struct ResourceLocations {
    std::filesystem::path resource_dir;
    std::optional<std::filesystem::path> build_resource_dir;

    // Derived from the running program's folder (QCoreApplication must exist).
    static ResourceLocations for_program();
    static ResourceLocations for_program_dir(const std::filesystem::path& program_dir);
    // The data folder of a program installed in `program_dir` on this platform.
    static std::filesystem::path resource_dir_for(const std::filesystem::path& program_dir);
    // The data folder named by the first line of BUILD_RESOURCES_FILE in `program_dir`.
    static std::optional<std::filesystem::path> build_resource_dir_for(
        const std::filesystem::path& program_dir);
};

// CMake writes this file next to the programs in a build folder; installs never carry it.
inline constexpr const char* BUILD_RESOURCES_FILE = "velnor-fenzo-resources.txt";

// The first candidate that is an existing regular file.
std::optional<std::filesystem::path> first_existing_file(
    const std::vector<std::filesystem::path>& candidates);

std::optional<std::filesystem::path> find_user_guide(const ResourceLocations& where);
std::optional<std::filesystem::path> find_notices(const ResourceLocations& where);
// The bundled sample project folder: one that holds a "story.txt".
std::optional<std::filesystem::path> find_sample_project(const ResourceLocations& where);

// "~/Documents/Velnor Fenzo - Sample" with the word "Sample" translated.
std::filesystem::path sample_target_dir(const std::filesystem::path& home);

struct SampleCopyResult {
    std::filesystem::path folder;
    bool copied = false;  // false: an earlier copy was reused unchanged
    std::string error;    // not empty: nothing usable was made
    bool ok() const { return error.empty(); }
};

// Copies the sample tree into `target` once. An existing target is reused as it is (the
// user may have changed it). The copy goes into a hidden sibling folder first and is
// renamed into place only when complete, so a failure never leaves half a sample that a
// later call would mistake for a finished copy.
SampleCopyResult prepare_sample_project(const std::filesystem::path& sample,
                                        const std::filesystem::path& target);

// The project inputs inside a copied sample, in the order the window sets them.
struct SampleInput {
    std::string kind;  // "story", "subtitle", "audio", "images"
    std::filesystem::path path;
};
std::vector<SampleInput> sample_inputs(const std::filesystem::path& folder);

// The About box's rich text (all texts translated).
std::string about_html();

}  // namespace vf
