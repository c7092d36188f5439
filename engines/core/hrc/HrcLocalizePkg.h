// Life cycle of the HrcLocalize package of the engines layer.
#pragma once

class PellumEnv;

void HrcLocalize_Pkg_init(PellumEnv* env);
void HrcLocalize_Pkg_quit(PellumEnv* env);
