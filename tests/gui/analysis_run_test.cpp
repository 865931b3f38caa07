// START ANALYSIS in the window: whole runs through the real core on small workbooks, followed
// by the window while the run works on its worker thread; the dialogs they end in, the buttons
// during and after a run, the progress, and stopping a run by CLEAR ALL or by closing.
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <semaphore>

#include "fake_desktop_services.h"
#include "test_files.h"
#include "widget_colors.h"
#include "yov_analyzer.h"

using yov::YOVAnalyzer;
using yov::test::background;
using yov::test::fake_desktop_services;
using yov::test::N;
using yov::test::T;
using yov::test::text_color;

namespace fs = std::filesystem;

namespace {

using rows = std::vector<std::vector<yov::CellValue>>;

// Four GREEN boxes (A), two YELLOW (B), an ORANGE box whose set the stock pile completes with
// two more (C), one RED (D) and one WHITE (E).
const rows inventory{
    {T("Pallet"), T("Artikelnr"), T("RMA Box")},
    {T("P1"), T("A"), T("1/2")},
    {T("P1"), T("A"), T("2/2")},
    {T("P1"), T("A"), T("1/2")},
    {T("P1"), T("A"), T("2/2")},
    {T("P1"), T("B"), T("1/2")},
    {T("P2"), T("B"), T("2/2")},
    {T("P1"), T("C"), T("1/3")},
    {T("P2"), T("D"), T("1/2")},
    {T("P2"), T("E"), T("1/1")},
};
const rows stock_pile{
    {T("Artikelnr"), T("RMA Box"), T("Locatie")},
    {T("C"), T("2/3"), T("R1-01")},
    {T("C"), T("3/3"), N(7)},
};

// The summary; moves and from_stock, the work lists' lines, add their lines when above 0.
QString summary(int green, int yellow, int orange, int red, int white, int total, int moves,
                int from_stock) {
    QString work_lists;
    if (moves > 0)
        work_lists += QString("🚚 Boxes to move (see sheet Moves): %1\n").arg(moves);
    if (from_stock > 0)
        work_lists +=
            QString("📦 Boxes to fetch from stock (see sheet From stock): %1\n").arg(from_stock);
    return QString(
               "✅ Analysis Completed Successfully!\n\n📊 Color-Coded Results:\n"
               "🟢 GREEN - Complete Sets (Same Pallet): %1\n"
               "🟡 YELLOW - Complete Sets (Different Pallets): %2\n"
               "🟠 ORANGE - Completable with Stock: %3\n"
               "🔴 RED - Incomplete/Not Found: %4\n"
               "⚪ WHITE - Single Parts (1/1): %5\n\n"
               "📋 Total Parts Analyzed: %6\n%7\n"
               "📁 File saved to: {out}\n\nWould you like to open the export folder?")
        .arg(green)
        .arg(yellow)
        .arg(orange)
        .arg(red)
        .arg(white)
        .arg(total)
        .arg(work_lists);
}

// The buttons and the status line, as one text to compare.
QString window_state(YOVAnalyzer& app) {
    const auto on = [](QPushButton* b) { return b->isEnabled() ? "on" : "off"; };
    return QString("status '%1' in %2; browse %3/%4; run %5 on %6; clear %7")
        .arg(app.status_label->text(), text_color(*app.status_label).name(), on(app.main_file_btn),
             on(app.stock_file_btn), on(app.run_btn), background(*app.run_btn).name(),
             on(app.clear_btn));
}

// A run held in the named stages, one after the other: the worker waits at the first progress
// point of each until released, as in a long stage.
class stage_hold {
  public:
    stage_hold(YOVAnalyzer& app, QStringList stages) : stages_(std::move(stages)) {
        app.progress_probe = [this](std::string_view stage, std::uint64_t, std::uint64_t) {
            const auto index =
                stages_.indexOf(QString::fromUtf8(stage.data(), qsizetype(stage.size())));
            if (index < 0 || index <= reached_)
                return;
            reached_ = int(index);
            held_ = int(index);
            release_.acquire();
            held_ = -1;
        };
    }
    // Whether the worker waits in the named stage now.
    bool holds(const QString& stage) const {
        const int held = held_;
        return held >= 0 && stages_[held] == stage;
    }
    void release() { release_.release(); }

  private:
    const QStringList stages_;
    int reached_ = -1;  // the worker's own
    std::atomic<int> held_{-1};
    std::binary_semaphore release_{0};
};

}  // namespace

class analysis_run_test : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        temp = std::make_unique<yov::test::TempDir>();
        services = std::make_unique<fake_desktop_services>();
        app = std::make_unique<YOVAnalyzer>(*services);
        out = QString::fromStdString(temp->file("export"));
        app->state.output_path = out.toStdString();
    }
    void cleanup() {
        app.reset();
        services.reset();
        temp.reset();
    }

    // Columns: the main and stock workbooks ("" chooses none, "gone" a file that is not there),
    // the answer to the summary and whether the folder opens; then the dialogs, each
    // "kind|title|message" (a message ending in * is a prefix; {out} is the export folder,
    // {stock} the stock file as chosen), the status line afterwards and whether the export folder
    // was opened.
    void runs_data() {
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<bool>("answer_yes");
        QTest::addColumn<bool>("folder_opens");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("opened");

        const QString done = "✅ Analysis completed successfully! in #00a651";
        const QString failed = "❌ Analysis failed in #ff8c42";
        const QString full = "question|Analysis Complete|" + summary(4, 2, 3, 1, 1, 11, 1, 2);
        const QString no_stock = "question|Analysis Complete|" + summary(4, 2, 0, 2, 1, 9, 1, 0);

        QTest::newRow("completed, folder opened")
            << "inventory"
            << "stock" << true << true << QStringList{full} << done << true;
        QTest::newRow("completed, answer no")
            << "inventory"
            << "stock" << false << true << QStringList{full} << done << false;
        QTest::newRow("stock file gone")
            << "inventory" << "gone" << false << true
            << QStringList{"warning|Stock File Warning|Could not read stock file: Stock file not "
                           "found: {stock}",
                           no_stock}
            << done << false;
        QTest::newRow("stock without box column")
            << "inventory" << "stock_no_box" << false << true
            << QStringList{"warning|Stock File Warning|Stock file is missing required columns: "
                           "rma_box",
                           no_stock}
            << done << false;
        QTest::newRow("stock unreadable")
            << "inventory" << "garbage" << false << true
            << QStringList{"warning|Stock File Warning|Could not read stock file: Error reading "
                           "Excel file: *",
                           no_stock}
            << done << false;
        QTest::newRow("main columns missing")
            << "no_columns" << "" << false << true
            << QStringList{"error|Column Detection Failed|Could not detect required columns: "
                           "pallet, rma_box\n\nCOLUMNS FOUND IN YOUR FILE:\n• Omschrijving\n"
                           "• Artikelnr\n\nPlease check if your Excel file contains these "
                           "columns."}
            << failed << false;
        QTest::newRow("main unreadable")
            << "garbage" << "" << false << true
            << QStringList{"error|Analysis Failed|Error during analysis:\n\nError reading Excel "
                           "file: *"}
            << failed << false;
        QTest::newRow("no valid box")
            << "no_boxes" << "" << false << true
            << QStringList{"error|Analysis Failed|Error during analysis:\n\nFailed to create "
                           "PalletView report\n\nRows not used, by reason: Not a label "
                           "current/total: 1; RMA box is a number, not a label: 1"}
            << failed << false;
        QTest::newRow("folder does not open")
            << "inventory"
            << "" << true << false
            << QStringList{no_stock, "warning|Open Folder Warning|No file manager for {out}"}
            << done << true;
    }

    void runs() {
        QFETCH(QString, main);
        QFETCH(QString, stock);
        QFETCH(bool, answer_yes);
        QFETCH(bool, folder_opens);
        QFETCH(QStringList, dialogs);
        QFETCH(QString, status);
        QFETCH(bool, opened);

        services->file_answers = {workbook(main), workbook(stock)};
        // As chosen, in the platform's own form (with backslashes on Windows).
        const QString chosen_stock = services->file_answers.back();
        app->main_file_btn->click();
        if (!stock.isEmpty())
            app->stock_file_btn->click();
        services->answer_yes = answer_yes;
        services->folder_opens = folder_opens;
        QVERIFY(run_to_end());

        QCOMPARE(services->dialogs.size(), static_cast<size_t>(dialogs.size()));
        for (qsizetype i = 0; i < dialogs.size(); ++i) {
            const QStringList parts = QString(dialogs[i])
                                          .replace("{out}", out)
                                          .replace("{stock}", chosen_stock)
                                          .split('|');
            const auto& shown = services->dialogs[i];
            QCOMPARE(shown.kind, parts[0]);
            QCOMPARE(shown.title, parts[1]);
            if (parts[2].endsWith('*')) {
                QVERIFY2(shown.message.startsWith(parts[2].chopped(1)), qPrintable(shown.message));
            } else {
                QCOMPARE(shown.message, parts[2]);
            }
            QCOMPARE(shown.parent, app->root.get());
        }
        if (!status.isEmpty()) {
            QCOMPARE(app->status_label->text() + " in " + text_color(*app->status_label).name(),
                     status);
        }
        QCOMPARE(services->opened_folders, opened ? QStringList{out} : QStringList{});
        // Every run that got past its checks hands back all buttons, START ANALYSIS on green.
        QVERIFY(app->main_file_btn->isEnabled());
        QVERIFY(app->stock_file_btn->isEnabled());
        QVERIFY(app->run_btn->isEnabled());
        QCOMPARE(background(*app->run_btn), QColor("#00A651"));
    }

    void refused_runs_touch_nothing_data() {
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("no main file")
            << ""
            << "warning|No File Selected|Please select at least the main inventory file.";
        QTest::newRow("main file gone")
            << "gone"
            << "error|File Not Found|Main inventory file does not exist.";
    }

    void refused_runs_touch_nothing() {
        QFETCH(QString, main);
        QFETCH(QString, dialog);
        services->file_answers = {workbook(main)};
        if (!main.isEmpty())
            app->main_file_btn->click();
        const QString before = window_state(*app);
        app->run_analysis();
        QTRY_VERIFY(!app->run_in_progress());
        QCOMPARE(services->dialogs.size(), 1u);
        QCOMPARE(services->dialogs[0].kind + "|" + services->dialogs[0].title + "|" +
                     services->dialogs[0].message,
                 dialog);
        QCOMPARE(window_state(*app), before);
    }

    // While the summary is up the run is still in progress: CLEAR ALL is the one live button.
    void buttons_during_a_run() {
        services->file_answers = {workbook("inventory")};
        app->main_file_btn->click();
        QString during;
        services->while_dialog_shown = [&] { during = window_state(*app); };
        QVERIFY(run_to_end());
        QCOMPARE(during,
                 "status '✅ Analysis completed successfully!' in #00a651; browse off/off; "
                 "run off on #ff8c42; clear on");
        QCOMPARE(window_state(*app),
                 "status '✅ Analysis completed successfully!' in #00a651; browse on/on; "
                 "run on on #00a651; clear on");
        int reports = 0;
        for (const auto& entry : fs::directory_iterator(out.toStdString())) {
            const auto name = entry.path().filename().string();
            reports += name.starts_with("YOV_") && name.ends_with("_PalletView.xlsx");
        }
        QCOMPARE(reports, 1);
    }

    // What the window shows while the run works in each stage: the stage's status in the
    // warning color, in order, with the Browse buttons and START ANALYSIS off and CLEAR ALL
    // live.
    void window_between_the_stages() {
        services->file_answers = {workbook("inventory"), workbook("stock")};
        app->main_file_btn->click();
        app->stock_file_btn->click();
        const QStringList stages{"Reading main workbook", "Reading stock pile", "Matching sets",
                                 "Writing report"};
        const QStringList statuses{
            "⏳ Processing... Detecting column names...", "📦 Loading stock pile data...",
            "🔍 Analyzing parts with set matching...", "📊 Generating PalletView report..."};
        stage_hold hold(*app, stages);
        app->run_btn->click();
        for (qsizetype i = 0; i < stages.size(); ++i) {
            QTRY_VERIFY(hold.holds(stages[i]));
            QTRY_COMPARE(window_state(*app),
                         "status '" + statuses[i] +
                             "' in #ffa502; browse off/off; run off on #ff8c42; clear on");
            hold.release();
        }
        QTRY_VERIFY(!app->run_in_progress());
        QCOMPARE(services->dialogs.size(), 1u);
    }

    // While the worker is inside a long stage the window goes on handling events, shows the
    // stage's status, a busy pointer and the progress bar; CLEAR ALL then stops the run: no
    // dialog, no report, no temporary file, and the window as CLEAR ALL leaves it.
    void clear_all_stops_the_run_data() {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("status");
        QTest::newRow("reading") << "Reading main workbook"
                                 << "⏳ Processing... Detecting column names...";
        QTest::newRow("stock") << "Reading stock pile"
                               << "📦 Loading stock pile data...";
        QTest::newRow("matching") << "Matching sets"
                                  << "🔍 Analyzing parts with set matching...";
        QTest::newRow("report") << "Writing report"
                                << "📊 Generating PalletView report...";
    }

    void clear_all_stops_the_run() {
        QFETCH(QString, stage);
        QFETCH(QString, status);
        services->file_answers = {workbook("inventory"), workbook("stock")};
        app->main_file_btn->click();
        app->stock_file_btn->click();
        stage_hold hold(*app, {stage});
        app->run_btn->click();
        QTRY_VERIFY(hold.holds(stage));

        bool handled = false;
        QTimer::singleShot(0, [&] { handled = true; });
        QTRY_VERIFY(handled);
        QTRY_COMPARE(
            window_state(*app),
            "status '" + status + "' in #ffa502; browse off/off; run off on #ff8c42; clear on");
        QCOMPARE(app->root->cursor().shape(), Qt::BusyCursor);
        QVERIFY(app->run_in_progress());

        app->clear_btn->click();
        hold.release();
        QTRY_VERIFY(!app->run_in_progress());
        QCoreApplication::processEvents();

        QVERIFY(services->dialogs.empty());
        QCOMPARE(exported(), QStringList{});
        QVERIFY(!app->state.main_file);
        QVERIFY(!app->state.stock_file);
        QCOMPARE(app->main_file_label->text(), "No file selected");
        QCOMPARE(background(*app->main_file_label), QColor("#ff8c42"));
        QCOMPARE(app->stock_file_label->text(), "No file selected (Optional)");
        QCOMPARE(window_state(*app),
                 "status '● Ready to import Excel files' in #00a651; browse on/on; run off on "
                 "#ff8c42; clear on");
        QVERIFY(app->progress_bar->isHidden());
        QCOMPARE(app->root->cursor().shape(), Qt::ArrowCursor);

        // START ANALYSIS is off; called anyway it refuses without a selection.
        app->run_analysis();
        QTRY_VERIFY(!app->run_in_progress());
        QCOMPARE(services->dialogs.size(), 1u);
        QCOMPARE(services->dialogs[0].title, "No File Selected");
    }

    // Closing the window during a run stops the run; the window closes once the worker ended.
    void closing_stops_the_run() {
        services->file_answers = {workbook("inventory")};
        app->main_file_btn->click();
        app->root->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->root.get()));
        stage_hold hold(*app, {"Matching sets"});
        app->run_btn->click();
        QTRY_VERIFY(hold.holds("Matching sets"));

        app->root->close();
        QVERIFY(app->root->isVisible());
        hold.release();
        QTRY_VERIFY(!app->root->isVisible());
        QVERIFY(!app->run_in_progress());
        QVERIFY(services->dialogs.empty());
        QCOMPARE(exported(), QStringList{});
    }

    // A failure that the file manager reports only after the run has ended is the same warning;
    // the run has long handed the window back, its success status untouched.
    void a_folder_that_fails_to_open_later_is_a_warning() {
        services->file_answers = {workbook("inventory")};
        app->main_file_btn->click();
        services->answer_yes = true;
        QVERIFY(run_to_end());
        QCOMPARE(services->opened_folders, QStringList{out});
        QCOMPARE(services->selected_reports.size(), 1);
        const QString report = services->selected_reports[0];
        QCOMPARE(QFileInfo(report).absolutePath(), QFileInfo(out).absoluteFilePath());
        QVERIFY(QFileInfo(report).fileName().endsWith("_PalletView.xlsx"));
        QVERIFY(QFileInfo::exists(report));
        const QString finished = window_state(*app);
        QVERIFY(services->late_failure);

        services->late_failure("Could not open " + out + ": no program is set to open folders");

        QCOMPARE(services->dialogs.size(), 2u);
        QCOMPARE(services->dialogs[1].kind, "warning");
        QCOMPARE(services->dialogs[1].title, "Open Folder Warning");
        QCOMPARE(services->dialogs[1].message,
                 "Could not open " + out + ": no program is set to open folders");
        QCOMPARE(services->dialogs[1].parent, app->root.get());
        QCOMPARE(window_state(*app), finished);
    }

    // After every way a run ends the keyboard focus is back where it was when START ANALYSIS
    // was pressed, never on CLEAR ALL, where the disabled buttons left it. Columns: the main
    // workbook, the answer to the summary, whether the folder opens, the widget that has the
    // focus at the start ("run" or "browse"), and whether CLEAR ALL stops the run.
    void the_focus_stays_where_it_was_data() {
        QTest::addColumn<QString>("main");
        QTest::addColumn<bool>("answer_yes");
        QTest::addColumn<bool>("folder_opens");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("summary, no") << "inventory" << false << true << "run" << false;
        QTest::newRow("summary, yes") << "inventory" << true << true << "run" << false;
        QTest::newRow("open folder warning") << "inventory" << true << false << "run" << false;
        QTest::newRow("failure") << "garbage" << false << true << "run" << false;
        QTest::newRow("column detection") << "no_columns" << false << true << "run" << false;
        QTest::newRow("stopped by CLEAR ALL") << "inventory" << false << true << "browse" << true;
    }

    void the_focus_stays_where_it_was() {
        QFETCH(QString, main);
        QFETCH(bool, answer_yes);
        QFETCH(bool, folder_opens);
        QFETCH(QString, focus);
        QFETCH(bool, stopped);
        services->file_answers = {workbook(main)};
        app->main_file_btn->click();
        services->answer_yes = answer_yes;
        services->folder_opens = folder_opens;
        show_active();
        QPushButton* start_focus = focus == "run" ? app->run_btn : app->main_file_btn;
        start_focus->setFocus();
        QCOMPARE(QApplication::focusWidget(), start_focus);
        QWidget* focus_in_dialog = nullptr;
        services->while_dialog_shown = [&] { focus_in_dialog = QApplication::focusWidget(); };
        std::unique_ptr<stage_hold> hold;
        if (stopped)
            hold = std::make_unique<stage_hold>(*app, QStringList{"Matching sets"});

        app->run_analysis();
        if (stopped) {
            QTRY_VERIFY(hold->holds("Matching sets"));
            QVERIFY(QApplication::focusWidget() != app->clear_btn);
            app->clear_all();
            hold->release();
        }
        QTRY_VERIFY(!app->run_in_progress());

        QCOMPARE(QApplication::focusWidget(), start_focus);
        if (!stopped) {
            QVERIFY(!services->dialogs.empty());
            QVERIFY(focus_in_dialog != app->clear_btn);
        }
    }

    // Return twice after a summary answered with No runs the analysis again, on the same
    // selection: the focus is on START ANALYSIS, not on CLEAR ALL.
    void return_after_the_summary_keeps_the_selection() {
        services->file_answers = {workbook("inventory"), workbook("stock")};
        app->main_file_btn->click();
        app->stock_file_btn->click();
        show_active();
        app->run_btn->setFocus();
        QVERIFY(run_to_end());
        for (int press = 0; press < 2; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY(!app->run_in_progress());
        }
        QCOMPARE(services->dialogs.size(), 3u);
        for (const auto& shown : services->dialogs)
            QCOMPARE(shown.title, "Analysis Complete");
        QVERIFY(app->state.main_file);
        QVERIFY(app->state.stock_file);
        QCOMPARE(app->main_file_label->text(), "inventory.xlsx");
        QCOMPARE(QApplication::focusWidget(), app->run_btn);
    }

    // Each stage reports up to its whole, and the bar follows while the run goes on.
    void progress_reaches_the_whole_of_every_stage() {
        services->file_answers = {workbook("inventory"), workbook("stock")};
        app->main_file_btn->click();
        app->stock_file_btn->click();
        std::map<QString, std::pair<std::uint64_t, std::uint64_t>> last;
        app->progress_probe = [&](std::string_view stage, std::uint64_t done, std::uint64_t total) {
            last[QString::fromUtf8(stage.data(), qsizetype(stage.size()))] = {done, total};
        };
        int shown = 0;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (app->progress_bar->isVisible() || !app->progress_bar->isHidden())
                shown = std::max(shown, app->progress_bar->value());
        });
        look.start(0);
        QVERIFY(run_to_end());
        look.stop();

        QCOMPARE(last.size(), 4u);
        for (const auto& [stage, progress] : last) {
            QVERIFY2(progress.second > 0, qPrintable(stage));
            QVERIFY2(progress.first == progress.second, qPrintable(stage));
        }
        QVERIFY(shown > 0);
        QVERIFY(app->progress_bar->isHidden());
    }

  private:
    void show_active() {
        app->root->show();
        QApplication::setActiveWindow(app->root.get());
        QVERIFY(QTest::qWaitForWindowActive(app->root.get()));
    }

    // Starts a run as the user does and waits until the window has taken it back.
    bool run_to_end() {
        app->run_btn->click();
        return QTest::qWaitFor([&] { return !app->run_in_progress(); }, 30000);
    }

    // The files the export folder holds, temporary ones included.
    QStringList exported() const {
        QStringList names;
        if (fs::exists(out.toStdString())) {
            for (const auto& entry : fs::directory_iterator(out.toStdString()))
                names << QString::fromStdString(entry.path().filename().string());
        }
        return names;
    }

    // Writes the named workbook into the temporary folder and gives its path.
    QString workbook(const QString& name) {
        if (name.isEmpty())
            return {};
        const std::string path = temp->file(name.toStdString() + ".xlsx");
        if (name == "inventory")
            yov::test::write_xlsx(path, inventory);
        if (name == "stock")
            yov::test::write_xlsx(path, stock_pile);
        if (name == "stock_no_box") {
            yov::test::write_xlsx(path, rows{{T("Artikelnr"), T("Locatie")}, {T("C"), T("R1")}});
        }
        if (name == "no_columns") {
            yov::test::write_xlsx(path,
                                  rows{{T("Omschrijving"), T("Artikelnr")}, {T("Bolt"), T("A")}});
        }
        if (name == "no_boxes") {
            yov::test::write_xlsx(path, rows{{T("Pallet"), T("Artikelnr"), T("RMA Box")},
                                             {T("P1"), T("A"), T("box one")},
                                             {T("P1"), T("B"), N(0.5)}});
        }
        if (name == "garbage")
            yov::test::write_bytes(path, "this is no workbook");
        return QString::fromStdString(path);
    }

    std::unique_ptr<yov::test::TempDir> temp;
    std::unique_ptr<fake_desktop_services> services;
    std::unique_ptr<YOVAnalyzer> app;
    QString out;
};

QTEST_MAIN(analysis_run_test)
#include "analysis_run_test.moc"
