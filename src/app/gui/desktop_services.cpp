#include "desktop_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace yov {

namespace {

// Messages quote headers and paths from the user's files; plain text keeps a header such as
// "<b>Box" from being taken for markup.
QMessageBox::StandardButton show_message(QWidget* parent, QMessageBox::Icon icon,
                                         const QString& title, const QString& message,
                                         QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, message, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

QString qt_desktop_services::get_open_file_name(QWidget* parent, const QString& title,
                                                const QStringList& filters) {
    return QFileDialog::getOpenFileName(parent, title, QString(), filters.join(";;"));
}

void qt_desktop_services::warning(QWidget* parent, const QString& title, const QString& message) {
    show_message(parent, QMessageBox::Warning, title, message, QMessageBox::Ok);
}

void qt_desktop_services::error(QWidget* parent, const QString& title, const QString& message) {
    show_message(parent, QMessageBox::Critical, title, message, QMessageBox::Ok);
}

bool qt_desktop_services::question(QWidget* parent, const QString& title, const QString& message) {
    return show_message(parent, QMessageBox::Question, title, message,
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool qt_desktop_services::open_folder(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace yov
