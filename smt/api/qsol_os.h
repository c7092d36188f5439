#pragma once
/* Child processes of the Quorin SMT library's flat function interface.
 *
 * qsol_subprocess_run starts program (never through a shell) with the
 * null-terminated argument vector argv and environment vector envp (null:
 * the caller's environment). streams selects the pipes: 1 standard input,
 * 2 standard output, 4 standard error. The callback receives the parent's
 * end of each pipe (-1 for a stream not piped), owns them, and runs while
 * the child runs. The result is the callback's result when nonzero,
 * otherwise the child's exit status (127: the program could not be
 * executed); -1 when no child could be started or the child was killed by
 * a signal.
 */
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*qsol_subprocess_callback)(int stdin_fd, int stdout_fd, int stderr_fd, void *user_data);

int qsol_subprocess_run(const char *program, char *const argv[], qsol_subprocess_callback callback, void *user_data,
                        int streams, char *const envp[]);
FILE *qsol_fdopen(int fd, const char *mode);
int qsol_close_fd(int fd);
int qsol_fileno(FILE *stream);

#ifdef __cplusplus
}
#endif
