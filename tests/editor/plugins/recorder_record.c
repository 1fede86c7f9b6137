/* Test voice recorder plugin: creates the file named by
 * ZIB_TEST_RECORDER_MARK. */
#include "plugins/zib_plugins.h"

#include <stdio.h>
#include <stdlib.h>

ZIB_PLUGIN_EXPORT int StartVoiceRecoder(void)
{
    const char* mark = getenv("ZIB_TEST_RECORDER_MARK");
    if (!mark)
        return -1;
    FILE* f = fopen(mark, "w");
    if (f)
        fclose(f);
    return 0;
}
