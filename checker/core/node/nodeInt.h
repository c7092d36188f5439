// Package-private services of the node package: the few things it needs from
// the environment's other managers (options, logger, streams, error manager,
// unique strings, word numbers), gathered in one place. Every helper accepts
// a null environment (as unit tests of the manager use) and then does the
// plain thing: no logging, errors on the standard error.
#pragma once

#include <cstdio>
#include <string>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"

class NodeMgr;

bool node_verbose_above(PellumEnv* env, int level);
void node_log(PellumEnv* env, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void node_print_error(PellumEnv* env, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void node_internal_error(PellumEnv* env, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
// A user-level error (message printed, then unwind to the innermost catch point).
[[noreturn]] void node_report_error(PellumEnv* env, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
// Stops with "<function>: invalid argument <arg>" when the check fails.
void node_check_arg(bool ok, const char* function, const char* arg);

NodeMgr* node_env_mgr(PellumEnv* env);
std::FILE* node_env_output_file(PellumEnv* env);
std::FILE* node_env_error_file(PellumEnv* env);

// Text of an interned string held in a child slot.
const char* node_ustring_text(const Node* payload);
// A word constant (word number held in a child slot) in the base of the
// option output_word_format, read signed or unsigned.
std::string node_word_to_string(PellumEnv* env, const Node* payload, bool is_signed);
// Whether the word constant's most significant bit is set.
bool node_word_sign_bit(const Node* payload);
// The environment's canonical word number for a word constant.
Node* node_word_normalize(PellumEnv* env, Node* payload);
