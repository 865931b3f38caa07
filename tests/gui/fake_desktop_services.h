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
    QString open_folder(const QString& path) override {
        opened_folders << path;
        return folder_opens ? QString() : "No file manager for " + path;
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
