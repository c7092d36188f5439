// Range checks: membership of values in a domain list by node identity, with
// the variable and domain passed through the environment.
#include "checker/core/utils/RangeCheck.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/ErrorMgr.h"

#include <unordered_set>

namespace {

bool in_domain(const Node *value, const Node *range) { return node_list_contains(value, range); }

// Null values and FAILURE nodes pass silently. A FAILURE node is reported through
// Utils_raise_if_failure_node instead.
void check_one(ErrorMgr *errors, Node *value, Node *var, Node *range, bool is_error) {
  if (value == nullptr || node_get_type(value) == FAILURE || in_domain(value, range))
    return;
  if (is_error)
    ErrorMgr_error_cannot_assign_value(errors, value, var);
  ErrorMgr_warning_cannot_assign_value(errors, value, var);
}

} // namespace

// Has to run before Utils_range_check or Utils_range_check_all, which take the variable and the
// domain from these two entries. They stay in force until set again.
void Utils_range_check_set_data(PellumEnv *env, Node *var, Node *range) {
  PellumEnv_set_value(env, ENV_RANGE_CHECK_VAR, var);
  PellumEnv_set_value(env, ENV_RANGE_CHECK_RANGE, range);
}

void Utils_range_check_set_mode(PellumEnv *env, bool is_error) {
  PellumEnv_set_flag(env, ENV_RANGE_CHECK_IS_ERROR, is_error);
}

void Utils_range_check_set_care(PellumEnv *env, Node *care) {
  // Null means no care set and is stored as a missing entry, which Utils_range_check_get_care
  // turns back into null. The entry is tested first so that removal happens only when there is
  // one.
  if (care == nullptr) {
    if (PellumEnv_has_value(env, ENV_RANGE_CHECK_CARE))
      PellumEnv_remove_value(env, ENV_RANGE_CHECK_CARE);
    return;
  }
  PellumEnv_set_value(env, ENV_RANGE_CHECK_CARE, care);
}

Node *Utils_range_check_get_care(PellumEnv *env) {
  if (!PellumEnv_has_value(env, ENV_RANGE_CHECK_CARE))
    return nullptr;
  return static_cast<Node *>(PellumEnv_get_value(env, ENV_RANGE_CHECK_CARE));
}

// Accepts a single value or a CONS list of values. A null argument is an internal error, while a
// null element inside a list is skipped by check_one.
void Utils_range_check(PellumEnv *env, Node *values) {
  auto *errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  if (values == nullptr)
    ErrorMgr_internal_error(errors, "Utils_range_check: n == Nil");
  Node *var = static_cast<Node *>(PellumEnv_get_value(env, ENV_RANGE_CHECK_VAR));
  Node *range = static_cast<Node *>(PellumEnv_get_value(env, ENV_RANGE_CHECK_RANGE));
  // A mode that was never set counts as error. Only a flag explicitly set to false selects the
  // warning, and the flag is read only once it is known to exist.
  const bool is_error = !PellumEnv_has_flag(env, ENV_RANGE_CHECK_IS_ERROR) ||
                        PellumEnv_get_flag(env, ENV_RANGE_CHECK_IS_ERROR);
  // A CONS node is always taken as a list, so its elements are checked and not the node itself.
  if (node_get_type(values) != CONS) {
    check_one(errors, values, var, range, is_error);
    return;
  }
  for (Node *l = values; l != nullptr; l = cdr(l))
    check_one(errors, car(l), var, range, is_error);
}

// Checks many results against one variable and domain, reading the environment once. Each entry
// has the form Utils_range_check accepts: one value or a CONS list.
void Utils_range_check_all(PellumEnv *env, const std::vector<Node *> &values) {
  auto *errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  Node *var = static_cast<Node *>(PellumEnv_get_value(env, ENV_RANGE_CHECK_VAR));
  Node *range = static_cast<Node *>(PellumEnv_get_value(env, ENV_RANGE_CHECK_RANGE));
  const bool is_error =
      !PellumEnv_has_flag(env, ENV_RANGE_CHECK_IS_ERROR) || PellumEnv_get_flag(env, ENV_RANGE_CHECK_IS_ERROR);
  // The domain as a set, made once: scanning its list for each of the
  // values cost their number times its length.
  std::unordered_set<const Node *> domain;
  // The set holds node addresses, so a value matches only if it is the very same node. A null
  // range leaves the set empty, and then any value other than null or FAILURE is reported.
  for (const Node *l = range; l != nullptr; l = cdr(l)) domain.insert(car(l));
  // Applies the same exemptions as check_one, but looks the value up in the set.
  auto check = [&](Node *value) {
    if (value == nullptr || node_get_type(value) == FAILURE || domain.count(value) != 0) return;
    if (is_error) ErrorMgr_error_cannot_assign_value(errors, value, var);
    ErrorMgr_warning_cannot_assign_value(errors, value, var);
  };
  for (Node *values_of_leaf : values) {
    if (values_of_leaf == nullptr) ErrorMgr_internal_error(errors, "Utils_range_check: n == Nil");
    if (node_get_type(values_of_leaf) != CONS) {
      check(values_of_leaf);
      continue;
    }
    for (Node *l = values_of_leaf; l != nullptr; l = cdr(l)) check(car(l));
  }
}

// Does nothing for null or for a node of another type, so it can be called on any result.
void Utils_raise_if_failure_node(PellumEnv *env, Node *node) {
  if (node == nullptr || node_get_type(node) != FAILURE)
    return;
  ErrorMgr_error_failure_node(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), node);
}

bool Utils_is_valid_subrange(Node *range) {
  return node_get_int(node_get_left(range)) <= node_get_int(node_get_right(range));
}

bool Utils_is_natural_subrange(Node *range) {
  // Testing the lower bound is enough, as a valid range has an upper bound at least as large: 0..7
  // passes and -1..4 does not.
  return node_get_int(node_get_left(range)) >= 0 && Utils_is_valid_subrange(range);
}

// Only answers and reports nothing. A null range gives false whatever the values are, and a list
// fails at its first element outside the range. Unlike check_one, it gives null and FAILURE
// elements no exemption.
bool Utils_all_in_range(Node *values, Node *range) {
  if (range == nullptr)
    return false;
  if (values == nullptr || node_get_type(values) != CONS)
    return in_domain(values, range);
  for (Node *l = values; l != nullptr; l = cdr(l)) {
    if (!in_domain(car(l), range))
      return false;
  }
  return true;
}
