// Life cycle of the BmcItp package of the engines layer.
#pragma once

class PellumEnv;

void BmcItp_Pkg_init(PellumEnv* env);
void BmcItp_Pkg_quit(PellumEnv* env);
