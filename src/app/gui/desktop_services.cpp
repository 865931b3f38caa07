#include "desktop_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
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

QString QtDesktopServices::get_open_file_name(QWidget* parent, const QString& title,
                                              const QStringList& filters) {
    return QFileDialog::getOpenFileName(parent, title, QString(), filters.join(";;"));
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
    return "The folder " + path + " could not be opened";
}
#else
// The toolkit starts xdg-open and forgets it, so a desktop without a file manager would go
// unnoticed: wait for its verdict. It hands the folder on and ends at once when it can.
QString QtDesktopServices::open_folder(const QString& path) {
    constexpr int wait_ms = 3000;
    const QString reason = "The folder " + path + " could not be opened: ";
    QProcess opener;
    opener.setProcessChannelMode(QProcess::MergedChannels);
    opener.start("xdg-open", {path});
    if (!opener.waitForStarted(wait_ms))
        return reason + "xdg-open: " + opener.errorString();
    if (!opener.waitForFinished(wait_ms))
        return {};
    if (opener.exitStatus() == QProcess::NormalExit && opener.exitCode() == 0)
        return {};
    const QString said = QString::fromLocal8Bit(opener.readAll()).trimmed();
    return reason + (said.isEmpty()
                         ? QString("xdg-open ended with status %1").arg(opener.exitCode())
                         : said);
}
#endif

}  // namespace yov
