// Life cycle of the encodings. No encoding exists yet, so quit has nothing
// to destroy.
#include "checker/core/enc/EncPkg.h"

void Enc_init_encodings(PellumEnv* /*env*/) {}
void Enc_quit_encodings(PellumEnv* /*env*/) {}
