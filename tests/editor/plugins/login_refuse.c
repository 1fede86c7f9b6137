/* Test log-in plugin: the user cancels. */
#include "plugins/zib_plugins.h"

#include <string.h>

ZIB_PLUGIN_EXPORT unsigned char ShowLoginEx(const char* appKey, char* userId, char* extra, unsigned char* flag)
{
    (void)appKey;
    (void)extra;
    (void)flag;
    strcpy(userId, "someone");
    return 0;
}
