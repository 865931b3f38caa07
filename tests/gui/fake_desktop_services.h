#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "desktop_services.h"

namespace yov::test {

// Desktop services that answer from a script and record what the window asked for.
class fake_desktop_services final : public DesktopServices {
  public:
    struct file_request {
        QWidget* parent;
        QString title;
        QStringList filters;
        QString folder;
    };
    struct dialog {
        QWidget* parent;
        QString kind;  // "warning", "error" or "question"
        QString title;
        QString message;
    };

    // The answers of the file dialogs in turn; an empty text cancels.
    QStringList file_answers;
    bool answer_yes = false;
    bool folder_opens = true;
    // Called while a dialog is up, as the user would look at the window behind it.
    std::function<void()> while_dialog_shown;

    std::vector<file_request> file_requests;
    std::vector<dialog> dialogs;
    QStringList opened_folders;
    QStringList selected_reports;
    // What open_folder was given to report a failure found after it returned.
    std::function<void(const QString&)> late_failure;

    QString get_open_file_name(QWidget* parent, const QString& title, const QStringList& filters,
                               const QString& folder) override {
        file_requests.push_back({parent, title, filters, folder});
        return file_answers.isEmpty() ? QString() : file_answers.takeFirst();
    }
    void warning(QWidget* parent, const QString& title, const QString& message) override {
        record(parent, "warning", title, message);
    }
    void error(QWidget* parent, const QString& title, const QString& message) override {
        record(parent, "error", title, message);
    }
    bool question(QWidget* parent, const QString& title, const QString& message) override {
        record(parent, "question", title, message);
        return answer_yes;
    }
    QString open_folder(const QString& folder, const QString& report,
                        std::function<void(const QString&)> on_failure) override {
        opened_folders << folder;
        selected_reports << report;
        late_failure = std::move(on_failure);
        return folder_opens ? QString() : "No file manager for " + folder;
    }

  private:
    void record(QWidget* parent, const QString& kind, const QString& title,
                const QString& message) {
        dialogs.push_back({parent, kind, title, message});
        if (while_dialog_shown)
            while_dialog_shown();
    }
};

}  // namespace yov::test
