// The user guide's pictures, taken from the real window and dialogs on the sample projects:
// the Turkish demo project in Turkish for the Turkish pages, the English sample in English
// for the English ones. scripts/make_guide_images runs this under Xvfb with
// VF_GUIDE_IMAGES_DIR=docs/kilavuz; otherwise the pictures land in the build folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QDropEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QUrl>
#include <memory>
#include <string_view>

#include "capcut/capcut_test_support.h"
#include "capcut/template_manager.h"
#include "capcut/template_validator.h"
#include "controllers/project_controller.h"
#include "i18n/i18n.h"
#include "shell/app_context.h"
#include "shell/config.h"
#include "storage/project_repository.h"
#include "ui/dialogs/export_dialog.h"
#include "ui/dialogs/template_manager_dialog.h"
#include "ui/fake_prompts.h"
#include "ui/panels/explorer_panel.h"
#include "ui/panels/inspector_panel.h"
#include "ui/panels/scene_chooser_dialog.h"
#include "ui/style.h"
#include "ui/widget_app.h"
#include "ui/window/main_window.h"

namespace vf::test {
namespace {

struct GuideLanguage {
    const char* code;
    const char* project_name;
    fs::path inputs;  // relative to the source folder
    std::vector<const char*> files;
    const char* images_subdir;  // where its pages look for pictures, below docs/kilavuz
};

// Names the language in test listings instead of dumping the struct's bytes.
void PrintTo(const GuideLanguage& language, std::ostream* out) {
    *out << language.code;
}

const GuideLanguage LANGUAGES[] = {
    {"tr",
     "Güneş Sistemi",
     "demo/Gunes-Sistemi",
     {"story.txt", "seslendirme.srt", "seslendirme.m4a", "gorseller"},
     "img"},
    {"en",
     "The Lighthouse",
     "samples",
     {"story.txt", "narration.srt", "narration.wav", "images"},
     "en/img"},
};

fs::path images_folder(const GuideLanguage& language) {
    const QByteArray root = qgetenv("VF_GUIDE_IMAGES_DIR");
    const fs::path base =
        root.isEmpty() ? binary_dir() / "screenshots" / "guide" : fs::path(root.toStdString());
    return base / language.images_subdir;
}

void save(QWidget& widget, const GuideLanguage& language, const char* name) {
    QTest::qWait(100);  // layouts settle, style sheets apply, the table paints
    const QImage image = widget.grab().toImage();
    ASSERT_FALSE(image.isNull()) << name;
    const fs::path folder = images_folder(language);
    fs::create_directories(folder);
    const fs::path path = folder / (std::string(name) + ".png");
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG")) << path;
}

class GuideImages : public ::testing::TestWithParam<GuideLanguage> {
protected:
    void SetUp() override {
        ensure_widget_app();
        // The program's own dark theme, as its users see it; put back afterwards.
        QApplication* app = test::widget_app();
        palette_ = app->palette();
        sheet_ = app->styleSheet();
        apply_dark_theme(*app);
        set_language(GetParam().code);
        // The program loads Qt's own translation for its standard buttons; so do the
        // pictures, or the Turkish guide would show "Yes" and "Cancel".
        if (std::string_view(GetParam().code) == "tr" &&
            qt_translation_.load("qtbase_tr", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(&qt_translation_);
        context_ = AppContext::create_in(base_ / "config");
        context_->config().language = GetParam().code;
        window_ = std::make_unique<MainWindow>(*context_, nullptr,
                                               std::make_unique<FakePrompts>(prompts_));
        window_->resize(1280, 800);
        window_->show();
    }
    void TearDown() override {
        prompts_.unsaved_answers.assign(4, UnsavedAnswer::Discard);
        window_->close();
        window_.reset();
        QApplication::removeTranslator(&qt_translation_);
        test::widget_app()->setStyleSheet(sheet_);
        test::widget_app()->setPalette(palette_);
        set_language("en");
    }

    void drop_inputs() {
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const char* file : GetParam().files)
            urls << QUrl::fromLocalFile(
                QString::fromStdString((source_dir() / GetParam().inputs / file).string()));
        mime->setUrls(urls);
        ExplorerPanel& explorer = window_->explorer();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&explorer, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(&explorer, &drop);
    }
    void build() {
        QSignalSpy finished(&window_->controller(), &ProjectController::buildFinished);
        QTest::mouseClick(window_->build_button(), Qt::LeftButton);
        ASSERT_TRUE(finished.count() > 0 || finished.wait(120000)) << "the build never finished";
        QTest::qWait(500);  // the waveform and the thumbnails arrive
    }
    QDockWidget& dock(const char* name) {
        auto* found = window_->findChild<QDockWidget*>(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    QTemporaryDir dir_;
    fs::path base_ = dir_.path().toStdString();
    PromptLog prompts_;
    std::unique_ptr<AppContext> context_;
    std::unique_ptr<MainWindow> window_;
    QTranslator qt_translation_;
    QPalette palette_;
    QString sheet_;
};

TEST_P(GuideImages, WindowAndDialogsOnTheSampleProject) {
    const GuideLanguage& language = GetParam();
    drop_inputs();
    save(dock("explorerDock"), language, "explorer");

    build();
    const Project& project = window_->controller().project();
    ASSERT_FALSE(project.timeline.clips.empty());
    window_->resizeDocks({&dock("inspectorDock")}, {260}, Qt::Vertical);
    save(*window_, language, "build");

    // The inspector with its lowest-scored row chosen, as the guide advises.
    QTableView* table = window_->inspector().table();
    ASSERT_GT(table->model()->rowCount(), 0);
    table->selectRow(std::min(3, table->model()->rowCount() - 1));
    window_->resizeDocks({&dock("inspectorDock")}, {320}, Qt::Vertical);
    save(dock("inspectorDock"), language, "match-inspector");

    SceneChooserDialog chooser(project, window_.get());
    chooser.show();
    ASSERT_GT(chooser.list()->count(), 1);
    chooser.list()->setCurrentRow(1);
    save(chooser, language, "override");
    chooser.reject();

    TempFolder temp;
    // A folder listed earlier that is no draft now: the library refuses to add one.
    write_file(temp / "Notes" / "notes.txt", "not a draft");
    context_->config().capcut_templates.push_back((temp / "Notes").string());
    TemplateManager manager(TemplateSettings{context_->config().capcut_templates,
                                             context_->config().capcut_default_template, [] {}});
    const fs::path draft = copy_own_draft(
        temp, language.code == std::string("tr") ? "Kanal şablonu" : "Channel template");
    manager.add_template(draft.string());
    {
        TemplateManagerDialog dialog(manager, window_->prompts(), window_.get());
        dialog.show();
        dialog.findChild<QTableWidget*>("templateTable")->selectRow(1);
        save(dialog, language, "template-manager");
    }

    fs::create_directories(temp / "CapCut Drafts");
    {
        CapCutExportDialog dialog(project, language.project_name,
                                  TemplateValidator().validate(draft), *context_->config_manager,
                                  (temp / "backups").string(), window_->prompts(), window_.get());
        dialog.findChild<QLineEdit*>("outputFolderEdit")
            ->setText(QString::fromStdString((temp / "CapCut Drafts").string()));
        dialog.findChild<QLineEdit*>("namePatternEdit")->setText("{name}");
        dialog.show();
        QSignalSpy finished(&dialog, &CapCutExportDialog::exportFinished);
        QTest::mouseClick(dialog.findChild<QPushButton*>("buildButton"), Qt::LeftButton);
        ASSERT_TRUE(finished.wait(120000));
        ASSERT_TRUE(finished.front().front().toBool());
        save(dialog, language, "export-dialog");
    }

    // The question the window asks at start-up when an earlier session died, in the box
    // the window's prompts show it in.
    const std::string autosave = (base_ / "projects" / "proje.json").string() + AUTOSAVE_SUFFIX;
    QMessageBox question(
        QMessageBox::Question, t(QString("Recover project")),
        t(QString(RECOVER_SESSION_QUESTION)) + "\n" + QString::fromStdString(autosave),
        QMessageBox::Yes | QMessageBox::No, window_.get());
    question.show();
    save(question, language, "recovery");
}

INSTANTIATE_TEST_SUITE_P(Languages, GuideImages, ::testing::ValuesIn(LANGUAGES),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace vf::test

namespace vf::test {
namespace {

// Every picture a guide page names is a file in the repository, relative to the page.
TEST(GuidePages, EveryPictureThePagesNameExists) {
    const fs::path guide = source_dir() / "docs" / "kilavuz";
    const QRegularExpression source(QStringLiteral("<img[^>]*\\ssrc=\"([^\"]+)\""));
    int pictures = 0;
    for (const fs::path& page : {guide / "index.html", guide / "en" / "index.html"}) {
        const QString html = QString::fromStdString(read_file(page));
        for (auto it = source.globalMatch(html); it.hasNext();) {
            const std::string src = it.next().captured(1).toStdString();
            ++pictures;
            EXPECT_TRUE(fs::is_regular_file(page.parent_path() / src)) << page << ": " << src;
        }
    }
    EXPECT_GT(pictures, 0);
}

}  // namespace
}  // namespace vf::test
