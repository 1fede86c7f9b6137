/* Test content plugin without its function. */
#include "plugins/zib_plugins.h"

ZIB_PLUGIN_EXPORT int LoadContent(void) { return 0; }
