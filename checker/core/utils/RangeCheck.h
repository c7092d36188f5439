#pragma once
// Range checks of the BDD encoding and of bounded temporal operators.
//
// Utils_range_check runs on every leaf of an arithmetic decision diagram and
// receives only the environment and the leaf, so whoever starts the
// evaluation first stores the assigned variable and its domain in the
// environment (Utils_range_check_set_data) and chooses whether a value
// outside the domain is an error or a warning (Utils_range_check_set_mode;
// an error when never set). Constants are shared nodes, so membership in the
// domain is node identity. FAILURE values are never reported.

#include "checker/core/cinit/EnvFwd.h"

#include <vector>

struct Node;

// Environment keys of the check's data.
#define ENV_RANGE_CHECK_VAR "eucrv"
#define ENV_RANGE_CHECK_RANGE "eucrr"
#define ENV_RANGE_CHECK_IS_ERROR "eucrif"
#define ENV_RANGE_CHECK_CARE "eucrc"

void Utils_range_check_set_data(PellumEnv *env, Node *var, Node *range);
void Utils_range_check_set_mode(PellumEnv *env, bool is_error);
// The condition (an expression, null: none) under which the next assignment
// the BDD encoding evaluates is read: only the values it can take where the
// condition holds are checked. Set around one evaluation by its caller.
void Utils_range_check_set_care(PellumEnv *env, Node *care);
Node *Utils_range_check_get_care(PellumEnv *env);
// Reports every value (a single value or a CONS list of values) outside the
// domain: "cannot assign value %N to variable %N" as an error (the first one
// unwinds) or as a warning (the check goes on).
void Utils_range_check(PellumEnv *env, Node *values);
// The same for each of the values, in order, in time linear in their
// number and the domain's length.
void Utils_range_check_all(PellumEnv *env, const std::vector<Node *> &values);
// Raises the error of a FAILURE node; any other node passes.
void Utils_raise_if_failure_node(PellumEnv *env, Node *node);
// A range m..n with integer bounds: m <= n, and 0 <= m <= n.
bool Utils_is_valid_subrange(Node *range);
bool Utils_is_natural_subrange(Node *range);
// Whether the value (or every value of a CONS list) occurs in the domain list;
// false for a null domain.
bool Utils_all_in_range(Node *values, Node *range);
