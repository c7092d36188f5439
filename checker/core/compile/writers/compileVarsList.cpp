// Back ends of show_vars and write_coi_model. show_vars lists the variables
// of the default layer class (or the defines) with their types, counts them
// per type and counts their encoding bits; write_coi_model writes flat
// models restricted to the cones of influence of the properties, grouped by
// equal cone, or only the variables of each cone.
#include "checker/core/compile/writers/compileVarsList.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/compile/writers/compileWrite.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Lists variables or defines with their types, and writes models cut down to the cones of
// properties. Compile_show_vars sorts the variables of the default layers into state, frozen and
// input lists and turns each type into a node, used both to group and to print. The cone entry
// points collect a set of variables and a set of properties, per group or as one union, and hand
// them to compile_write_coi_model or compile_print_coi_vars. The former builds a temporary flat
// hierarchy and leaves the printing to the restricted flat writer.
const char *const kSource = "core/compile/writers/compileVarsList";

// The printer's string is owned by text and released on return, after its characters have been
// copied into the result. A null string becomes an empty one, since a std::string must not be
// built from null.
std::string to_text(PellumEnv *env, Node *n) {
  const CString text(MasterPrinter_node_to_string(printer_of(env), n));
  return text != nullptr ? text.get() : "";
}

// --- types -------------------------------------------------------------------

Node *symb_type_to_node(PellumEnv *env, SymbType *type) {
  // NodeMgr_find_node gives back the same node for the same kind and children. print_var_counts
  // depends on this: it tells equal types apart from different ones by comparing node pointers.
  NodeMgr *nm = nodes_of(env);
  // Boolean is tested before enumeration, so a boolean type stays BOOLEAN even if the enumeration
  // test would accept it as well.
  if (SymbType_is_boolean(type))
    return NodeMgr_find_node(nm, BOOLEAN, nullptr, nullptr);
  if (SymbType_is_enum(type)) {
    // The value list is normalized before it becomes a child, because the SCALAR node is shared
    // only when its child is the same node too.
    Node *values = MasterNormalizer_normalize_node(
        PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER), SymbType_get_enum_type_values(type));
    return NodeMgr_find_node(nm, SCALAR, values, nullptr);
  }
  if (SymbType_is_integer(type))
    return NodeMgr_find_node(nm, INTEGER, nullptr, nullptr);
  if (SymbType_is_real(type))
    return NodeMgr_find_node(nm, REAL, nullptr, nullptr);
  if (SymbType_is_word(type)) {
    // The width is kept as a NUMBER child, which print_type reads back with
    // node_get_int(car(type)). Signed and unsigned words of equal width differ in their node kind
    // and so are counted apart.
    Node *width =
        NodeMgr_find_node(nm, NUMBER, node_from_int(SymbType_get_word_width(type)), nullptr);
    return NodeMgr_find_node(nm, SymbType_is_signed_word(type) ? SIGNED_WORD : UNSIGNED_WORD, width,
                             nullptr);
  }
  // Other types, arrays among them, end here. There is no node to return, so this path relies on
  // the error report not coming back.
  ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "Unsupported type found.");
}

// The values of an enumeration, as many as fit in limit (0: all).
void print_scalar(PellumEnv *env, OStream *out, Node *values, int limit) {
  // Works in one pass: values are kept while their text fits, and once the limit is passed the
  // tail is dropped and counted. With limit 30 and seven values of four characters, running
  // reaches 36 at the sixth. Values are then popped until running is 6, which is within 30 - 19 =
  // 11. One value stays and six are hidden, so the output is the first value followed by "(other 6
  // values)".
  std::vector<std::string> kept;
  long running = 0;
  int hidden = 0;
  bool hiding = false;
  for (Node *l = values; l != nullptr; l = cdr(l)) {
    // After the cut the remaining values are only counted, not turned into text.
    if (hiding) {
      ++hidden;
      continue;
    }
    std::string text = to_text(env, car(l));
    // A value is charged two more characters for the comma and space after it, unless it ends the
    // list.
    running += static_cast<long>(text.size()) + (cdr(l) != nullptr ? 2 : 0);
    kept.push_back(std::move(text));
    if (limit > 0 && running > limit) {
      hiding = true;
      // Stopping at limit rather than at limit - 19 would leave no room for the note about the
      // hidden values. The test for an empty list matters when even the first value is too long;
      // then the note stands alone.
      while (!kept.empty() && running > limit - 19) {
        running -= static_cast<long>(kept.back().size()) + 2;
        kept.pop_back();
        ++hidden;
      }
    }
  }
  OStream_printf(out, "{");
  for (size_t i = 0; i < kept.size(); ++i) {
    const bool last = i + 1 == kept.size();
    // The last kept value still needs its separator when the note on hidden values follows it.
    OStream_printf(out, "%s%s", kept[i].c_str(), last && hidden == 0 ? "" : ", ");
  }
  if (hidden > 0)
    OStream_printf(out, "(other %d values)", hidden);
  OStream_printf(out, "}\n");
}

// Expects a node made by symb_type_to_node. Each printed form ends with a newline, so callers
// write only what goes before the type.
void print_type(PellumEnv *env, OStream *out, Node *type, int limit) {
  switch (node_get_type(type)) {
  case BOOLEAN:
    OStream_printf(out, "boolean\n");
    return;
  case INTEGER:
    OStream_printf(out, "integer\n");
    return;
  case REAL:
    OStream_printf(out, "real\n");
    return;
  case UNSIGNED_WORD:
    OStream_printf(out, "unsigned word[%d]\n", node_get_int(car(type)));
    return;
  case SIGNED_WORD:
    OStream_printf(out, "signed word[%d]\n", node_get_int(car(type)));
    return;
  case SCALAR:
    print_scalar(env, out, car(type), limit);
    return;
  default:
    ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                          "Unsupported type found.");
  }
}

// Groups the variables by type with a linear search over the types met so far, which keeps the
// first-seen order that a pointer-keyed map would lose. Variables of types boolean, word[8],
// boolean give the group boolean with 2 and then the word type with 1.
void print_var_counts(PellumEnv *env, SymbTable *st, OStream *out, const std::vector<Node *> &vars,
                      const char *title, bool verbose) {
  OStream_printf(out, "Number of %s: %d\n", title, static_cast<int>(vars.size()));
  std::vector<std::pair<Node *, int>> groups; // in the order of first occurrence
  for (Node *v : vars) {
    Node *type = symb_type_to_node(env, SymbTable_get_var_type(st, v));
    bool found = false;
    for (auto &g : groups) {
      if (g.first == type) {
        ++g.second;
        found = true;
        break;
      }
    }
    if (!found)
      groups.emplace_back(type, 1);
  }
  for (const auto &g : groups) {
    OStream_printf(out, " %4d: ", g.second);
    // A limit of 0 turns the shortening in print_scalar off, so verbose output shows complete
    // enumerations.
    print_type(env, out, g.first, verbose ? 0 : 71);
  }
}

// Counts how often n - 1 can be halved before it reaches zero, which is the number of bits for n
// codes. Five values give m = 4, 2, 1 and so 3 bits; four values give 3, 1 and so 2 bits. A single
// value gives no round at all and is raised to 1 bit.
int bits_for_values(int n) {
  int bits = 0;
  for (int m = n - 1; m > 0; m >>= 1)
    ++bits;
  return bits == 0 ? 1 : bits;
}

int count_bits(PellumEnv *env, SymbTable *st, const std::vector<Node *> &vars) {
  int bits = 0;
  for (Node *v : vars) {
    SymbType *type = SymbTable_get_var_type(st, v);
    if (SymbType_is_boolean(type)) {
      bits += 1;
    } else if (SymbType_is_enum(type)) {
      bits += bits_for_values(node_list_length(SymbType_get_enum_type_values(type)));
    } else if (SymbType_is_word(type)) {
      bits += SymbType_get_word_width(type);
    } else {
      // Integer and real variables have no finite bit count. They add nothing to the total, and a
      // warning on the error stream names the type.
      auto *streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
      const CString text(SymbType_sprint(type, printer_of(env)));
      StreamMgr_print_error(streams, "**WARNING** Unknown variable type in bit counting: %s.\n", text.get());
    }
  }
  return bits;
}

// --- cones of influence ------------------------------------------------------

Node *drop_assignments(PellumEnv *env, Node *e) {
  // Walks the tree of conjunctions and puts true in place of each EQDEF, so that assignments do
  // not stay behind as constraints; compile_write_coi_model adds them again as assignments. For x
  // := 1 & (c & y := 2) only c is left besides the trues. Only AND is entered, so an EQDEF below
  // another operator is kept. An absent formula also becomes true.
  ExprMgr *em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  if (e == nullptr || node_get_type(e) == EQDEF)
    return ExprMgr_true(em);
  if (node_get_type(e) == AND)
    return ExprMgr_and(em, drop_assignments(env, car(e)), drop_assignments(env, cdr(e)));
  return e;
}

void print_prop(PellumEnv *env, Prop *prop, OStream *out) {
  Prop_print(prop, out, get_prop_print_method(env));
}

// Copies the member pointers into a vector for plain iteration. The properties themselves still
// belong to their owner, and the set is left unchanged.
std::vector<Prop *> props_of_set(Set_t props) {
  std::vector<Prop *> out;
  for (Set_Iterator_t it = Set_first_iter(props); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    out.push_back(reinterpret_cast<Prop *>(Set_get_member(props, it)));
  }
  return out;
}

// The specification sections of a flat hierarchy, by property kind.
struct SpecSection {
  // Pairs a property kind with the accessors of its list, so the writer can treat all sections
  // alike. A kind without an entry in kSpecSections is rejected by compile_write_coi_model.
  PropType type;
  Node *(*get)(const FlatHierarchy *);
  void (*set)(FlatHierarchy *, Node *);
};

constexpr SpecSection kSpecSections[] = {
    {Prop_Ctl, FlatHierarchy_get_ctlspec, FlatHierarchy_set_ctlspec},
    {Prop_Ltl, FlatHierarchy_get_ltlspec, FlatHierarchy_set_ltlspec},
    {Prop_Psl, FlatHierarchy_get_pslspec, FlatHierarchy_set_pslspec},
    {Prop_Invar, FlatHierarchy_get_invarspec, FlatHierarchy_set_invarspec},
    {Prop_Compute, FlatHierarchy_get_compute, FlatHierarchy_set_compute},
};

// The section properties of this kind go to; null when there is none.
const SpecSection *spec_section_of(PropType type) {
  for (const SpecSection &section : kSpecSections) {
    // The returned pointer refers to the constant table, so it stays valid and must not be freed.
    if (section.type == type)
      return &section;
  }
  return nullptr;
}

} // namespace

void Compile_show_vars(PellumEnv *env, bool total_only, bool defs_only, bool vars_only,
                       bool statevars, bool frozenvars, bool inputvars, OStream *ostream,
                       bool verbose) {
  auto *st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  // Asking for no kind means asking for all three, so the selection below cannot be empty merely
  // because no flag was given.
  if (!statevars && !frozenvars && !inputvars)
    statevars = frozenvars = inputvars = true;

  // Listing the defines takes precedence over the other options: the variables are not visited and
  // the function returns here. A define has no declared type, so the type checker works it out
  // from the expression.
  if (defs_only) {
    OStream_set_indent_size(ostream, 1);
    TypeChecker *checker = SymbTable_get_type_checker(st);
    SymbTableIter iter;
    for (SymbTable_gen_iter(st, &iter, STT_DEFINE); !SymbTable_iter_is_end(st, &iter);
         SymbTable_iter_next(st, &iter)) {
      Node *d = SymbTable_iter_get_symbol(st, &iter);
      OStream_nprintf(ostream, printer_of(env), "%N : ", d);
      const CString text(SymbType_sprint(TypeChecker_get_expression_type(checker, d, nullptr), printer_of(env)));
      OStream_printf(ostream, "%s\n", text.get());
    }
    OStream_reset_indent_size(ostream);
    return;
  }

  std::vector<Node *> state, frozen, input, selected;
  SymbTableClassNames *layers = SymbTable_get_class_layer_names(st, nullptr);
  for (const char *name : *layers) {
    SymbLayer *layer = SymbTable_get_layer(st, name);
    // A class may name a layer for which the table returns null; such a name is skipped.
    if (layer == nullptr)
      continue;
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      Node *v = SymbLayer_iter_get_symbol(layer, &iter);
      bool is_selected = false;
      std::vector<Node *> *kind = nullptr;
      // Each variable goes to exactly one kind, tested in the order state, frozen, input. A symbol
      // that is none of these breaks an assumption of the symbol table and stops the program.
      if (SymbTable_is_symbol_state_var(st, v)) {
        kind = &state;
        is_selected = statevars;
      } else if (SymbTable_is_symbol_frozen_var(st, v)) {
        kind = &frozen;
        is_selected = frozenvars;
      } else if (SymbTable_is_symbol_input_var(st, v)) {
        kind = &input;
        is_selected = inputvars;
      } else {
        Utils_stop_invalid_code(kSource, __LINE__, "Compile_show_vars");
      }
      // The lists per kind serve the counts and the bit total, neither of which is printed with
      // vars_only. The selected list is filled in any case.
      if (!vars_only)
        kind->push_back(v);
      if (is_selected)
        selected.push_back(v);
    }
  }

  // The total covers the selected kinds only, whereas the separate counts below cover all three
  // kinds whatever was selected.
  if (total_only) {
    print_var_counts(env, st, ostream, selected, "all selected variables", verbose);
    return;
  }
  if (!vars_only) {
    print_var_counts(env, st, ostream, input, "Input Variables", verbose);
    print_var_counts(env, st, ostream, state, "State Variables", verbose);
    print_var_counts(env, st, ostream, frozen, "Frozen Variables", verbose);
  }
  OStream_set_indent_size(ostream, 1);
  for (Node *v : selected) {
    const std::string name = to_text(env, v);
    OStream_printf(ostream, "%s : ", name.c_str());
    // The name shares the line with the type, so its length is taken off the room for enumeration
    // values: a name of 10 characters leaves 67.
    const int limit = verbose ? 0 : 77 - static_cast<int>(name.size());
    print_type(env, ostream, symb_type_to_node(env, SymbTable_get_var_type(st, v)), limit);
  }
  OStream_reset_indent_size(ostream);
  if (!vars_only) {
    const int f = count_bits(env, st, frozen);
    const int i = count_bits(env, st, input);
    const int s = count_bits(env, st, state);
    OStream_printf(ostream, "Number of bits: %d (%d frozen, %d input, %d state)\n", f + i + s, f, i,
                   s);
  }
}

void compile_write_coi_model(PellumEnv *env, FlatHierarchy *hierarchy, Set_t cone, Set_t props,
                             OStream *out) {
  SymbTable *st = FlatHierarchy_get_symb_table(hierarchy);
  NodeMgr *nm = nodes_of(env);
  FsmBuilder *builder = FsmBuilder_create(env);
  // The machine is built for the variables of cone only. The hierarchy r is read from it and not
  // destroyed separately, so fsm has to live until the model has been written.
  SexpFsm *fsm = FsmBuilder_create_scalar_sexp_fsm(builder, hierarchy, cone);
  FlatHierarchy *r = SexpFsm_get_hierarchy(fsm);
  // A new hierarchy is made instead of changing r. It takes over the constraints without their
  // assignments, while variables, assignments and specifications are filled in below.
  FlatHierarchy *model = FlatHierarchy_create_from_members(
      st, drop_assignments(env, FlatHierarchy_get_init(r)),
      drop_assignments(env, FlatHierarchy_get_invar(r)),
      drop_assignments(env, FlatHierarchy_get_trans(r)), FlatHierarchy_get_input(r),
      FlatHierarchy_get_justice(r), FlatHierarchy_get_compassion(r));
  // Runs on the normal end and also on the early return for an unhandled property, so the three
  // objects are released on both paths.
  ScopeExit cleanup([model, builder, fsm] {
    FlatHierarchy_destroy(model);
    FsmBuilder_destroy(builder);
    SexpFsm_destroy(fsm);
  });

  for (Set_Iterator_t it = Set_first_iter(cone); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node *v = Set_get_member(cone, it);
    // The restricted writer prints only variables registered in the model, so a variable left out
    // here would lose its declaration and its assignments.
    FlatHierarchy_add_var(model, v);
    // A plain assignment fixes the variable in every state, so init and next assignments are
    // looked up only when there is none.
    if (Node *a = FlatHierarchy_lookup_assign(r, v); a != nullptr) {
      FlatHierarchy_insert_assign(model, v, a);
      continue;
    }
    for (int wrapper : {SMALLINIT, NEXT}) {
      // Assignments to init(v) and next(v) are stored under the wrapped node. The same shared node
      // is asked for here, so it works as the lookup key in r and as the insertion key in model.
      Node *key = NodeMgr_find_node(nm, wrapper, v, nullptr);
      if (Node *a = FlatHierarchy_lookup_assign(r, key); a != nullptr)
        FlatHierarchy_insert_assign(model, key, a);
    }
  }

  // The lists must start empty, because each property below is put in front of the current list of
  // its section.
  for (const SpecSection &section : kSpecSections)
    section.set(model, nullptr);
  for (Prop *prop : props_of_set(props)) {
    const SpecSection *section = spec_section_of(Prop_get_type(prop));
    // One property without a section stops the whole model: the message goes to the error stream
    // and no part of the model is written to out.
    if (section == nullptr) {
      OStream *err = StreamMgr_get_error_ostream(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER));
      OStream_printf(err, "Unhandled property \"");
      print_prop(env, prop, err);
      OStream_printf(err, "\"\n");
      return;
    }
    // The formula is the left child and the property name the right one, the shape in which the
    // specification writer reads them back.
    Node *spec = NodeMgr_find_node(nm, PropType_to_node_type(section->type), Prop_get_expr(prop),
                                   Prop_get_name(prop));
    section->set(model, NodeMgr_find_node(nm, CONS, spec, section->get(model)));
  }
  Compile_write_restricted_flat_model(env, OStream_get_stream(out), st,
                                      SymbTable_get_class_layer_names(st, nullptr), "MODULE main",
                                      model, true);
}

void compile_print_coi_vars(PellumEnv *env, Set_t cone, Set_t props, OStream *out) {
  const std::vector<Prop *> list = props_of_set(props);
  const char *word = nullptr;
  // An empty set also takes the singular form, with no property printed. From two properties on,
  // they are numbered from 1, one to a line.
  if (list.size() < 2) {
    OStream_printf(out, "Propert%s", "y ");
    if (!list.empty())
      print_prop(env, list.front(), out);
    word = "has";
  } else {
    OStream_printf(out, "Propert%s", "ies\n");
    int n = 1;
    for (Prop *p : list) {
      OStream_printf(out, "\t%d) ", n++);
      print_prop(env, p, out);
      OStream_printf(out, "\n");
    }
    word = "share";
  }
  OStream_printf(out, "%s COI:\n", word);
  OStream_printf(out, "   {\n   ");
  bool first = true;
  for (Set_Iterator_t it = Set_first_iter(cone); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    if (!first)
      OStream_printf(out, ",\n   ");
    first = false;
    OStream_nprintf(out, printer_of(env), "%N", Set_get_member(cone, it));
  }
  OStream_printf(out, "\n   }");
  OStream_printf(out, "\n");
}

int Compile_write_properties_coi(PellumEnv *env, FlatHierarchy *hierarchy, int prop_type,
                                 bool only_dump_coi, const char *file_name) {
  auto *db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  NodeMgr *nm = nodes_of(env);
  NodeSeq *groups = PropDb_get_coi_grouped_properties(db, hierarchy);
  // The groups (pairs of a cone and its properties) go, also when writing fails.
  const ScopeExit release_groups([&] {
    for (NodeSeqIter it = NodeSeq_get_first_iter(groups); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      // Each pair holds two sets cast to nodes. Both are released before the pair is freed, and
      // the sequence goes last because the loop still reads from it.
      Node *pair = NodeSeq_get_elem_at(groups, it);
      Set_release(reinterpret_cast<Set_t>(car(pair)));
      Set_release(reinterpret_cast<Set_t>(cdr(pair)));
      NodeMgr_free_node(nm, pair);
    }
    NodeSeq_destroy(groups);
  });
  int written = 0;
  for (NodeSeqIter it = NodeSeq_get_first_iter(groups); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node *pair = NodeSeq_get_elem_at(groups, it);
    auto *cone = reinterpret_cast<Set_t>(car(pair));
    auto *props = reinterpret_cast<Set_t>(cdr(pair));
    Set_t matching = Set_make_empty();
    for (Prop *p : props_of_set(props)) {
      // A group can mix property kinds that share a cone. The wanted ones are copied to a set of
      // their own, so the group's set stays as it is for release_groups.
      if (prop_type == Prop_NoType || Prop_get_type(p) == prop_type) {
        matching = Set_add_member(matching, reinterpret_cast<Set_Element_t>(p));
      }
    }
    // Groups without a matching property produce no output and do not use up a number. If the
    // second of three groups has none, the files end in .0 and .1.
    if (!Set_is_empty(matching)) {
      OStream *out = nullptr;
      std::string name;
      if (file_name != nullptr) {
        // The five extra characters hold the dot, a group number of up to three digits and the
        // closing zero.
        const std::size_t size = std::strlen(file_name) + 5;
        std::vector<char> buffer(size);
        const int n = std::snprintf(buffer.data(), size, "%s.%d", file_name, written);
        PELLUM_CHECK_SNPRINTF(n, size, kSource);
        out = OStream_create_file(buffer.data(), false);
      } else {
        out = StreamMgr_get_output_ostream(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER));
      }
      if (only_dump_coi) {
        compile_print_coi_vars(env, cone, matching, out);
      } else {
        compile_write_coi_model(env, hierarchy, cone, matching, out);
      }
      OStream_flush(out);
      // Only a stream opened here is destroyed. The output stream belongs to the stream manager
      // and is just flushed.
      if (file_name != nullptr)
        OStream_destroy(out);
      ++written;
    }
    Set_release(matching);
  }
  return 0;
}

void Compile_write_grouped_coi_model(PellumEnv *env, FlatHierarchy *hierarchy, int prop_type,
                                     OStream *out) {
  auto *db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  SymbTable *st = FlatHierarchy_get_symb_table(hierarchy);
  Set_t cone = Set_make_empty();
  Set_t props = Set_make_empty();
  for (int i = 0; i < PropDb_get_size(db); ++i) {
    Prop *p = PropDb_get_prop_at_index(db, i);
    if (prop_type != Prop_NoType && Prop_get_type(p) != prop_type)
      continue;
    Set_t c = Prop_compute_cone(p, hierarchy, st);
    // Set_union returns the set to go on with, so its result has to be assigned. The cone of the
    // single property is no longer needed after that.
    cone = Set_union(cone, c);
    Set_release(c);
    props = Set_add_member(props, reinterpret_cast<Set_Element_t>(p));
  }
  // The model is written once, after the loop, even if no property had the wanted type; both sets
  // are empty in that case.
  compile_write_coi_model(env, hierarchy, cone, props, out);
  Set_release(cone);
  Set_release(props);
}
