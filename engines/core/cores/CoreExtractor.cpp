// Core extraction of LTL specifications (see CoreExtractor.h): a formula
// tree, a working list of subformulas to try, and one BDD check per try;
// optionally pure literals replaced up front and constants folded.
#include "engines/core/cores/CoreExtractor.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/ltl/ltl.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/cores/FormulaTree.h"

namespace {

// Shrinks an LTL formula to a core by putting constants in place of its subformulas and keeping
// those that leave the verdict as it was. An Extractor builds the tree, normally checks the whole
// formula first, fills a working list and then takes one candidate at a time: swap in a constant,
// check, commit or roll back. The tree, the substitution records and the working list hold raw
// pointers into one arena, so none of them may outlive it. Two entry points at the end drive the
// class: one handles a property or the whole database, the other returns the core as an
// expression.
std::string printed(PellumEnv* env, Node* e) {
  const CString s(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), e));
  return s != nullptr ? s.get() : "";
}

// The LTL check of a formula with BDDs; its initial fair states are kept
// when asked for.
struct LtlOutcome {
  // Stays false when an error is raised during the check; holds carries a verdict only when this
  // is true.
  bool ok = false;
  bool holds = false;
  bdd_ptr s0 = nullptr;  // referenced, when kept
};

// Wraps the formula in a temporary property and runs the create, build and check steps inside
// ErrorMgr_catch, so an error comes back as ok == false instead of leaving the extraction halfway.
// With keep_states the caller takes over the reference to the state set.
LtlOutcome ltl_check(PellumEnv* env, Node* formula, bool keep_states) {
  LtlOutcome out;
  Prop* prop = Prop_create_with_type(env, formula, Prop_Ltl);
  Ltl_StructCheckLtlSpec* check = nullptr;
  out.ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    Prop_set_environment_fsms(env, prop);
    check = Ltl_StructCheckLtlSpec_create(env, prop);
    Ltl_StructCheckLtlSpec_build(check);
    Ltl_StructCheckLtlSpec_check(check);
    if (opt_verbose_level_above(env, 2)) Ltl_StructCheckLtlSpec_print_result(check);
    out.holds = Prop_get_status(prop) == Prop_True;
    if (keep_states) out.s0 = Ltl_StructCheckLtlSpec_get_s0_for_prop(check);
  });
  // Stands outside the caught block so that it also runs after a failure; the pointer is still
  // null if the error came before the structure was created.
  if (check != nullptr) Ltl_StructCheckLtlSpec_destroy(check);
  Prop_destroy(prop);
  return out;
}

// The constructor settles the options; extract() then does one property. Before the same object
// takes another property, reset() must drop the nodes and records of the last one.
class Extractor {
 public:
  Extractor(PellumEnv* env, const Cores_ExtractOptions& o) : env_(env) {
    policy_ = o.picking_policy == CORES_PICK_UNSET ? CORES_PICK_FIRST : o.picking_policy;
    flags_ = o.flags;
    // Without an explicit choice the direction follows the usual case of each mode: strengthen a
    // property expected to be true, weaken a formula expected to be unsatisfiable.
    algorithm_ = o.algorithm == CORES_ALGORITHM_UNSET ? ((flags_ & CORES_MODEL_CHECK) != 0 ? CORES_STR : CORES_WEAK)
                                                      : o.algorithm;
    rewrite_impl_ = o.rewrite == CORES_REWRITE_IMPL || o.rewrite == CORES_REWRITE_BOTH;
    rewrite_iff_ = o.rewrite == CORES_REWRITE_IFF || o.rewrite == CORES_REWRITE_BOTH;
    if (o.indent_increment > 0) {
      start_indent_ = 0;
      indent_increment_ = o.indent_increment;
    }
    // Automatic selection overwrites algorithm_ per property; this copy lets reset() bring the
    // configured choice back.
    chosen_algorithm_ = algorithm_;
  }

  // Uses one number for both the starting column and the step per level. A negative value selects
  // the flat rendering in report().
  void set_indentation(int indentation) {
    start_indent_ = indentation;
    indent_increment_ = indentation;
  }

  // The tree pointer and both substitution records refer to arena nodes, so they go together with
  // the arena; a leftover entry would dangle.
  void reset() {
    tree_ = nullptr;
    substitutions_.clear();
    reverse_.clear();
    arena_.clear();
    algorithm_ = chosen_algorithm_;
  }

  // Needs the tree that extract() left behind, so it must be called before reset(). finish() keeps
  // the tree for this purpose.
  Node* result_expr() { return tree_ == nullptr ? nullptr : FormulaTree_to_expr(env_, tree_); }

  // Returns the verdict that the final formula still has, CORES_SKIPPED or CORES_ERROR. The order
  // is fixed: the precheck must see the formula before pure literals change it, and sizes must be
  // current before the working list files nodes by size.
  int extract(Prop* prop) {
    prop_ = prop;
    const bool mc = model_checking();
    if (!mc && !plain_model()) {
      log("=> ERROR: the current model cannot be used for satisfiability (The model should only contain VARs and "
          "LTLSPECs)\n");
      return CORES_ERROR;
    }
    list_ = std::make_unique<WorkingList>(policy_);
    // A literal that occurs only positively may be true all along without
    // changing satisfiability, but the variables of a model are not free:
    // in model-checking mode the pure-literal step would change verdicts.
    literals_.reset((flags_ & CORES_PURE_LITERALS) != 0 && !mc ? new LiteralTable : nullptr);
    Node* expr = Prop_get_flattened_expr(prop, PellumEnv_get<SymbTable>(env_, ENV_SYMB_TABLE));
    bool built = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER), [&] {
      tree_ = property_utils_build_tree(env_, &arena_, expr, literals_.get(), rewrite_iff_, rewrite_impl_);
    });
    // A build error, for instance a past operator, is caught above and ends here as CORES_ERROR.
    if (!built || tree_ == nullptr) return finish(CORES_ERROR);

    int result = CORES_SKIPPED;
    // Without the precheck the caller vouches for the verdict that the chosen direction presumes,
    // and result stays CORES_SKIPPED until a candidate has been tried.
    if ((flags_ & CORES_NO_PRECHECK) != 0) {
      if (literals_ != nullptr) pure_literals();
      FormulaTree_update_sizes(tree_);
    } else {
      result = check(FormulaTree_to_expr(env_, tree_));
      if (result == CORES_ERROR) return finish(CORES_ERROR);
      // The verdict dictates the direction: a satisfiable or true formula can be strengthened, an
      // unsatisfiable or false one weakened. An explicit choice that disagrees is not overridden;
      // the property is reported and skipped.
      const int detected = (result == CORES_SAT || result == CORES_TRUE) ? CORES_STR : CORES_WEAK;
      if ((flags_ & CORES_AUTO_ALGORITHM) != 0) {
        algorithm_ = detected;
      } else if (detected != algorithm_) {
        const bool weak = algorithm_ == CORES_WEAK;
        log("********   WARNING   ********\n");
        log("Trying to %s formula\n",
            mc ? (weak ? "weaken a true" : "strengthen a false") : (weak ? "weaken a sat" : "strengthen an unsat"));
        log("%s", FormulaTree_to_string(tree_).c_str());
        log("\n");
        log("******** END WARNING ********\n");
        return finish(CORES_SKIPPED);
      }
      if (literals_ != nullptr) pure_literals();
      FormulaTree_update_sizes(tree_);
    }

    // The root is a candidate only here. Strengthening it gives FALSE, which a model can still
    // satisfy when it has no fair path from an initial state. Elsewhere the attempt is pointless:
    // FALSE is never satisfiable, and TRUE is neither unsatisfiable nor false in a model.
    if (algorithm_ == CORES_STR && mc) list_->insert(tree_);
    else fill(tree_);

    // The verdict every trial has to reproduce to be kept. Weakening in satisfiability mode, for
    // example, expects CORES_UNSAT.
    const int expected = algorithm_ == CORES_WEAK ? (mc ? CORES_FALSE : CORES_UNSAT) : (mc ? CORES_TRUE : CORES_SAT);
    // Ends because a picked node is either replaced for good or put back and followed in the list
    // by strictly smaller parts of itself.
    while (!list_->is_empty()) {
      if (opt_verbose_level_above(env_, 2)) list_->print(StreamMgr_get_error_stream(PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER)));
      FormulaTree* p = list_->pick();
      if (opt_verbose_level_above(env_, 2)) {
        error("\n=> NEW WORKING LIST ITERATION <=\n");
        error("=> Current formula: '%s'\n=> Replacing subformula: '%s'\n", FormulaTree_to_string(tree_).c_str(),
              FormulaTree_to_string(p).c_str());
      }
      const bool positive = p->polarity == kPolarityPositive;
      // Weakening puts TRUE in a positive position and FALSE in a negative one; strengthening does
      // the reverse. Weakening p & !q thus tries TRUE for p, and FALSE for q if q itself is
      // picked.
      const bool value = algorithm_ == CORES_WEAK ? positive : !positive;
      FormulaTree* c = FormulaTree_make_constant(env_, &arena_, value);
      // p keeps its parent pointer and its children while detached, which is what lets the
      // rollback below put it back. The result must be stored, since replacing the root yields a
      // new root.
      tree_ = FormulaTree_replace(tree_, p, c);
      const int r = check(FormulaTree_to_expr(env_, tree_));
      if (r == CORES_ERROR) {
        error("=> Some error occurred, terminating\n");
        return finish(CORES_ERROR);
      }
      if (r == expected) {
        if (opt_verbose_level_above(env_, 2)) log("=> Commit\n");
        record(p, c);
        // The new constant has no depth or polarity until the tree is placed again.
        FormulaTree_update_polarities(tree_);
        if (literals_ != nullptr) {
          // Occurrences inside the removed part no longer count. If p stood positively there and
          // negatively elsewhere, dropping the first makes p pure, so the pure-literal step has to
          // come after this.
          forget_literals(p);
          pure_literals();
        }
        FormulaTree_update_sizes(tree_);
        result = r;
      } else {
        if (opt_verbose_level_above(env_, 2)) log("=> Rollback\n");
        tree_ = FormulaTree_replace(tree_, c, p);
        // The node as a whole is needed, but parts of it may not be, so those become candidates.
        fill(p);
        // The restored formula had the expected verdict before the trial, so no new check is
        // needed.
        result = expected;
      }
    }
    report();
    return finish(result);
  }

 private:
  bool model_checking() const { return (flags_ & CORES_MODEL_CHECK) != 0; }

  // The extraction's messages go to the error stream (as the logger's
  // do), where the shell's redirections reach them.
  template <class... A>
  void log(const char* fmt, A... args) {
    error(fmt, args...);
  }
  void log(const char* text) { error(text); }

  template <class... A>
  void error(const char* fmt, A... args) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER), fmt, args...);
  }
  // Passes the text as an argument, not as the format, so a percent sign in it is printed as it
  // stands. This overload also wins over the template when there are no further arguments.
  void error(const char* text) { StreamMgr_print_error(PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER), "%s", text); }

  // Drops what serves one extraction only; the tree and the substitutions stay for result_expr()
  // and are cleared by reset().
  int finish(int result) {
    list_.reset();
    literals_.reset();
    return result;
  }

  // A bare declaration of variables: no constraints, fairness, frozen
  // variables or defines.
  bool plain_model() const {
    auto* fsm = PellumEnv_get<SexpFsm>(env_, ENV_SEXP_FSM);
    auto* st = PellumEnv_get<SymbTable>(env_, ENV_SYMB_TABLE);
    if (fsm == nullptr || !SexpFsm_is_syntactically_universal(fsm)) return false;
    SymbTableIter it;
    // The iterator selects just the unwanted kinds of symbol, so the model qualifies only if it is
    // at its end from the start.
    SymbTable_gen_iter(st, &it, STT_FROZEN_VAR | STT_DEFINE | STT_ARRAY_DEFINE);
    return SymbTable_iter_is_end(st, &it);
  }

  // In satisfiability mode the negation is checked over a model that allows every behaviour: if !f
  // holds on all paths, no path satisfies f. For p & !p the negation holds, giving CORES_UNSAT.
  int check(Node* formula) {
    ExprMgr* em = PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER);
    if (model_checking()) {
      if (opt_verbose_level_above(env_, 1)) log("=> Model check '%s'\n", printed(env_, formula).c_str());
      const LtlOutcome o = ltl_check(env_, formula, false);
      return !o.ok ? CORES_ERROR : o.holds ? CORES_TRUE : CORES_FALSE;
    }
    Node* negated = ExprMgr_not(em, formula);
    if (opt_verbose_level_above(env_, 1)) log("=> Satisfiability check '%s'\n", printed(env_, negated).c_str());
    const LtlOutcome o = ltl_check(env_, negated, false);
    return !o.ok ? CORES_ERROR : o.holds ? CORES_UNSAT : CORES_SAT;
  }

  void insert_children(FormulaTree* n) {
    // Atoms are not split. Operands of <-> count in both polarities, so no single constant is sure
    // to weaken or to strengthen the formula there.
    if (FormulaTree_is_atomic(n) || n->op == IFF) return;
    list_->insert(n->left);
    // Null for a unary operator; the working list ignores it.
    list_->insert(n->right);
  }

  void fill(FormulaTree* n) {
    if ((flags_ & CORES_MINIMISE_CHECKS) != 0) descend(n);
    else insert_children(n);
  }

  // Only the subformulas whose replacement can change the verdict reach
  // the working list; the rest are walked through.
  void descend(FormulaTree* start) {
    std::vector<FormulaTree*> queue = {start};
    for (std::size_t i = 0; i < queue.size(); ++i) {
      FormulaTree* q = queue[i];
      const bool weak = algorithm_ == CORES_WEAK;
      bool down = false;
      switch (q->op) {
        case OR:
        // Weakening a positive a | b with TRUE for either side makes the whole disjunction TRUE, a
        // replacement already ruled out one level up. Both operands are therefore opened without a
        // check of their own. In a negative position FALSE for a still leaves b, so there the
        // operands are real candidates.
        case IMPLIES: down = weak ? q->polarity == kPolarityPositive : q->polarity == kPolarityNegative; break;
        case AND: down = weak ? q->polarity == kPolarityNegative : q->polarity == kPolarityPositive; break;
        case NOT:
        case OP_NEXT:
        case OP_GLOBAL:
        case OP_FUTURE:
          // A constant operand makes the whole operator constant: X TRUE is TRUE, ! FALSE is TRUE.
          // Only parts of the operand are worth trying; the right side is null and the insert does
          // nothing.
          queue.push_back(q->left);
          list_->insert(q->right);
          continue;
        case UNTIL:
        case RELEASES:
          // The right operand alone decides when constant: a U TRUE is TRUE and a V FALSE is
          // FALSE. The left one can be replaced without settling the whole, so it is tried.
          queue.push_back(q->right);
          list_->insert(q->left);
          continue;
        default: break;
      }
      if (down) {
        queue.push_back(q->left);
        queue.push_back(q->right);
      } else {
        insert_children(q);
      }
    }
  }

  // Records original -> constant (an original that is itself a constant
  // placed earlier stands for what it replaced).
  void record(FormulaTree* replaced, FormulaTree* constant) {
    FormulaTree* original = replaced;
    // Example: p became c1, and later c1 becomes c2. The entry for c1 goes, the substitution of p
    // now names c2, and reverse_ maps c2 to p, so reports show p rather than a constant turning
    // into a constant.
    auto earlier = reverse_.find(replaced);
    if (earlier != reverse_.end()) {
      original = earlier->second;
      reverse_.erase(earlier);
      for (auto& s : substitutions_)
        if (s.first == original) s.second = constant;
    } else {
      substitutions_.emplace_back(original, constant);
    }
    reverse_[constant] = original;
  }

  void forget_literals(FormulaTree* n) {
    if (n == nullptr) return;
    if (FormulaTree_is_literal(n)) {
      literals_->remove(n);
      return;
    }
    // Names inside an atom, such as x in x = 3, were never entered in the table, so there is
    // nothing to remove below it.
    if (FormulaTree_is_atomic(n)) return;
    forget_literals(n->left);
    forget_literals(n->right);
  }

  void pure_literals() {
    std::vector<std::pair<FormulaTree*, FormulaTree*>> changes;
    // entries() hands out copies, so removing a literal inside the loop does not disturb the
    // iteration.
    for (const auto& [key, occ] : literals_->entries()) {
      const bool pos = !occ.positive.empty(), neg = !occ.negative.empty();
      // Seen in both polarities, hence not pure. A literal below <-> is filed on both sides and
      // lands here as well.
      if (pos == neg) continue;
      for (FormulaTree* o : pos ? occ.positive : occ.negative) {
        // TRUE for a literal that is only positive, FALSE for one that is only negative: in !p | q
        // that is FALSE for p and TRUE for q. No check follows, because satisfiability is
        // unaffected.
        FormulaTree* c = FormulaTree_make_constant(env_, &arena_, pos);
        tree_ = FormulaTree_replace(tree_, o, c);
        changes.emplace_back(o, c);
      }
      literals_->remove_literal(key);
    }
    const bool simplifying = (flags_ & CORES_SIMPLIFY) != 0;
    if (simplifying) {
      std::vector<std::pair<FormulaTree*, FormulaTree*>> simplified;
      // Folding starts from the waiting candidates, so the calls made before the list is filled
      // fold nothing. The list is changed only after the loop, once all pairs are known.
      for (FormulaTree* n : list_->nodes()) {
        FormulaTree* r = simplify(n, &changes);
        if (r == n) continue;
        simplified.emplace_back(n, r);
        if (opt_verbose_level_above(env_, 0)) {
          error("=> Simplification done:\n");
          error("=> '%s' to '%s'\n", FormulaTree_to_string(n).c_str(), FormulaTree_to_string(r).c_str());
        }
      }
      list_->replace_all(simplified);
    }
    for (const auto& [old_node, new_node] : changes) {
      // The removal must stand before the verbosity test: it has to happen even when nothing is
      // printed, or a node no longer in the tree would be picked later.
      if (FormulaTree_is_literal(old_node) && list_->remove(old_node) && opt_verbose_level_above(env_, 0))
        log("Removed pure literal '%s' from the working list\n", old_node->label.c_str());
      if (opt_verbose_level_above(env_, 0)) {
        log("PLO%s: '%s' -> '%s'\n", simplifying ? " (+SIM)" : "", FormulaTree_to_string(old_node).c_str(),
            FormulaTree_to_string(new_node).c_str());
      }
      record(old_node, new_node);
    }
  }

  // Folds constants bottom-up; the node now in n's place.
  FormulaTree* simplify(FormulaTree* n, std::vector<std::pair<FormulaTree*, FormulaTree*>>* changes) {
    if (n == nullptr || FormulaTree_is_atomic(n)) return n;
    simplify(n->left, changes);
    simplify(n->right, changes);
    // Read after the recursive calls, which may have put constants in place of the children.
    FormulaTree* l = n->left;
    FormulaTree* r = n->right;
    auto constant = [](FormulaTree* x) { return x != nullptr && FormulaTree_is_constant(x); };
    // Negative means the node cannot be folded; otherwise 0 or 1 is the truth value it takes.
    int value = -1;
    switch (n->op) {
      case OR:
        if ((constant(l) && FormulaTree_is_true(l)) || (constant(r) && FormulaTree_is_true(r))) value = 1;
        break;
      case AND:
        // One FALSE side is enough for FALSE, but TRUE needs both sides. TRUE & q is left alone,
        // since q still matters.
        if ((constant(l) && !FormulaTree_is_true(l)) || (constant(r) && !FormulaTree_is_true(r))) value = 0;
        else if (constant(l) && constant(r)) value = 1;
        break;
      case UNTIL:
      case RELEASES:
        if (constant(r)) value = FormulaTree_is_true(r) ? 1 : 0;
        break;
      case NOT:
        if (constant(l)) value = FormulaTree_is_true(l) ? 0 : 1;
        break;
      case OP_NEXT:
      case OP_GLOBAL:
      case OP_FUTURE:
        if (constant(l)) value = FormulaTree_is_true(l) ? 1 : 0;
        break;
      default: break;
    }
    if (value < 0) return n;
    FormulaTree* c = FormulaTree_make_constant(env_, &arena_, value == 1);
    tree_ = FormulaTree_replace(tree_, n, c);
    // Children were appended before their parent, so the caller records the substitutions from the
    // inside out.
    changes->emplace_back(n, c);
    return c;
  }

  // The formula with every replaced part shown in brackets.
  std::string render_flat(const FormulaTree* n) const {
    if (n == nullptr) return "";
    auto replaced = reverse_.find(const_cast<FormulaTree*>(n));
    // A constant that stands for a removed part is shown as that part: p & q with q replaced by
    // TRUE gives "(p & [q])".
    if (replaced != reverse_.end()) return "[" + FormulaTree_to_string(replaced->second) + "]";
    if (n->left == nullptr && n->right == nullptr) return n->label;
    if (n->op == ARRAY) return render_flat(n->left) + "[" + render_flat(n->right) + "]";
    if (n->right == nullptr) return "(" + n->label + " " + render_flat(n->left) + ")";
    return "(" + render_flat(n->left) + " " + n->label + " " + render_flat(n->right) + ")";
  }

  std::string render_indented(const FormulaTree* n, int s) const {
    if (n == nullptr) return "";
    const std::string pad(static_cast<std::size_t>(s), ' ');
    auto replaced = reverse_.find(const_cast<FormulaTree*>(n));
    if (replaced != reverse_.end()) return pad + "[" + FormulaTree_to_string(replaced->second) + "]\n";
    if (n->left == nullptr && n->right == nullptr) return pad + n->label + "\n";
    // With s = 0 and a step of 2, p & q takes five lines: "(", p indented by two, "&", q indented
    // by two, ")". The operator lines up with the parentheses.
    const int inner = s + indent_increment_;
    std::string out = pad + "(\n";
    if (n->right == nullptr) {
      out += pad + n->label + "\n" + render_indented(n->left, inner);
    } else {
      out += render_indented(n->left, inner) + pad + n->label + "\n" + render_indented(n->right, inner);
    }
    return out + pad + ")\n";
  }

  void report() {
    log("-- %s formula: ", algorithm_ == CORES_WEAK ? "Weakened" : "Strengthened");
    log("%s", FormulaTree_to_string(tree_).c_str());
    log("\n");
    if (opt_verbose_level_above(env_, 1)) {
      const std::string whole = start_indent_ < 0 ? render_flat(tree_) : render_indented(tree_, start_indent_);
      log("-- Whole formula (subformulas between [] are the unnecessary ones):\n%s\n\n", whole.c_str());
      log("-- Substitutions made:\n");
      for (const auto& [original, constant] : substitutions_)
        log("     + '%s' => '%s'\n", FormulaTree_to_string(original).c_str(), FormulaTree_to_string(constant).c_str());
    }
    if ((flags_ & CORES_ENTAILMENT) != 0) entailment();
  }

  void entailment() {
    StreamMgr* s = PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER);
    DDMgr* dd = PellumEnv_get<DDMgr>(env_, ENV_DD_MGR);
    StreamMgr_print_output(s, "Entailment check\n");
    // The input is fetched from the property again because tree_ has been altered in place.
    LtlOutcome in = ltl_check(env_, Prop_get_flattened_expr(prop_, PellumEnv_get<SymbTable>(env_, ENV_SYMB_TABLE)), true);
    LtlOutcome out = ltl_check(env_, FormulaTree_to_expr(env_, tree_), true);
    // The handles are set up before the error test, so a state set from the one check that
    // succeeded is held on the early return too.
    const BddHandle held_in(dd, in.s0), held_out(dd, out.s0);
    if (!in.ok || !out.ok || in.s0 == nullptr || out.s0 == nullptr) {
      error("=> Some error occurred, terminating\n");
      return;
    }
    auto answer = [](bool b) { return b ? "True" : "False"; };
    StreamMgr_print_output(s, "Checking if input formula entails output formula\n");
    StreamMgr_print_output(s, "-- bdd entailed(in, out): %s\n", answer(bdd_entailed(dd, in.s0, out.s0) != 0));
    StreamMgr_print_output(s, "Checking if output formula entails input formula\n");
    StreamMgr_print_output(s, "-- bdd entailed(out, in): %s\n", answer(bdd_entailed(dd, out.s0, in.s0) != 0));
    StreamMgr_print_output(s, "Checking if input bdd = output bdd\n");
    // Comparing pointers is enough: within one manager equal functions share the same BDD.
    StreamMgr_print_output(s, "-- bdd_in == bdd_out: %s\n", answer(in.s0 == out.s0));
  }

  PellumEnv* env_;
  // Owns every tree node, including those detached by a replacement, which reports and rollbacks
  // still read.
  FormulaArena arena_;
  // Null unless the pure-literal step is in force, which it never is in model-checking mode.
  std::unique_ptr<LiteralTable> literals_;
  std::unique_ptr<WorkingList> list_;
  int algorithm_ = CORES_WEAK;
  int chosen_algorithm_ = CORES_WEAK;
  int policy_ = CORES_PICK_FIRST;
  // Kept for the entailment check, which needs the unreduced formula.
  Prop* prop_ = nullptr;
  // Original subformula and the constant now standing for it, in the order first replaced.
  std::vector<std::pair<FormulaTree*, FormulaTree*>> substitutions_;
  // The other direction: from a constant to the original it stands for.
  std::map<FormulaTree*, FormulaTree*> reverse_;
  FormulaTree* tree_ = nullptr;
  bool rewrite_impl_ = false;
  bool rewrite_iff_ = false;
  // Negative selects one-line output.
  int start_indent_ = -1;
  int indent_increment_ = 0;
  unsigned flags_ = 0;
};

}  // namespace

void Cores_ExtractOptions_init(Cores_ExtractOptions* options) { *options = Cores_ExtractOptions{}; }

int Cores_extract_core(PellumEnv* env, Prop* prop, const Cores_ExtractOptions* options) {
  Extractor extractor(env, *options);
  // A skipped property counts as success here; only an error gives 1.
  if (prop != nullptr) return extractor.extract(prop) == CORES_ERROR ? 1 : 0;
  auto* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  int tried = 0, skipped = 0, code = 0;
  for (int i = 0; i < PropDb_get_size(db); ++i) {
    Prop* p = PropDb_get_prop_at_index(db, i);
    if (Prop_get_type(p) != Prop_Ltl) continue;
    ++tried;
    const int r = extractor.extract(p);
    // Needed before the next property, also after a skip, since nodes and substitutions would
    // otherwise carry over.
    extractor.reset();
    if (r == CORES_ERROR) {
      code = 1;
      // The first failure ends the run, so the totals below cover the properties reached so far.
      break;
    }
    if (r == CORES_SKIPPED) ++skipped;
  }
  if (skipped > 0) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "Warning: skipped %d/%d formulas \n",
                          skipped, tried);
  }
  return code;
}

Node* Cores_extract_core_expr(PellumEnv* env, Prop* prop, unsigned flags, int picking_policy, int algorithm,
                              int rewrite, int indentation) {
  Cores_ExtractOptions o;
  o.flags = flags;
  o.picking_policy = picking_policy;
  o.algorithm = algorithm;
  o.rewrite = rewrite;
  Extractor extractor(env, o);
  extractor.set_indentation(indentation);
  const int r = extractor.extract(prop);
  if (r == CORES_SKIPPED || r == CORES_ERROR) {
    if (opt_verbose_level_at_least(env, 0)) {
      StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "%s",
                 r == CORES_SKIPPED ? "The given property has been skipped\n"
                                    : "Some error occurred while extracting core\n");
    }
    return nullptr;
  }
  // The expression is built by the environment's managers, not in the arena, so it remains usable
  // once the extractor is gone.
  return extractor.result_expr();
}
