// Printers of circuits: daVinci terms and GDL graphs (shared vertices appear
// once and are referenced by name afterwards), prefix s-expressions and infix
// text (shared vertices printed in full on every path). Each printer runs a
// clean visit and then one depth-first visit whose callbacks write the text.
#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/rbc/rbcInt.h"
#include "checker/core/utils/error_stops.h"

namespace {

// ---------------------------------------------------------------------------
// Vertex names of the graph printers

struct GraphData {
  std::FILE* out = nullptr;
  // Counts arrivals over edges, not vertices: the set callbacks raise it even when the vertex
  // already has a name.
  int counter = 0;
  // Owns the name strings. A vertex's data word only borrows a pointer to one until release_names
  // runs.
  std::vector<std::string*> names;
  std::vector<Rbc*> parents;  // GDL: the vertices being visited
};

// Null until the vertex has been reached once in this print, which is how the set callbacks tell a
// first arrival from a repeated one. This relies on the data words having been cleared beforehand.
const std::string* vertex_name(Rbc* v) { return static_cast<std::string*>(rbc_vd(v)->data); }

// Gates take the arrival number n, so their numbers are unique but have gaps, while variables use
// their own index. Printing AND(x3, IFF(x3, x4)) gives and_1, x3, iff_3 and x4, because the second
// arrival at x3 uses up number 4.
const std::string* name_vertex(GraphData* d, Rbc* v, int n) {
  char buf[64];
  switch (rbc_type(v)) {
    case VAR: std::snprintf(buf, sizeof buf, "x%d", Rbc_get_var_index(v)); break;
    case CASE: std::snprintf(buf, sizeof buf, "ite_%d", n); break;
    case IFF: std::snprintf(buf, sizeof buf, "iff_%d", n); break;
    case AND: std::snprintf(buf, sizeof buf, "and_%d", n); break;
    default: std::snprintf(buf, sizeof buf, "err"); break;
  }
  auto* name = new std::string(buf);
  d->names.push_back(name);
  rbc_vd(v)->data = name;
  return name;
}

// The strings go first and the clean visit then nulls the data words that pointed at them; that
// visit overwrites the words without reading them. f must be the root that was printed, or
// dangling names would stay behind.
void release_names(GraphData* d, Rbc* f, RbcManager* m) {
  for (std::string* s : d->names) delete s;
  RbcManager_dfs_clean(f, m);
}

// ---------------------------------------------------------------------------
// daVinci

const char* davinci_label(Rbc* v) {
  switch (rbc_type(v)) {
    case AND: return "AND";
    case IFF: return "IFF";
    case CASE: return "ITE";
    default: return "";
  }
}

const char* davinci_colour(Rbc* v) {
  switch (rbc_type(v)) {
    case AND: return "#EEEEFF";
    case IFF:
    case CASE: return "#CCCCD7";
    default: return "#CCCCCC";
  }
}

// Writes the edge for every arrival, dashed green when complemented. A named vertex becomes a
// reference and a variable is written out whole; both return 1, so no other callback runs for them
// and their brackets must be closed here. Other vertices return -1 with the child list left open
// for davinci_last.
int davinci_set(Rbc* v, void* data, int sign) {
  auto* d = static_cast<GraphData*>(data);
  const int n = ++d->counter;
  if (sign)
    std::fprintf(d->out, "l(\"e_%d\",e(\"\",[a(\"EDGECOLOR\",\"green\"),a(\"EDGEPATTERN\",\"dashed\")],", n);
  else
    std::fprintf(d->out, "l(\"e_%d\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],", n);
  if (const std::string* name = vertex_name(v)) {
    std::fprintf(d->out, "r(\"%s\")))", name->c_str());
    return 1;
  }
  const char* name = name_vertex(d, v, n)->c_str();
  if (Rbc_is_var(v)) {
    std::fprintf(d->out,
                 "l(\"%s\",n(\"\",[a(\"OBJECT\",\"%s\"),a(\"COLOR\",\"#FFDDDD\"),a(\"BORDER\",\"double\"),"
                 "a(\"_GO\",\"box\")],[]))",
                 name, name);
    std::fprintf(d->out, "))");
    return 1;
  }
  std::fprintf(d->out,
               "l(\"%s\",n(\"\",[a(\"OBJECT\",\"%s\"),a(\"COLOR\",\"%s\"),a(\"FONTFAMILY\",\"lucida\"),"
               "a(\"_GO\",\"ellipse\")],[",
               name, davinci_label(v), davinci_colour(v));
  return -1;
}

// Stores the operand count that davinci_back uses up to place commas.
void davinci_first(Rbc* v, void*, int) {
  switch (rbc_type(v)) {
    case VAR:
    case TRUEEXP: rbc_vd(v)->value = 0; break;
    case CASE: rbc_vd(v)->value = 3; break;
    case IFF:
    case AND: rbc_vd(v)->value = 2; break;
    default: Utils_stop_invalid_code("rbcOutput", __LINE__, "DaVinciFirst");
  }
}

// Runs after each operand but writes a comma only if another follows: an ITE starts at 3 and gets
// commas at 3 and 2, then none at 1.
void davinci_back(Rbc* v, void* data, int) {
  auto* d = static_cast<GraphData*>(data);
  RbcVertexData* vd = rbc_vd(v);
  if (vd->value > 1) {
    std::fputs(",", d->out);
    --vd->value;
  }
}

// Closes, from the inside out, the child list, the node, its label term, the edge and the edge's
// label term.
void davinci_last(Rbc*, void* data, int) { std::fputs("]))))", static_cast<GraphData*>(data)->out); }

// ---------------------------------------------------------------------------
// GDL

void gdl_edge(GraphData* d, const std::string* target) {
  // The root is reached before anything has been pushed, so it gets no incoming edge.
  if (d->parents.empty()) return;
  std::fprintf(d->out, "edge: { sourcename: \"%s\" targetname: \"%s\" }\n", vertex_name(d->parents.back())->c_str(),
               target->c_str());
}

// Runs before gdl_first pushes v, so the top of the parents stack is still the vertex the edge
// comes from. Variables return 1 and are never pushed.
int gdl_set(Rbc* v, void* data, int) {
  auto* d = static_cast<GraphData*>(data);
  const int n = ++d->counter;
  if (const std::string* name = vertex_name(v)) {
    gdl_edge(d, name);
    return 1;
  }
  const std::string* name = name_vertex(d, v, n);
  gdl_edge(d, name);
  std::fprintf(d->out, "    node: { title: \"%s\" }\n", name->c_str());
  return Rbc_is_var(v) ? 1 : -1;
}

// The visit pairs each call of this with one of gdl_last, which keeps the stack equal to the
// current path.
void gdl_first(Rbc* v, void* data, int) { static_cast<GraphData*>(data)->parents.push_back(v); }
void gdl_last(Rbc*, void* data, int) { static_cast<GraphData*>(data)->parents.pop_back(); }

// ---------------------------------------------------------------------------
// S-expressions and infix

int always_visit(Rbc*, void*, int) { return -1; }

int operand_count(Rbc* v) {
  switch (rbc_type(v)) {
    case CASE: return 3;
    case IFF:
    case AND: return 2;
    default: return 0;
  }
}

void sexpr_first(Rbc* v, void* data, int sign) {
  auto* out = static_cast<std::FILE*>(data);
  if (sign) std::fputs("(NOT ", out);
  switch (rbc_type(v)) {
    case VAR: std::fprintf(out, "X%d", Rbc_get_var_index(v)); break;
    case CASE: std::fputs("(ITE ", out); break;
    case IFF: std::fputs("(IFF ", out); break;
    case AND: std::fputs("(AND ", out); break;
    case TRUEEXP: std::fputs("TRUE", out); break;
    default: break;
  }
  // Set again on each entry, since a shared vertex is printed once per path. The circuit has no
  // cycles, so an earlier count is used up before the vertex is entered again.
  rbc_vd(v)->value = operand_count(v);
}

void sexpr_back(Rbc* v, void* data, int) {
  if (--rbc_vd(v)->value > 0) std::fputs(" ", static_cast<std::FILE*>(data));
}

// The operator's bracket closes before that of the negation: a complemented AND of variables 1 and
// 2 prints (NOT (AND X1 X2)).
void sexpr_last(Rbc* v, void* data, int sign) {
  auto* out = static_cast<std::FILE*>(data);
  if (!Rbc_is_var(v) && !Rbc_is_top(v)) std::fputs(")", out);
  if (sign) std::fputs(")", out);
}

void infix_first(Rbc* v, void* data, int sign) {
  auto* out = static_cast<std::FILE*>(data);
  if (sign) std::fputs("(!", out);
  switch (rbc_type(v)) {
    case VAR: std::fprintf(out, "X%d", Rbc_get_var_index(v)); break;
    case TRUEEXP: std::fputs(" TRUE ", out); break;
    case CASE:
    case IFF:
    case AND: std::fputs("(", out); break;
    default: break;
  }
  rbc_vd(v)->value = 1;
}

// The value steps down from 1 after each operand: at 1 the main operator is written, at 0 an
// if-then-else adds its colon, and below that nothing. An ITE thus prints as (X1 ? X2 : X3).
void infix_back(Rbc* v, void* data, int) {
  auto* out = static_cast<std::FILE*>(data);
  RbcVertexData* vd = rbc_vd(v);
  if (vd->value == 1) {
    switch (rbc_type(v)) {
      case IFF: std::fputs(" <->", out); break;
      case AND: std::fputs(" & ", out); break;
      case CASE: std::fputs(" ? ", out); break;
      default: break;
    }
  } else if (vd->value == 0 && Rbc_is_ite(v)) {
    std::fputs(" : ", out);
  }
  --vd->value;
}

void infix_last(Rbc* v, void* data, int sign) {
  auto* out = static_cast<std::FILE*>(data);
  if (Rbc_is_and(v) || Rbc_is_iff(v) || Rbc_is_ite(v)) std::fputs(")", out);
  if (sign) std::fputs(")", out);
}

}  // namespace

void RbcManager_output_davinci(RbcManager* self, Rbc* f, std::FILE* out) {
  GraphData d;
  d.out = out;
  std::fputs("[ l(\"root\",n(\"\",[a(\"OBJECT\",\"\"),a(\"_GO\",\"box\")],[ ", out);
  // Has to come before the visit, because a data word left by earlier work would be taken for a
  // name.
  RbcManager_dfs_clean(f, self);
  RbcDfsFunctions fns{davinci_set, davinci_first, davinci_back, davinci_last};
  RbcManager_dfs(f, &fns, &d, self);
  std::fputs("])) ]", out);
  release_names(&d, f, self);
}

void RbcManager_output_gdl(RbcManager* self, Rbc* f, std::FILE* out) {
  GraphData d;
  d.out = out;
  std::fputs("graph: {\n", out);
  RbcManager_dfs_clean(f, self);
  RbcDfsFunctions fns{gdl_set, gdl_first, nullptr, gdl_last};
  RbcManager_dfs(f, &fns, &d, self);
  std::fputs("}", out);
  release_names(&d, f, self);
}

// The callbacks get the stream itself as their data. As always_visit forces entry on every path,
// the output can grow exponentially with the depth of a circuit that shares many vertices.
void RbcManager_output_sexpr(RbcManager* self, Rbc* f, std::FILE* out) {
  RbcManager_dfs_clean(f, self);
  RbcDfsFunctions fns{always_visit, sexpr_first, sexpr_back, sexpr_last};
  RbcManager_dfs(f, &fns, out, self);
}

// The visit leaves non-zero value words behind, for example -1 on an AND, so a later visit that
// relies on zeros must clean first.
void RbcManager_output_infix(RbcManager* self, Rbc* f, std::FILE* out) {
  RbcManager_dfs_clean(f, self);
  RbcDfsFunctions fns{always_visit, infix_first, infix_back, infix_last};
  RbcManager_dfs(f, &fns, out, self);
}
