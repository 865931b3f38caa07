#include "yov_analyzer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "desktop_services.h"
#include "emoji_text.h"
#include "file_name_label.h"
#include "icon_lookup.h"
#include "pack_layout.h"
#include "platform.h"
#include "widget_style.h"
#include "window_parts.h"

namespace yov {

QString color(std::string_view key) {
    const auto value = color_value(key);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

ButtonStyle run_button_style(const QString& background) {
    return {.text_color = "white",
            .background = background,
            .disabled_text_color = color("text_secondary"),
            .pad_x = 30,
            .pad_y = 15};
}

namespace {

constexpr const char* window_title = "YOV Trading Parts Analyzer v1.5 - Kelpo-Systems";
constexpr const char* status_idle = "● Ready to import Excel files";
constexpr const char* status_ready = "✅ Ready to start analysis";
constexpr const char* no_main_file = "No file selected";
constexpr const char* no_stock_file = "No file selected (Optional)";

constexpr const char* instructions =
    "1️⃣  Select your main inventory Excel file\n"
    "2️⃣  (Optional) Select stock pile Excel file  \n"
    "3️⃣  Click START ANALYSIS\n"
    "\n"
    "Color Legend:\n"
    "🟢 GREEN - Complete sets on same pallet\n"
    "🟡 YELLOW - Complete sets on different pallets\n"
    "🟠 ORANGE - Sets completable with stock (main + stock items)\n"
    "🔴 RED - Incomplete sets (missing parts not found anywhere)\n"
    "⚪ WHITE - Single parts (1/1) - standalone items\n"
    "\n"
    "Output: PalletView.xlsx with smart coloring and helper columns";

#ifdef _WIN32
const QStringList excel_filters{"Excel files (*.xlsx *.xls *.xlsm)", "All files (*.*)",
                                "CSV files (*.csv *.txt)"};
#else
// "*.*" would hide the files without an extension here.
const QStringList excel_filters{"Excel files (*.xlsx *.xls *.xlsm)", "All files (*)",
                                "CSV files (*.csv *.txt)"};
#endif

// How often the window takes the run's calls: well below what the eye notices.
constexpr int pump_interval_ms = 10;

std::filesystem::path to_path(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

QFrame* make_frame(QWidget& parent, const char* name, const QString& background) {
    auto* frame = new QFrame(&parent);
    frame->setObjectName(name);
    apply_style(*frame, BoxStyle{.background = background});
    return frame;
}

// The guide's own texts, fixed in this file, are the only markup shown. Screen readers get the
// text itself.
void show_emoji_markup(QLabel& label) {
    const QString text = label.text();
    label.setAccessibleName(text);
    label.setTextFormat(Qt::RichText);
    label.setText(emoji_markup(text));
}

template <typename Label = QLabel>
Label* make_label(QWidget& parent, const char* name, const QString& text, const QFont& font,
                  const BoxStyle& style) {
    auto* label = new Label(&parent);
    label->setObjectName(name);
    // File names and status texts come from outside; none of them is markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    apply_style(*label, style);
    return label;
}

QPushButton* make_button(QWidget& parent, const char* name, const QString& text, const QFont& font,
                         const ButtonStyle& style) {
    auto* button = new QPushButton(text, &parent);
    button->setObjectName(name);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    apply_style(*button, style);
    return button;
}

// Disabled during a run, and seen to be: the text dims as on START ANALYSIS.
ButtonStyle browse_button_style() {
    return {.text_color = "white",
            .background = color("button_bg"),
            .active_background = color("button_hover"),
            .disabled_text_color = color("text_secondary"),
            .pad_x = 20,
            .pad_y = 10};
}

BoxStyle file_label_style(const QString& text_color, const QString& background) {
    return {.text_color = text_color,
            .background = background,
            .pad_x = FileNameLabel::pad_x,
            .pad_y = 10};
}

// Closing the window during a run waits for the run to stop first.
class CloseGuard final : public QObject {
  public:
    explicit CloseGuard(std::function<bool()> hold) : hold_(std::move(hold)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && hold_()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<bool()> hold_;
};

}  // namespace

YOVAnalyzer::YOVAnalyzer()
    : own_services_(std::make_unique<QtDesktopServices>()), services_(*own_services_) {
    construct();
}

YOVAnalyzer::YOVAnalyzer(DesktopServices& services) : services_(services) {
    construct();
}

// The worker may wait for a dialog on this thread: keep serving it until it has ended.
YOVAnalyzer::~YOVAnalyzer() {
    stop_ = true;
    while (running_)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void YOVAnalyzer::construct() {
    root = std::make_unique<QWidget>();
    root->setObjectName("root");
    root->setWindowTitle(window_title);
    root->setFixedSize(800, 650);
    try {
        const auto icon = find_window_icon(to_path(QCoreApplication::applicationDirPath()),
                                           std::filesystem::path(YOV_GUI_BUILD_DIR),
                                           std::filesystem::path(YOV_GUI_SOURCE_DIR));
        if (icon) {
            QApplication::setWindowIcon(QIcon(QString::fromStdU16String(icon->u16string())));
            set_app_user_model_id();
        }
    } catch (...) {
        // A window without its icon is still the whole program.
    }
    apply_style(*root, BoxStyle{.background = color("bg_main")});
    state = AppState{.main_file = std::nullopt,
                     .stock_file = std::nullopt,
                     .output_path = default_export_folder()};
    create_widgets();
    fit_vertical_spaces(*root);
    close_guard_ = std::make_unique<CloseGuard>([this] {
        if (!running_)
            return false;
        stop_ = true;
        close_when_stopped_ = true;
        return true;
    });
    root->installEventFilter(close_guard_.get());
    pump_ = new QTimer(root.get());
    pump_->setInterval(pump_interval_ms);
    QObject::connect(pump_, &QTimer::timeout, [this] { calls_.drain(); });
}

void YOVAnalyzer::create_widgets() {
    const QString card = color("bg_card");
    const QString main_bg = color("bg_main");
    const QString secondary = color("text_secondary");
    const QString primary = color("text_primary");

    auto* window_stack = make_stack(*root, 0, 0);
    auto* main_frame = make_frame(*root, "main_frame", main_bg);
    pack_top(*window_stack, *main_frame, {.fill_x = true, .expand = true});
    auto* main_stack = make_stack(*main_frame, 30, 20);

    auto* header_frame = make_frame(*main_frame, "header_frame", card);
    pack_top(*main_stack, *header_frame, {.y = {0, 20}, .fill_x = true});
    auto* header_stack = make_stack(*header_frame, 0, 20);
    auto* title_label = make_label(*header_frame, "title_label", "🔍 YOV Trading Parts Analyzer",
                                   ui_font(20, FontStyle::bold),
                                   {.text_color = color("accent"), .background = card});
    pack_top(*header_stack, *title_label, {.y = {10, 5}});
    auto* subtitle_label =
        make_label(*header_frame, "subtitle_label", "Professional Inventory Analysis", ui_font(10),
                   {.text_color = secondary, .background = card});
    pack_top(*header_stack, *subtitle_label);
    auto* credit_frame = make_frame(*header_frame, "credit_frame", card);
    pack_top(*header_stack, *credit_frame, {.y = {5, 10}});
    auto* credit_row = make_row(*credit_frame, 0, 0);
    auto* credit_by =
        make_label(*credit_frame, "credit_by_label", "Developed by ", ui_font(8, FontStyle::italic),
                   {.text_color = secondary, .background = card});
    pack_left(*credit_row, *credit_by);
    auto* credit_company = make_label(*credit_frame, "credit_company_label", "Kelpo-Systems",
                                      ui_font(8, FontStyle::bold_italic),
                                      {.text_color = "#00A651", .background = card});
    pack_left(*credit_row, *credit_company);
    auto* credit_client = make_label(*credit_frame, "credit_client_label", " for YOV Trading",
                                     ui_font(8, FontStyle::bold_italic),
                                     {.text_color = "#000000", .background = card});
    pack_left(*credit_row, *credit_client);

    auto* status_container = make_frame(*main_frame, "status_container", card);
    pack_top(*main_stack, *status_container, {.y = {10, 10}, .fill_x = true});
    auto* status_stack = make_stack(*status_container, 0, 10);
    status_label = make_label(*status_container, "status_label", status_idle, ui_font(11),
                              {.text_color = color("success"), .background = card});
    pack_top(*status_stack, *status_label, {.y = {10, 10}});
    progress_bar = new QProgressBar(status_container);
    progress_bar->setObjectName("progress_bar");
    progress_bar->setRange(0, progress_steps);
    progress_bar->setTextVisible(false);
    progress_bar->setFixedHeight(4);
    progress_bar->setStyleSheet(QString("#progress_bar { background-color: %1; border: none; }"
                                        " #progress_bar::chunk { background-color: %2; }")
                                    .arg("#f8f9fa", color("warning")));
    QSizePolicy keep_room = progress_bar->sizePolicy();
    keep_room.setRetainSizeWhenHidden(true);
    progress_bar->setSizePolicy(keep_room);
    progress_bar->hide();
    pack_top(*status_stack, *progress_bar, {.x = {120, 120}, .y = {0, 10}, .fill_x = true});

    auto* file_frame = make_frame(*main_frame, "file_frame", main_bg);
    pack_top(*main_stack, *file_frame, {.y = {10, 10}, .fill_x = true});
    auto* file_stack = make_stack(*file_frame, 0, 0);

    struct FileCard {
        QLabel* name_label;
        QPushButton* browse;
    };
    const auto make_file_card = [&](const char* prefix, const QString& heading,
                                    const QString& empty_text) {
        const QString base(prefix);
        auto* frame = make_frame(*file_frame, qPrintable(base + "_card"), card);
        pack_top(*file_stack, *frame, {.y = {8, 8}, .fill_x = true});
        auto* stack = make_stack(*frame, 15, 15);
        auto* heading_label =
            make_label(*frame, qPrintable(base + "_label"), heading, ui_font(10, FontStyle::bold),
                       {.text_color = primary, .background = card});
        heading_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        pack_top(*stack, *heading_label, {.x = {10, 10}, .y = {5, 5}, .anchor_left = true});
        auto* inner = make_frame(*frame, qPrintable(base + "_file_inner"), card);
        pack_top(*stack, *inner, {.x = {10, 10}, .y = {0, 5}, .fill_x = true});
        auto* row = make_row(*inner, 0, 0);
        auto* name_label =
            make_label<FileNameLabel>(*inner, qPrintable(base + "_file_label"), empty_text,
                                      ui_font(9), file_label_style(secondary, "#f8f9fa"));
        name_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        name_label->show_name(empty_text, {});
        pack_left(*row, *name_label, {.x = {0, 10}, .fill_x = true, .expand = true});
        auto* browse = make_button(*inner, qPrintable(base + "_file_btn"), "📂 Browse",
                                   ui_font(9, FontStyle::bold), browse_button_style());
        pack_left(*row, *browse);
        return FileCard{name_label, browse};
    };
    const auto main_card = make_file_card("main", "📁 Main Inventory File", no_main_file);
    main_file_label = main_card.name_label;
    main_file_btn = main_card.browse;
    QObject::connect(main_file_btn, &QPushButton::clicked, [this] { import_main_file(); });
    const auto stock_card =
        make_file_card("stock", "📦 Stock/Backup File (Optional)", no_stock_file);
    stock_file_label = stock_card.name_label;
    stock_file_btn = stock_card.browse;
    QObject::connect(stock_file_btn, &QPushButton::clicked, [this] { import_stock_file(); });

    auto* button_frame = make_frame(*main_frame, "button_frame", main_bg);
    pack_top(*main_stack, *button_frame, {.y = {25, 25}});
    auto* button_row = make_row(*button_frame, 0, 0);
    run_btn = make_button(*button_frame, "run_btn", "▶ START ANALYSIS",
                          ui_font(12, FontStyle::bold), run_button_style(color("button_bg")));
    run_btn->setEnabled(false);
    pack_left(*button_row, *run_btn, {.x = {10, 10}});
    QObject::connect(run_btn, &QPushButton::clicked, [this] { run_analysis(); });
    clear_btn =
        make_button(*button_frame, "clear_btn", "🗑 CLEAR ALL", ui_font(12, FontStyle::bold),
                    {.text_color = "white",
                     .background = "#6c757d",
                     .active_background = color("accent_light"),
                     .pad_x = 30,
                     .pad_y = 15});
    pack_left(*button_row, *clear_btn, {.x = {10, 10}});
    QObject::connect(clear_btn, &QPushButton::clicked, [this] { clear_all(); });

    auto* instructions_frame = make_frame(*main_frame, "instructions_frame", card);
    pack_top(*main_stack, *instructions_frame, {.y = {15, 15}, .fill_x = true});
    auto* inst_stack = make_stack(*instructions_frame, 15, 15);
    auto* inst_title =
        make_label(*instructions_frame, "inst_title", "ℹ️ Quick Guide",
                   ui_font(11, FontStyle::bold), {.text_color = primary, .background = card});
    inst_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    show_emoji_markup(*inst_title);
    pack_top(*inst_stack, *inst_title, {.x = {15, 15}, .y = {5, 10}, .anchor_left = true});
    auto* inst_text = make_label(*instructions_frame, "inst_text", instructions, ui_font(9),
                                 {.text_color = secondary, .background = card});
    inst_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    show_emoji_markup(*inst_text);
    pack_top(*inst_stack, *inst_text, {.x = {15, 15}, .y = {0, 5}, .anchor_left = true});

    auto* footer_label =
        make_label(*main_frame, "footer_label", "© Kelpo-Systems · PalletView v1.5", ui_font(8),
                   {.text_color = secondary, .background = main_bg});
    pack_bottom(*main_stack, *footer_label, {.y = {10, 10}});
}

void YOVAnalyzer::import_main_file() {
    const QString path =
        services_.get_open_file_name(root.get(), "Select Main Inventory Excel File", excel_filters);
    if (path.isEmpty())
        return;
    state.main_file = path.toStdString();
    static_cast<FileNameLabel*>(main_file_label)->show_name(QFileInfo(path).fileName(), path);
    apply_style(*main_file_label, file_label_style(color("text_primary"), color("accent")));
    check_ready_status();
}

void YOVAnalyzer::import_stock_file() {
    const QString path = services_.get_open_file_name(
        root.get(), "Select Stock Pile Excel File (Optional)", excel_filters);
    if (path.isEmpty())
        return;
    state.stock_file = path.toStdString();
    static_cast<FileNameLabel*>(stock_file_label)->show_name(QFileInfo(path).fileName(), path);
    apply_style(*stock_file_label, file_label_style(color("bg_main"), color("success")));
    check_ready_status();
}

void YOVAnalyzer::clear_all() {
    if (running_)
        stop_ = true;
    state.main_file.reset();
    state.stock_file.reset();
    static_cast<FileNameLabel*>(main_file_label)->show_name(no_main_file, {});
    apply_style(*main_file_label, file_label_style(color("text_secondary"), color("bg_secondary")));
    static_cast<FileNameLabel*>(stock_file_label)->show_name(no_stock_file, {});
    apply_style(*stock_file_label,
                file_label_style(color("text_secondary"), color("bg_secondary")));
    set_button_enabled(RunButton::run_btn, false);
    set_run_button_background("bg_secondary");
    set_status(status_idle, "success");
}

void YOVAnalyzer::check_ready_status() {
    const bool ready = state.main_file && !state.main_file->empty();
    set_button_enabled(RunButton::run_btn, ready);
    set_run_button_background(ready ? "success" : "bg_secondary");
    set_status(ready ? status_ready : status_idle, "success");
}

void YOVAnalyzer::run() {
    root->show();
    QApplication::exec();
}

}  // namespace yov
