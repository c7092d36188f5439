// aig2vmt: writes an AIGER circuit as an annotated transition-system
// script (see AigerToVmt.h for the mapping), for ic3_vmt.
//
//   aig2vmt FILE.aig > FILE.vmt
#include "tests/support/AigerToVmt.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: aig2vmt FILE.aig\n");
        return 2;
    }
    aiger *a = aiger_init();
    if (const char *err = aiger_open_and_read_from_file(a, argv[1])) {
        std::fprintf(stderr, "aig2vmt: %s\n", err);
        return 1;
    }
    qsol_config cfg = qsol_create_config();
    qsol_env env = qsol_create_env(cfg);
    qsol_destroy_config(cfg);
    qsol_ic3 h = qsol_ic3_create(env);
    std::string error;
    int rc = 0;
    if (!aiger_to_ic3(a, env, h, error)) {
        std::fprintf(stderr, "aig2vmt: %s\n", error.c_str());
        rc = 1;
    } else if (qsol_ic3_dump_model_file(h, stdout) != 0) {
        std::fprintf(stderr, "aig2vmt: %s\n", qsol_ic3_last_error(h));
        rc = 1;
    }
    qsol_ic3_destroy(h);
    qsol_destroy_env(env);
    aiger_reset(a);
    return rc;
}
