#include "desktop_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

#include "emoji_text.h"
#include "widget_style.h"

namespace yov {

namespace {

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
    const int points = box->font().pointSize();
    box->setFont(ui_font(points > 0 ? points : 10));
    box->setTextFormat(Qt::RichText);
    box->setText(emoji_markup(message));
    return box;
}

QString QtDesktopServices::get_open_file_name(QWidget* parent, const QString& title,
                                              const QStringList& filters, const QString& folder) {
    return QFileDialog::getOpenFileName(parent, title, folder, filters.join(";;"));
}

void QtDesktopServices::warning(QWidget* parent, const QString& title, const QString& message) {
    show_message(parent, QMessageBox::Warning, title, message, QMessageBox::Ok);
}

void QtDesktopServices::error(QWidget* parent, const QString& title, const QString& message) {
    show_message(parent, QMessageBox::Critical, title, message, QMessageBox::Ok);
}

bool QtDesktopServices::question(QWidget* parent, const QString& title, const QString& message) {
    return show_message(parent, QMessageBox::Question, title, message,
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

#ifdef _WIN32
QString QtDesktopServices::open_folder(const QString& path) {
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return {};
    return "Could not open " + path + ": the desktop shell did not open it";
}
#else
// The toolkit starts xdg-open and forgets it, so a desktop without a file manager would go
// unnoticed: wait for its verdict. It hands the folder on and ends at once when it can. What
// it prints (on a bare desktop, every browser it tried) says less than its exit status, which
// xdg-open documents, so that status gives the reason.
QString QtDesktopServices::open_folder(const QString& path) {
    constexpr int wait_ms = 3000;
    const QString reason = "Could not open " + path + ": ";
    QProcess opener;
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    opener.start("xdg-open", {path});
    if (!opener.waitForStarted(wait_ms))
        return reason + "xdg-open, which opens folders on this desktop, is not installed";
    if (!opener.waitForFinished(wait_ms))
        return {};
    if (opener.exitStatus() != QProcess::NormalExit)
        return reason + "xdg-open crashed";
    switch (opener.exitCode()) {
        case 0:
            return {};
        case 2:
            return reason + "the folder does not exist";
        case 3:
            return reason + "no program is set to open folders";
        case 4:
            return reason + "the program set to open folders failed";
        default:
            return reason + QString("xdg-open ended with status %1").arg(opener.exitCode());
    }
}
#endif

}  // namespace yov
