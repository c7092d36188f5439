// The set package: counts its initialisations; the first one makes the shared
// empty element sequence and the quit that undoes the last one frees it.
#include "checker/core/set/set.h"

#include <cassert>

#include "checker/core/set/setInt.h"

namespace {
int init_count = 0;
NodeSeq *empty_list = nullptr;
} // namespace

NodeSeq *set_empty_list() {
  if (empty_list == nullptr)
    set_make_empty_list(); // sets used before the package init
  return empty_list;
}

void set_make_empty_list() {
  if (empty_list == nullptr)
    empty_list = NodeSeq_create();
}

void set_release_empty_list() {
  if (empty_list == nullptr)
    return;
  NodeSeq_destroy(empty_list);
  empty_list = nullptr;
}

void Set_Pkg_init(PellumEnv *) {
  if (init_count++ == 0)
    set_make_empty_list();
}

void Set_Pkg_quit(PellumEnv *) {
  assert(init_count > 0 && "Set_Pkg_quit: package not initialised");
  if (--init_count == 0)
    set_release_empty_list();
}
