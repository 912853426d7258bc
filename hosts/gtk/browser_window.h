#pragma once
// The window PNG lived here before the main window replaced the single browser window; screens'
// tests written against that name still find it.
#include "hosts/gtk/window_png.h"
