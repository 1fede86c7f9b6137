/* The libraries that the editor loads while it runs: the log-in, the content
 * databases and the voice recorder.  Each is a shared module in the "plugins"
 * folder beside the editor's executable, loaded by its absolute path when it
 * is needed and unloaded right after.  A missing module or function is passed
 * over by the editor (a missing log-in ends the program).
 *
 * Texts are NUL-terminated bytes in the ANSI code page of the suite (code
 * page 949 unless set otherwise); folder names are the file system's bytes.
 */
#ifndef ZIB_PLUGINS_H
#define ZIB_PLUGINS_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define ZIB_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define ZIB_PLUGIN_EXPORT
#endif

/* ---- Log-in: ZibWebloginEn.so ----------------------------------------- */

#define ZIB_LOGIN_PLUGIN "ZibWebloginEn.so"
#define ZIB_LOGIN_FUNCTION "ShowLoginEx"
/* Size of each of the two answer buffers, terminating NUL included. */
#define ZIB_LOGIN_BUFFER_SIZE 256

/* Asks the user to log in.  appKey names the calling program
 * ("LBVideoEditor").  On success the user id is written into userId as a
 * NUL-terminated text of at most ZIB_LOGIN_BUFFER_SIZE - 1 bytes and 1 is
 * returned; 0 means the log-in was refused or abandoned.  extra is a second
 * buffer of the same size for the library's own use (the editor does not read
 * it); flag points to a byte that the caller sets to 0.  The call shows its
 * own dialog and returns when the user is done. */
typedef unsigned char (*ZibShowLoginEx)(const char* appKey, char* userId, char* extra, unsigned char* flag);

/* ---- Content databases: ZibContentData.so ------------------------------ */

#define ZIB_CONTENT_PLUGIN "ZibContentData.so"
#define ZIB_CONTENT_FUNCTION "LoadContentFromDB"

/* Unpacks the installed content of one kind ("BORDER", "FRAME", "ICON" or
 * "BALLOON") as files into the folder, which exists.  The result is the
 * number of files written, or -1 on failure; the editor does not look at it. */
typedef int (*ZibLoadContentFromDB)(const char* kind, const char* folder);

/* ---- Voice recorder: LBVoiceRecoder.so --------------------------------- */

#define ZIB_RECORDER_PLUGIN "LBVoiceRecoder.so"
#define ZIB_RECORDER_FUNCTION "StartVoiceRecoder"

/* Runs the recorder and returns when the user is done with it; the result is
 * not used. */
typedef int (*ZibStartVoiceRecoder)(void);

#ifdef __cplusplus
}
#endif

#endif /* ZIB_PLUGINS_H */
