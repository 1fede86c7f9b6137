/* Test log-in plugin: accepts with the user id "tester". */
#include "plugins/zib_plugins.h"

#include <string.h>

ZIB_PLUGIN_EXPORT unsigned char ShowLoginEx(const char* appKey, char* userId, char* extra, unsigned char* flag)
{
    if (!appKey || strcmp(appKey, "LBVideoEditor") != 0 || !flag || *flag != 0)
        return 0;
    strcpy(userId, "tester");
    strcpy(extra, "session-secret");
    return 1;
}
