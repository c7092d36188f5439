// Life cycle of the Sugar package of the engines layer.
#pragma once

class PellumEnv;

void Sugar_Pkg_init(PellumEnv* env);
void Sugar_Pkg_quit(PellumEnv* env);
