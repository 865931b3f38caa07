#pragma once

namespace yov {

// Hides the console window that a console program gets on Windows. Does nothing elsewhere.
void hide_console_window();

// Gives the process its own taskbar identity ("kelposystems.yov.analyzer.v15") on Windows, so
// that its windows group under the program's icon. Does nothing elsewhere.
void set_app_user_model_id();

}  // namespace yov
