#pragma once
// The client's own CSS rules, added to the display's style once per sheet: a widget adds its
// sheet whenever it is built. Main thread.

namespace qx::gtk_host {

// sheet is a string constant, known by its address; nothing without a display.
void addStyleSheet(const char* sheet);

}  // namespace qx::gtk_host
