/* Test log-in plugin: says yes with an empty id. */
#include "plugins/zib_plugins.h"

ZIB_PLUGIN_EXPORT unsigned char ShowLoginEx(const char* appKey, char* userId, char* extra, unsigned char* flag)
{
    (void)appKey;
    (void)extra;
    (void)flag;
    userId[0] = '\0';
    return 1;
}
