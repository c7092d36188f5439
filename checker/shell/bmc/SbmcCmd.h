// The shell commands of simple bounded model checking (SBMC).
#pragma once

class PellumEnv;

void Sbmc_init_cmd(PellumEnv* env);
void Sbmc_quit_cmd(PellumEnv* env);
