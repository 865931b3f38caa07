#pragma once

#include <QString>
#include <functional>

namespace yov {

// Shows report selected in folder in the desktop's file manager (folder alone where the desktop
// cannot select) and returns at once: the opener runs as a process of its own, which the
// program never ends. Gives the empty text, or "Could not open <folder>: <why>" when no opener
// could be started; a failure that the opener reports later goes to on_failure, on the
// application's thread. Called on that thread.
QString show_in_file_manager(const QString& folder, const QString& report,
                             std::function<void(const QString& reason)> on_failure);

}  // namespace yov
