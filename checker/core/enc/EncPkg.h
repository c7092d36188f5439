// The encodings' life cycle: the boolean, BDD and BE encodings of an
// environment are made on demand and destroyed by quit.
#pragma once

class PellumEnv;

void Enc_init_encodings(PellumEnv* env);
void Enc_quit_encodings(PellumEnv* env);
