#include "folder_opener.h"

#ifdef _WIN32
#include "app/platform.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <csignal>
#endif

namespace yov {

#ifdef _WIN32

QString show_in_file_manager(const QString& folder, const QString& report,
                             std::function<void(const QString&)> /*on_failure*/) {
    const std::string why = show_in_explorer(report.toStdString());
    return why.empty() ? QString()
                       : "Could not open " + folder + ": " + QString::fromStdString(why);
}

#else

namespace {

// xdg-open hands the folder on and ends at once when it can; one still running after this long
// is taken to have found its program (which it waits for on some desktops).
constexpr int verdict_ms = 3000;
constexpr int verdict_poll_ms = 20;
// After the verdict the opener is only reaped, so that it leaves no zombie behind.
constexpr int reap_poll_ms = 1000;
// A file manager started by the bus for the call may take a few seconds to answer it.
constexpr int show_items_timeout_ms = 5000;

// What xdg-open's documented exit statuses mean; what it prints (on a bare desktop, every
// browser it tried) says less.
QString exit_reason(int status) {
    if (!WIFEXITED(status))
        return "xdg-open crashed";
    switch (WEXITSTATUS(status)) {
        case 0:
            return {};
        case 2:
            return "the folder does not exist";
        case 3:
            return "no program is set to open folders";
        case 4:
            return "the program set to open folders failed";
        default:
            return QString("xdg-open ended with status %1").arg(WEXITSTATUS(status));
    }
}

// Polls the opener from the application's thread, so that nothing ever blocks on it.
void watch_opener(pid_t pid, const QString& folder,
                  std::function<void(const QString&)> on_failure) {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(verdict_poll_ms);
    QElapsedTimer since;
    since.start();
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, pid, folder, since, on_failure = std::move(on_failure)]() mutable {
                         int status = 0;
                         const pid_t ended = waitpid(pid, &status, WNOHANG);
                         if (ended == 0) {
                             if (on_failure && since.elapsed() >= verdict_ms) {
                                 on_failure = nullptr;
                                 timer->setInterval(reap_poll_ms);
                             }
                             return;
                         }
                         timer->stop();
                         timer->deleteLater();
                         if (ended != pid || !on_failure)
                             return;
                         const QString why = exit_reason(status);
                         if (!why.isEmpty())
                             on_failure("Could not open " + folder + ": " + why);
                     });
    timer->start();
}

// xdg-open in a session of its own, its output to /dev/null, so that neither the window's end
// nor a signal to the window's terminal ends it.
QString start_xdg_open(const QString& folder, std::function<void(const QString&)> on_failure) {
    const QByteArray path = QFile::encodeName(folder);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    char name[] = "xdg-open";
    char* argv[] = {name, const_cast<char*>(path.constData()), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, name, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return "Could not open " + folder +
               ": xdg-open, which opens folders on this desktop, is not installed";
    watch_opener(pid, folder, std::move(on_failure));
    return {};
}

}  // namespace

// A file manager on the session bus selects the report; without a bus, or when none answers,
// xdg-open opens the folder alone. A desktop without a session bus named in the environment
// gets no bus started for it, which would outlive the program.
QString show_in_file_manager(const QString& folder, const QString& report,
                             std::function<void(const QString&)> on_failure) {
    if (report.isEmpty() || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return start_xdg_open(folder, std::move(on_failure));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return start_xdg_open(folder, std::move(on_failure));
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(report).toString()} << QString();
    auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(call, show_items_timeout_ms),
                                               QCoreApplication::instance());
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, answer,
                     [answer, folder, on_failure = std::move(on_failure)] {
                         answer->deleteLater();
                         if (!answer->isError())
                             return;
                         const QString why = start_xdg_open(folder, on_failure);
                         if (!why.isEmpty() && on_failure)
                             on_failure(why);
                     });
    return {};
}

#endif

}  // namespace yov
