// The widget tree of the window, card by card from the top: header, status line, the two file
// cards, the buttons, the quick guide and the footer.

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSizePolicy>
#include <QVBoxLayout>
#include <QWidget>

#include "emoji_text.h"
#include "file_drops.h"
#include "file_name_label.h"
#include "pack_layout.h"
#include "widget_style.h"
#include "window_parts.h"
#include "yov_analyzer.h"

namespace yov {

namespace {

// Adjacent literals join into one string, so a line break exists only where a literal carries its
// own \n; the last one has none, which avoids an empty line below the text. QString reads the
// bytes as UTF-8, so the source has to be saved and compiled as UTF-8 or the emoji come out
// garbled.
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

// The parent owns the frame and deletes it, so callers keep a plain pointer. The frame is not in a
// layout yet: the caller has to pack it. The object name is set ahead of the style because a style
// sheet can select by name, as the progress bar's does below.
QFrame* make_frame(QWidget& parent, const char* name, const QString& background) {
    auto* frame = new QFrame(&parent);
    frame->setObjectName(name);
    apply_style(*frame, BoxStyle{.background = background});
    return frame;
}

// The guide's own texts, fixed in this file, are the only markup shown. Screen readers get the
// text itself.
void show_emoji_markup(QLabel& label) {
    // Take the plain text before setText replaces it, since text() would return the markup
    // afterwards. For the same reason this must run once per label: a second call would hand the
    // markup to screen readers and convert it again.
    const QString text = label.text();
    label.setAccessibleName(text);
    // make_label leaves its labels on plain text, where the tags would appear as characters, so
    // the format has to change here.
    label.setTextFormat(Qt::RichText);
    label.setText(emoji_markup(text));
}

// Label is the widget class to create, QLabel unless the caller names another; it needs a
// constructor taking the parent and the QLabel setters used here. The pointer comes back with that
// class, which lets make_file_card call show_name on its FileNameLabel without a cast.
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
    // Tab reaches the button, but a mouse click does not move the focus to it, so clicking leaves
    // the focus where the keyboard user had it.
    button->setFocusPolicy(Qt::TabFocus);
    // Return and Enter press the focused button as Space does; outside a dialog the toolkit
    // leaves them to auto-default buttons.
    button->setAutoDefault(true);
    apply_style(*button, style);
    return button;
}

// Disabled during a run, and seen to be: the text dims as on START ANALYSIS.
ButtonStyle browse_button_style() {
    return {.text_color = "white",
            .background = color("button_bg"),
            .active_background = color("button_hover"),
            .disabled_text_color = color("text_secondary"),
            .focus_ring = color("text_primary"),
            .pad_x = 20,
            .pad_y = 10};
}

// What create_file_cards needs from a finished card: the frame as a drop target, the other two for
// the window's members. The pointers own nothing; the widgets belong to their Qt parents, so the
// struct can be dropped after use.
struct FileCard {
    QWidget* card;
    QLabel* name_label;
    QPushButton* browse;
};

// The card "<prefix>_card" in file_frame: its heading, and a row of the file's name and Browse.
FileCard make_file_card(QWidget& file_frame, QVBoxLayout& file_stack, const char* prefix,
                        const QString& heading, const QString& empty_text) {
    const QString card = color("bg_card");
    // The prefix names the widgets of one card and keeps the two cards apart: "main" gives
    // main_card, main_label, main_file_inner, main_file_label and main_file_btn. A new card needs
    // a prefix of its own.
    const QString base(prefix);
    // qPrintable points into a temporary that lives until the end of this statement. That is long
    // enough because setObjectName makes its own QString of it; a helper that stored the pointer
    // would be left with freed memory.
    auto* frame = make_frame(file_frame, qPrintable(base + "_card"), card);
    pack_top(file_stack, *frame, {.y = {8, 8}, .fill_x = true});
    auto* stack = make_stack(*frame, 15, 15);
    auto* heading_label =
        make_label(*frame, qPrintable(base + "_label"), heading, ui_font(10, FontStyle::bold),
                   {.text_color = color("text_primary"), .background = card});
    heading_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pack_top(*stack, *heading_label, {.x = {10, 10}, .y = {5, 5}, .anchor_left = true});
    auto* inner = make_frame(*frame, qPrintable(base + "_file_inner"), card);
    pack_top(*stack, *inner, {.x = {10, 10}, .y = {0, 5}, .fill_x = true});
    auto* row = make_row(*inner, 0, 0);
    auto* name_label =
        make_label<FileNameLabel>(*inner, qPrintable(base + "_file_label"), empty_text, ui_font(9),
                                  file_label_style(color("text_secondary"), "#f8f9fa"));
    name_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label already has this text from make_label, but show_name is the route by which names
    // are put up later. Going through it here, with an empty path, starts the card the same way
    // clear_all resets it.
    name_label->show_name(empty_text, {});
    // The name is the part that expands, so it takes the spare width of the row while Browse,
    // packed without options, follows it. The 10 on its right is the gap between the two.
    pack_left(*row, *name_label, {.x = {0, 10}, .fill_x = true, .expand = true});
    auto* browse = make_button(*inner, qPrintable(base + "_file_btn"), "📂 Browse",
                               ui_font(9, FontStyle::bold), browse_button_style());
    pack_left(*row, *browse);
    return FileCard{frame, name_label, browse};
}

}  // namespace

// Needs root to exist and fills the label, button and progress bar pointers that are null until
// then. select_main_file, clear_all and check_ready_status depend on those pointers, so construct
// calls this before anything can trigger them.
void YOVAnalyzer::create_widgets() {
    auto* window_stack = make_stack(*root, 0, 0);
    auto* main_frame = make_frame(*root, "main_frame", color("bg_main"));
    pack_top(*window_stack, *main_frame, {.fill_x = true, .expand = true});
    auto* main_stack = make_stack(*main_frame, 30, 20);

    create_header_card(*main_frame, *main_stack);
    create_status_card(*main_frame, *main_stack);
    create_file_cards(*main_frame, *main_stack);
    create_buttons(*main_frame, *main_stack);
    create_quick_guide(*main_frame, *main_stack);
    create_footer(*main_frame, *main_stack);
}

void YOVAnalyzer::create_header_card(QWidget& main_frame, QVBoxLayout& main_stack) {
    const QString card = color("bg_card");
    const QString secondary = color("text_secondary");
    auto* header_frame = make_frame(main_frame, "header_frame", card);
    pack_top(main_stack, *header_frame, {.y = {0, 20}, .fill_x = true});
    auto* header_stack = make_stack(*header_frame, 0, 20);
    auto* title_label = make_label(*header_frame, "title_label", "🔍 YOV Trading Parts Analyzer",
                                   ui_font(20, FontStyle::bold),
                                   {.text_color = color("accent"), .background = card});
    pack_top(*header_stack, *title_label, {.y = {10, 5}});
    auto* subtitle_label =
        make_label(*header_frame, "subtitle_label", "Professional Inventory Analysis", ui_font(10),
                   {.text_color = secondary, .background = card});
    pack_top(*header_stack, *subtitle_label);

    // The credit is three labels in a row because a plain text label has one font and one color,
    // and the parts differ in both. The row adds no spacing of its own, so the blank at the end of
    // the first text and the one at the start of the third separate the words.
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
}

void YOVAnalyzer::create_status_card(QWidget& main_frame, QVBoxLayout& main_stack) {
    const QString card = color("bg_card");
    auto* status_container = make_frame(main_frame, "status_container", card);
    pack_top(main_stack, *status_container, {.y = {10, 10}, .fill_x = true});
    auto* status_stack = make_stack(*status_container, 0, 10);
    // The starting text and color are the ones clear_all returns to, so a fresh window and a
    // cleared one show the same status.
    status_label = make_label(*status_container, "status_label", status_idle, ui_font(11),
                              {.text_color = color("success"), .background = card});
    pack_top(*status_stack, *status_label, {.y = {10, 10}});

    progress_bar = new QProgressBar(status_container);
    progress_bar->setObjectName("progress_bar");
    // The bar is full at progress_steps, not at 100, so a value set on it has to be scaled to that
    // range first.
    progress_bar->setRange(0, progress_steps);
    progress_bar->setTextVisible(false);
    // Four pixels leave no room for a percentage, which is why the text is switched off above.
    progress_bar->setFixedHeight(4);
    progress_bar->setStyleSheet(QString("#progress_bar { background-color: %1; border: none; }"
                                        " #progress_bar::chunk { background-color: %2; }")
                                    .arg("#f8f9fa", color("warning")));
    // A hidden widget normally gives up its place in the layout, so the cards below would jump
    // whenever the bar appears or goes. Retaining the size prevents that. sizePolicy() returns a
    // copy, so the change takes effect only once it is set back on the bar.
    QSizePolicy keep_room = progress_bar->sizePolicy();
    keep_room.setRetainSizeWhenHidden(true);
    progress_bar->setSizePolicy(keep_room);
    progress_bar->hide();
    pack_top(*status_stack, *progress_bar, {.x = {120, 120}, .y = {0, 10}, .fill_x = true});
}

void YOVAnalyzer::create_file_cards(QWidget& main_frame, QVBoxLayout& main_stack) {
    auto* file_frame = make_frame(main_frame, "file_frame", color("bg_main"));
    pack_top(main_stack, *file_frame, {.y = {10, 10}, .fill_x = true});
    auto* file_stack = make_stack(*file_frame, 0, 0);

    const auto main_card =
        make_file_card(*file_frame, *file_stack, "main", "📁 Main Inventory File", no_main_file);
    // The member is declared as QLabel but must point to a FileNameLabel: select_main_file and
    // clear_all cast it back with an unchecked static_cast. The same holds for stock_file_label.
    main_file_label = main_card.name_label;
    main_file_btn = main_card.browse;
    // The lambda captures this and has no context object, so the connection lasts as long as the
    // button. That works because the button sits under root, which this object owns.
    QObject::connect(main_file_btn, &QPushButton::clicked, [this] { import_main_file(); });

    const auto stock_card = make_file_card(*file_frame, *file_stack, "stock",
                                           "📦 Stock/Backup File (Optional)", no_stock_file);
    stock_file_label = stock_card.name_label;
    stock_file_btn = stock_card.browse;
    QObject::connect(stock_file_btn, &QPushButton::clicked, [this] { import_stock_file(); });

    // The window owns the drop handling, as a child object.
    new FileDrops(
        *root, *main_card.card, *stock_card.card, [this] { return running_; },
        [this](FileDrops::Card card, const QString& path) {
            if (card == FileDrops::Card::stock)
                select_stock_file(path);
            else
                select_main_file(path);
        });
}

void YOVAnalyzer::create_buttons(QWidget& main_frame, QVBoxLayout& main_stack) {
    auto* button_frame = make_frame(main_frame, "button_frame", color("bg_main"));
    pack_top(main_stack, *button_frame, {.y = {25, 25}});
    auto* button_row = make_row(*button_frame, 0, 0);

    run_btn = make_button(*button_frame, "run_btn", "▶ START ANALYSIS",
                          ui_font(12, FontStyle::bold), run_button_style(color("button_bg")));
    // No main file is chosen at the start, so there is nothing to run; check_ready_status enables
    // the button once there is one.
    run_btn->setEnabled(false);
    pack_left(*button_row, *run_btn, {.x = {10, 10}});
    QObject::connect(run_btn, &QPushButton::clicked, [this] { run_analysis(); });

    // This button stays usable during a run, since clear_all is also a way to stop one. RunButton
    // has no value for it, so the run cannot disable it through set_button_enabled, and its style
    // needs no disabled color.
    clear_btn =
        make_button(*button_frame, "clear_btn", "🗑 CLEAR ALL", ui_font(12, FontStyle::bold),
                    {.text_color = "white",
                     .background = "#6c757d",
                     .active_background = color("accent_light"),
                     .focus_ring = color("text_primary"),
                     .pad_x = 30,
                     .pad_y = 15});
    pack_left(*button_row, *clear_btn, {.x = {10, 10}});
    QObject::connect(clear_btn, &QPushButton::clicked, [this] { clear_all(); });
}

void YOVAnalyzer::create_quick_guide(QWidget& main_frame, QVBoxLayout& main_stack) {
    const QString card = color("bg_card");
    auto* instructions_frame = make_frame(main_frame, "instructions_frame", card);
    pack_top(main_stack, *instructions_frame, {.y = {15, 15}, .fill_x = true});
    auto* inst_stack = make_stack(*instructions_frame, 15, 15);
    auto* inst_title = make_label(*instructions_frame, "inst_title", "ℹ️ Quick Guide",
                                  ui_font(11, FontStyle::bold),
                                  {.text_color = color("text_primary"), .background = card});
    inst_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    show_emoji_markup(*inst_title);
    pack_top(*inst_stack, *inst_title, {.x = {15, 15}, .y = {5, 10}, .anchor_left = true});
    auto* inst_text = make_label(*instructions_frame, "inst_text", instructions, ui_font(9),
                                 {.text_color = color("text_secondary"), .background = card});
    // Aligned to the top so that any spare height falls below the list instead of being split
    // above and below it.
    inst_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    show_emoji_markup(*inst_text);
    pack_top(*inst_stack, *inst_text, {.x = {15, 15}, .y = {0, 5}, .anchor_left = true});
}

// The footer sits directly on main_frame in the window's own background color, not on a card. It
// is packed from the bottom, unlike the cards, so spare height in the window goes above it.
void YOVAnalyzer::create_footer(QWidget& main_frame, QVBoxLayout& main_stack) {
    auto* footer_label =
        make_label(main_frame, "footer_label", "© Kelpo-Systems · PalletView v1.5", ui_font(8),
                   {.text_color = color("text_secondary"), .background = color("bg_main")});
    pack_bottom(main_stack, *footer_label, {.y = {10, 10}});
}

}  // namespace yov
