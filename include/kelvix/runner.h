/*
 * Command runner and argument quoting.
 *
 * Conventions
 * - Every path argument is a logical appliance path: an absolute path is
 *   resolved under the appliance root (KELVIX_NAS_ROOT, "/" when unset), a
 *   relative one is used as given. Arguments in argv are handed to the
 *   program untouched.
 * - No shell is involved and PATH is not searched; the environment is
 *   inherited. The program starts with no signal blocked and SIGPIPE at its
 *   default action, whatever the caller's mask and SIGPIPE setting.
 * - The runners return the raw wait status: 0 for a clean exit, n * 256 for
 *   exit status n, the signal number for a child killed by a signal, and -1
 *   when the child could not be started or waited for. A program that
 *   cannot be executed exits with status 1 (the caller sees 256). The
 *   status comes back also to a caller that ignores SIGCHLD or reaps its
 *   children in a SIGCHLD handler (such a caller's handler then sees a
 *   helper process of the runner end, not the program).
 * - Output files are opened for appending (created with mode 0774 less the
 *   umask) and never truncated. When one cannot be opened, both streams are
 *   dropped and the wait status still comes back; an output file the call
 *   itself created for the run is then removed again, one that was there
 *   before is kept.
 */
#ifndef KELVIX_RUNNER_H
#define KELVIX_RUNNER_H

#include <kelvix/export.h>

KELVIX_BEGIN_DECLS

/*
 * Runs `path` with the null-terminated vector `argv` (argv[0] first).
 * stdout_file / stderr_file: the files the child's standard output / error
 * are appended to, which the child is given directly, as by a shell's ">>"
 * (so a child that reopens /dev/stdout with truncation truncates the file,
 * as it would under that shell); null sends the stream to /dev/null.
 * Either way no pipe leads back to the caller, so a process the program
 * leaves running does not hold the call. Equal strings share one
 * descriptor.
 * trace_file: optional trace of the run ("cmd=...", "stdout_file=...", ...).
 * Returns the wait status, or -1 (also for a null path or argv).
 */
KELVIX_API int vrex_exec_v(const char *stdout_file, const char *stderr_file, const char *trace_file,
                           const char *path, char *const argv[]);

/*
 * As vrex_exec_v, with the arguments listed one by one after `path` and
 * closed by a null pointer; argv[0] is the last component of `path`.
 * Returns -1 also when the argument vector cannot be allocated.
 */
KELVIX_API int vrex_exec(const char *stdout_file, const char *stderr_file, const char *trace_file,
                         const char *path, ...);

/*
 * Creates a new, unique, empty file (mode 0600) from `template_path`, whose
 * trailing "XXXXXX" is replaced in place. The file stays for the caller to
 * delete. Returns 0, or -1 for a null template or a failed creation.
 */
KELVIX_API int vrex_mktmpname(char *template_path);

/*
 * Copies `src` into `dst`, putting a backslash before each backslash,
 * backquote, double quote and dollar sign, so that the text can stand inside
 * a double-quoted shell word. `dst` must hold 2 * strlen(src) + 1 bytes.
 * Returns the number of characters written, terminator not counted;
 * NAS_ERR_BAD_ARG (-2) for a null argument, `dst` then untouched.
 */
KELVIX_API int Str_Trans_CmdStr(const char *src, char *dst);

/*
 * Writes `src` into `dst` (capacity `size` bytes) as one single-quoted shell
 * word; an apostrophe becomes "'" in double quotes, an empty text is "".
 * What does not fit is dropped silently. Returns the bytes used including
 * the terminator, or -1 / -3 / -2 when not even the closing apostrophe /
 * the empty word / the terminator fits (dst then holds the empty string when
 * size > 0). Null `src` or `dst`: -2, nothing written. Never writes past
 * `size` bytes.
 */
KELVIX_API int Get_Command_Line_Parameter_String(const char *src, char *dst, int size);

KELVIX_END_DECLS

#endif /* KELVIX_RUNNER_H */
