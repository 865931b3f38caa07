#include "yov_analyzer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <iostream>

#include "desktop_services.h"
#include "error.h"
#include "icon_lookup.h"
#include "pack_layout.h"
#include "run_driver.h"
#include "widget_style.h"
#include "platform.h"

namespace yov {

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

const QStringList excel_filters{"Excel files (*.xlsx *.xls *.xlsm)", "All files (*.*)"};

QString color(std::string_view key) {
    const auto value = color_value(key);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::filesystem::path to_path(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

QFrame* make_frame(QWidget& parent, const char* name, const QString& background) {
    auto* frame = new QFrame(&parent);
    frame->setObjectName(name);
    apply_style(*frame, box_style{.background = background});
    return frame;
}

QLabel* make_label(QWidget& parent, const char* name, const QString& text, const QFont& font,
                   const box_style& style) {
    auto* label = new QLabel(&parent);
    label->setObjectName(name);
    // File names and status texts come from outside; none of them is markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    apply_style(*label, style);
    return label;
}

QPushButton* make_button(QWidget& parent, const char* name, const QString& text, const QFont& font,
                         const button_style& style) {
    auto* button = new QPushButton(text, &parent);
    button->setObjectName(name);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    apply_style(*button, style);
    return button;
}

button_style browse_button_style() {
    return {.text_color = "white",
            .background = color("button_bg"),
            .active_background = color("button_hover"),
            .pad_x = 20,
            .pad_y = 10};
}

button_style run_button_style(const QString& background) {
    return {.text_color = "white",
            .background = background,
            .disabled_text_color = color("text_secondary"),
            .pad_x = 30,
            .pad_y = 15};
}

box_style file_label_style(const QString& text_color, const QString& background) {
    return {.text_color = text_color, .background = background, .pad_x = 15, .pad_y = 10};
}

}  // namespace

YOVAnalyzer::YOVAnalyzer()
    : own_services_(std::make_unique<qt_desktop_services>()), services_(*own_services_) {
    construct();
}

YOVAnalyzer::YOVAnalyzer(desktop_services& services) : services_(services) {
    construct();
}

YOVAnalyzer::~YOVAnalyzer() = default;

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
    apply_style(*root, box_style{.background = color("bg_main")});
    state = app_state{.main_file = std::nullopt,
                      .stock_file = std::nullopt,
                      .output_path = default_export_folder()};
    create_widgets();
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
                                   ui_font(20, font_style::bold),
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
        make_label(*credit_frame, "credit_by_label", "Developed by ",
                   ui_font(8, font_style::italic), {.text_color = secondary, .background = card});
    pack_left(*credit_row, *credit_by);
    auto* credit_company = make_label(*credit_frame, "credit_company_label", "Kelpo-Systems",
                                      ui_font(8, font_style::bold_italic),
                                      {.text_color = "#00A651", .background = card});
    pack_left(*credit_row, *credit_company);
    auto* credit_client = make_label(*credit_frame, "credit_client_label", " for YOV Trading",
                                     ui_font(8, font_style::bold_italic),
                                     {.text_color = "#000000", .background = card});
    pack_left(*credit_row, *credit_client);

    auto* status_container = make_frame(*main_frame, "status_container", card);
    pack_top(*main_stack, *status_container, {.y = {10, 10}, .fill_x = true});
    auto* status_stack = make_stack(*status_container, 0, 10);
    status_label = make_label(*status_container, "status_label", status_idle, ui_font(11),
                              {.text_color = color("success"), .background = card});
    pack_top(*status_stack, *status_label, {.y = {10, 10}});

    auto* file_frame = make_frame(*main_frame, "file_frame", main_bg);
    pack_top(*main_stack, *file_frame, {.y = {10, 10}, .fill_x = true});
    auto* file_stack = make_stack(*file_frame, 0, 0);

    struct file_card {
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
            make_label(*frame, qPrintable(base + "_label"), heading, ui_font(10, font_style::bold),
                       {.text_color = primary, .background = card});
        heading_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        pack_top(*stack, *heading_label, {.x = {10, 10}, .y = {5, 5}, .anchor_left = true});
        auto* inner = make_frame(*frame, qPrintable(base + "_file_inner"), card);
        pack_top(*stack, *inner, {.x = {10, 10}, .y = {0, 5}, .fill_x = true});
        auto* row = make_row(*inner, 0, 0);
        auto* name_label = make_label(*inner, qPrintable(base + "_file_label"), empty_text,
                                      ui_font(9), file_label_style(secondary, "#f8f9fa"));
        name_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        pack_left(*row, *name_label, {.x = {0, 10}, .fill_x = true, .expand = true});
        auto* browse = make_button(*inner, qPrintable(base + "_file_btn"), "📂 Browse",
                                   ui_font(9, font_style::bold), browse_button_style());
        pack_left(*row, *browse);
        return file_card{name_label, browse};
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
                          ui_font(12, font_style::bold), run_button_style(color("button_bg")));
    run_btn->setEnabled(false);
    pack_left(*button_row, *run_btn, {.x = {10, 10}});
    QObject::connect(run_btn, &QPushButton::clicked, [this] { run_analysis(); });
    clear_btn =
        make_button(*button_frame, "clear_btn", "🗑 CLEAR ALL", ui_font(12, font_style::bold),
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
                   ui_font(11, font_style::bold), {.text_color = primary, .background = card});
    inst_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pack_top(*inst_stack, *inst_title, {.x = {15, 15}, .y = {5, 10}, .anchor_left = true});
    auto* inst_text = make_label(*instructions_frame, "inst_text", instructions, ui_font(9),
                                 {.text_color = secondary, .background = card});
    inst_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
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
    main_file_label->setText(QFileInfo(path).fileName());
    apply_style(*main_file_label, file_label_style(color("text_primary"), color("accent")));
    check_ready_status();
}

void YOVAnalyzer::import_stock_file() {
    const QString path = services_.get_open_file_name(
        root.get(), "Select Stock Pile Excel File (Optional)", excel_filters);
    if (path.isEmpty())
        return;
    state.stock_file = path.toStdString();
    stock_file_label->setText(QFileInfo(path).fileName());
    apply_style(*stock_file_label, file_label_style(color("bg_main"), color("success")));
    check_ready_status();
}

void YOVAnalyzer::clear_all() {
    state.main_file.reset();
    state.stock_file.reset();
    main_file_label->setText(no_main_file);
    apply_style(*main_file_label, file_label_style(color("text_secondary"), color("bg_secondary")));
    stock_file_label->setText(no_stock_file);
    apply_style(*stock_file_label,
                file_label_style(color("text_secondary"), color("bg_secondary")));
    set_button_enabled(run_button::run_btn, false);
    set_run_button_background("bg_secondary");
    set_status(status_idle, "success");
}

void YOVAnalyzer::check_ready_status() {
    const bool ready = state.main_file && !state.main_file->empty();
    set_button_enabled(run_button::run_btn, ready);
    set_run_button_background(ready ? "success" : "bg_secondary");
    set_status(ready ? status_ready : status_idle, "success");
}

void YOVAnalyzer::run_analysis() {
    yov::run_analysis(state, *this, std::cout, std::cerr);
}

void YOVAnalyzer::run() {
    root->show();
    QApplication::exec();
}

void YOVAnalyzer::set_status(std::string_view text, std::string_view color_key) {
    status_label->setText(qtext(text));
    apply_style(*status_label,
                box_style{.text_color = color(color_key), .background = color("bg_card")});
}

void YOVAnalyzer::set_button_enabled(run_button button, bool enabled) {
    switch (button) {
        case run_button::main_file_btn:
            main_file_btn->setEnabled(enabled);
            break;
        case run_button::stock_file_btn:
            stock_file_btn->setEnabled(enabled);
            break;
        case run_button::run_btn:
            run_btn->setEnabled(enabled);
            break;
    }
}

void YOVAnalyzer::set_run_button_background(std::string_view color_key) {
    apply_style(*run_btn, run_button_style(color(color_key)));
}

void YOVAnalyzer::set_progress(std::string_view, std::uint64_t, std::uint64_t) {}

bool YOVAnalyzer::stop_requested() const { return false; }

void YOVAnalyzer::process_pending_events() {
    QCoreApplication::processEvents();
}

void YOVAnalyzer::show_warning(std::string_view title, std::string_view message) {
    services_.warning(root.get(), qtext(title), qtext(message));
}

void YOVAnalyzer::show_error(std::string_view title, std::string_view message) {
    services_.error(root.get(), qtext(title), qtext(message));
}

bool YOVAnalyzer::ask_yes_no(std::string_view title, std::string_view message) {
    return services_.question(root.get(), qtext(title), qtext(message));
}

void YOVAnalyzer::open_folder(const std::string& path) {
    if (!services_.open_folder(QString::fromStdString(path))) {
        throw Error("The folder " + path + " could not be opened");
    }
}

}  // namespace yov
