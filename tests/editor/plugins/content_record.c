/* Test content plugin: writes each call ("KIND<TAB>folder") as a line of
 * calls.txt in the folder it is given. */
#include "plugins/zib_plugins.h"

#include <stdio.h>
#include <string.h>

ZIB_PLUGIN_EXPORT int LoadContentFromDB(const char* kind, const char* folder)
{
    char path[4096];
    if (snprintf(path, sizeof path, "%s/calls.txt", folder) >= (int)sizeof path)
        return -1;
    FILE* f = fopen(path, "a");
    if (!f)
        return -1;
    fprintf(f, "%s\t%s\n", kind, folder);
    fclose(f);
    return 0;
}
