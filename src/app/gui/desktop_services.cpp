/*
 * Carries out the window's dialog requests with Qt's own dialogs and hands folder requests to the
 * file manager helper. Warnings, errors and questions all run through one modal helper, which
 * builds its box with the same function that other code can call to get a box not yet shown.
 */
#include "desktop_services.h"

#include <QFileDialog>
#include <QMessageBox>

#include "emoji_text.h"
#include "folder_opener.h"
#include "widget_style.h"

namespace yov {

namespace {

// The temporary box lives until exec returns, so it is destroyed once the user has closed it and
// only the chosen button is left.
QMessageBox::StandardButton show_message(QWidget* parent, QMessageBox::Icon icon,
                                         const QString& title, const QString& message,
                                         QMessageBox::StandardButtons buttons) {
    return static_cast<QMessageBox::StandardButton>(
        message_box(parent, icon, title, message, buttons)->exec());
}

}  // namespace

// Messages quote headers and paths from the user's files: the markup escapes them, so that a
// header such as "<b>Box" is not taken for markup.
std::unique_ptr<QMessageBox> message_box(QWidget* parent, QMessageBox::Icon icon,
                                         const QString& title, const QString& message,
                                         QMessageBox::StandardButtons buttons) {
    auto box = std::make_unique<QMessageBox>(icon, title, QString(), buttons, parent);
    // Qt gives -1 as the point size of a font set in pixels; 10 points stand in then.
    const int points = box->font().pointSize();
    box->setFont(ui_font(points > 0 ? points : 10));
    // With the format fixed, Qt does not guess from the content whether the text is markup.
    box->setTextFormat(Qt::RichText);
    box->setText(emoji_markup(message));
    return box;
}

QString QtDesktopServices::get_open_file_name(QWidget* parent, const QString& title,
                                              const QStringList& filters, const QString& folder) {
    // Qt expects the filters in one string, separated by two semicolons.
    return QFileDialog::getOpenFileName(parent, title, folder, filters.join(";;"));
}

void QtDesktopServices::warning(QWidget* parent, const QString& title, const QString& message) {
    show_message(parent, QMessageBox::Warning, title, message, QMessageBox::Ok);
}

void QtDesktopServices::error(QWidget* parent, const QString& title, const QString& message) {
    show_message(parent, QMessageBox::Critical, title, message, QMessageBox::Ok);
}

bool QtDesktopServices::question(QWidget* parent, const QString& title, const QString& message) {
    // Any result other than Yes counts as a refusal.
    return show_message(parent, QMessageBox::Question, title, message,
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString QtDesktopServices::open_folder(const QString& folder, const QString& report,
                                       std::function<void(const QString&)> on_failure) {
    return show_in_file_manager(folder, report, std::move(on_failure));
}

}  // namespace yov
