#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace yov {

// The message box of a dialog, not yet shown: the message as it is, in the window's fonts, so
// that its emoji (🟢 🟡 🟠 🔴 ⚪ 📊 📋 📁) show as in the quick guide.
std::unique_ptr<QMessageBox> message_box(QWidget* parent, QMessageBox::Icon icon,
                                         const QString& title, const QString& message,
                                         QMessageBox::StandardButtons buttons);

// The desktop facilities the window uses beyond its own widgets: file dialogs, message boxes
// and the file manager. Tests put a scripted stand-in in place of the real ones.
class DesktopServices {
  public:
    virtual ~DesktopServices() = default;

    // A file-open dialog over parent that starts in folder; filters are name-and-pattern texts
    // in the order shown, e.g. "Excel files (*.xlsx)". Gives the chosen path, or the empty
    // text when cancelled.
    virtual QString get_open_file_name(QWidget* parent, const QString& title,
                                       const QStringList& filters, const QString& folder) = 0;
    // Modal message boxes over parent; each returns when the user has closed it.
    virtual void warning(QWidget* parent, const QString& title, const QString& message) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& message) = 0;
    // Gives true for yes, false for no.
    virtual bool question(QWidget* parent, const QString& title, const QString& message) = 0;
    // Shows folder in the desktop's file manager with report selected where it can, without
    // waiting for the file manager. Gives the empty text, or why it could not be started; a
    // failure found later goes to on_failure, on the window's thread.
    virtual QString open_folder(const QString& folder, const QString& report,
                                std::function<void(const QString& reason)> on_failure) = 0;
};

// The toolkit's own dialogs and the desktop's file manager.
class QtDesktopServices final : public DesktopServices {
  public:
    QString get_open_file_name(QWidget* parent, const QString& title, const QStringList& filters,
                               const QString& folder) override;
    void warning(QWidget* parent, const QString& title, const QString& message) override;
    void error(QWidget* parent, const QString& title, const QString& message) override;
    bool question(QWidget* parent, const QString& title, const QString& message) override;
    QString open_folder(const QString& folder, const QString& report,
                        std::function<void(const QString& reason)> on_failure) override;
};

}  // namespace yov
