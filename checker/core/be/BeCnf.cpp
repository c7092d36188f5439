// The CNF record of a boolean expression: lifecycle, accessors, removal of
// repeated literals and statistics.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "checker/core/be/BeCnfRecord.h"
#include "checker/core/utils/LinkedStack.h"

namespace {

// Keeps the clause and variable lists that a CNF conversion fills, and hands them out by pointer,
// so a caller that changes a list changes the record. A clause is an int array closed by 0, and
// its length is found by counting up to that 0. Removing repeated literals rewrites the arrays in
// place: clauses of up to 32 literals are compared pairwise, longer ones go through a table of
// marks.
constexpr int kPairwiseLength = 32;

// The closing 0 is not counted: {3, -5, 0} has length 2 and the empty clause {0} length 0.
int clause_length(const int* clause) {
  int n = 0;
  while (clause[n] != 0) ++n;
  return n;
}

}  // namespace

BeCnf* BeCnf_create(be_ptr problem) {
  auto* c = new BeCnf();
  c->originalProblem = problem;
  c->vars = LinkedStack_create();
  c->clauses = LinkedStack_create();
  return c;
}

// The clause arrays are released with free, so they must come from malloc. The elements of vars
// are integers stored as pointers, so only that list itself goes. The expression is left alone.
void BeCnf_destroy(BeCnf* self) {
  if (self == nullptr) return;
  LinkedStack_destroy_and_free_elements(self->clauses, std::free);
  LinkedStack_destroy(self->vars);
  delete self;
}

be_ptr BeCnf_get_original_problem(const BeCnf* self) { return self->originalProblem; }
be_ptr BeCnf_get_source(const BeCnf* self) { return self->originalProblem; }
LinkedStack* BeCnf_get_vars_list(const BeCnf* self) { return self->vars; }
LinkedStack* BeCnf_get_vars(const BeCnf* self) { return self->vars; }
LinkedStack* BeCnf_get_clauses_list(const BeCnf* self) { return self->clauses; }
int BeCnf_get_max_var_index(const BeCnf* self) { return self->maxVarIndex; }
void BeCnf_set_max_var_index(BeCnf* self, int index) { self->maxVarIndex = index; }
void BeCnf_set_formula_literal(BeCnf* self, int literal) { self->formulaLiteral = literal; }
int BeCnf_get_vars_num(const BeCnf* self) { return LinkedStack_get_size(self->vars); }
int BeCnf_get_clauses_num(const BeCnf* self) { return LinkedStack_get_size(self->clauses); }

void BeCnf_remove_duplicate_literals(BeCnf* self) {
  std::vector<unsigned char> marks;
  for (LinkedStackIter it = LinkedStack_first(self->clauses); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    auto* clause = static_cast<int*>(LinkedStackIter_element(it));
    // The first occurrence of each literal stays, in its place: a short
    // clause is scanned pairwise, a long one (the disjunction of a large
    // target) through marks on the literals kept.
    const int length = clause_length(clause);
    // The write position never passes the read position i, so the clause can be overwritten while
    // it is read. {4, -2, 4, 0} becomes {4, -2, 0}, while 4 and -4 count as different and both
    // stay.
    int kept = 0;
    if (length <= kPairwiseLength) {
      for (int i = 0; i < length; ++i) {
        bool seen = false;
        for (int j = 0; j < kept && !seen; ++j) seen = clause[j] == clause[i];
        if (!seen) clause[kept++] = clause[i];
      }
    } else {
      // Marks by variable and sign, cleared again through the kept literals.
      int highest = 0;
      for (int i = 0; i < length; ++i) highest = std::max(highest, std::abs(clause[i]));
      // One table serves all long clauses and never shrinks. It is indexed by the variable itself,
      // hence the one extra entry.
      marks.resize(std::max(marks.size(), static_cast<std::size_t>(highest) + 1), 0);
      for (int i = 0; i < length; ++i) {
        const int lit = clause[i];
        const unsigned char bit = lit > 0 ? 1 : 2;
        unsigned char& mark = marks[static_cast<std::size_t>(std::abs(lit))];
        if ((mark & bit) != 0) continue;
        mark |= bit;
        clause[kept++] = lit;
      }
      // Only variables of kept literals carry marks, so this returns the table to all zeros for
      // the next clause without sweeping it whole.
      for (int i = 0; i < kept; ++i) marks[static_cast<std::size_t>(std::abs(clause[i]))] = 0;
    }
    clause[kept] = 0;
  }
}

void BeCnf_print_stats(const BeCnf* self, std::FILE* out, const char* prefix) {
  long total = 0;
  int longest = 0;
  const int count = BeCnf_get_clauses_num(self);
  for (LinkedStackIter it = LinkedStack_first(self->clauses); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    const int n = clause_length(static_cast<const int*>(LinkedStackIter_element(it)));
    total += n;
    if (n > longest) longest = n;
  }
  // A CNF without clauses gets mean 0 instead of a division by zero.
  const double mean = count == 0 ? 0.0 : static_cast<double>(total) / count;
  std::fprintf(out,
               "%s Clause number: %i\n%s Var number: %i\n%s Max var index: %i\n%s Average clause size: %.2f\n"
               "%s Max clause size: %i\n",
               prefix, count, prefix, BeCnf_get_vars_num(self), prefix, self->maxVarIndex, prefix, mean, prefix,
               longest);
}
