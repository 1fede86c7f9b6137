/* Test log-in plugin: says yes but fills the whole id buffer without a
 * terminating NUL. */
#include "plugins/zib_plugins.h"

#include <string.h>

ZIB_PLUGIN_EXPORT unsigned char ShowLoginEx(const char* appKey, char* userId, char* extra, unsigned char* flag)
{
    (void)appKey;
    (void)flag;
    memset(userId, 'A', ZIB_LOGIN_BUFFER_SIZE);
    memset(extra, 'B', ZIB_LOGIN_BUFFER_SIZE);
    return 1;
}
