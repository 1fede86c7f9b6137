/* Test log-in plugin without the log-in function. */
#include "plugins/zib_plugins.h"

ZIB_PLUGIN_EXPORT int ShowLogin(void) { return 1; }
