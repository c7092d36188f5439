// The flat interface's child-process functions.
#include "smt/api/qsol_os.h"
#include "smt/os/Subprocess.h"

namespace {

// Adapts a C callback with a user pointer to the function object that the process runner expects,
// and forwards the descriptor helpers unchanged. The runner calls the object with three
// descriptors, and the callback's result is passed back to it.
class CSubprocessCommunicateFunc : public qsol::os::SubprocessCommunicateFunc {
public:
    CSubprocessCommunicateFunc(qsol_subprocess_callback cb, void *user_data) : cb_(cb), user_data_(user_data) {}
    int operator()(int in, int out, int err) override { return cb_(in, out, err, user_data_); }

private:
    qsol_subprocess_callback cb_;
    void *user_data_;
};

} // namespace

extern "C" {

int qsol_subprocess_run(const char *program, char *const argv[], qsol_subprocess_callback callback, void *user_data,
                        int streams, char *const envp[])
{
    // Refused before anything is started, since the adapter would otherwise call through a null
    // pointer.
    if (!callback) {
        return -1;
    }
    CSubprocessCommunicateFunc f(callback, user_data);
    return qsol::os::run_subprocess(program, argv, f, streams, envp);
}

FILE *qsol_fdopen(int fd, const char *mode) { return qsol::os::fdopen(fd, mode); }

int qsol_close_fd(int fd) { return qsol::os::close(fd); }

int qsol_fileno(FILE *stream) { return qsol::os::fileno(stream); }
}
