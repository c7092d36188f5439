// Text dumps of diagrams: Graphviz dot, daVinci terms, BLIF netlists and the
// minterm listing.  Leaves are labelled through the client's print-leaf
// callback; nodes get sequential names so that dumps are reproducible.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "dd/dd.h"
#include "dd/internal.h"

namespace dd {

namespace {

// Nodes of the roots grouped by level, with sequential ids.
struct Layout {
  // Keys are plain node pointers, so edges must pass through regular() before a lookup. operator[]
  // would enter 0 for an unknown node.
  std::unordered_map<Node*, int> id;
  // Iterates by ascending level number. A level has an entry only if it holds a node, so nodes[0]
  // exists and its index names the level's variable.
  std::map<int, std::vector<Node*>> by_level;  // leaves under kLeafLevel
};

Layout lay_out(const Manager& m, std::span<const Ref> roots) {
  Layout lay;
  std::vector<Node*> order;
  detail::visit_nodes(roots, [&](Node* n) { order.push_back(n); });
  for (Node* n : order) {
    // The size is read before the insertion, so ids run 0, 1, 2 in visit order and do not depend
    // on addresses.
    lay.id.emplace(n, static_cast<int>(lay.id.size()));
    lay.by_level[m.level(n)].push_back(n);
  }
  return lay;
}

// A missing or empty name falls back to the decimal index: with names {"a", ""}, index 0 gives a,
// index 1 gives 1 and index 5 gives 5.
std::string var_name(const std::vector<std::string>& inames, unsigned index) {
  if (index < inames.size() && !inames[index].empty()) return inames[index];
  return std::to_string(index);
}

// Same fallback for outputs, with a prefix: an unnamed third root becomes f2.
std::string out_name(const std::vector<std::string>& onames, size_t i) {
  if (i < onames.size() && !onames[i].empty()) return onames[i];
  std::string name(1, 'f');
  name += std::to_string(i);
  return name;
}

}  // namespace

bool Manager::dump_dot(std::span<const Ref> roots, const std::vector<std::string>& inames,
                       const std::vector<std::string>& onames, FILE* fp) {
  // Checked before the first write, so a null root leaves the stream untouched.
  for (Ref r : roots)
    if (!r) return false;
  Layout lay = lay_out(*this, roots);
  std::fprintf(fp, "digraph \"DD\" {\n");
  std::fprintf(fp, "size = \"7.5,10\"\ncenter = true;\nedge [dir = none];\n");
  // The column of variable names.
  std::fprintf(fp, "{ node [shape = plaintext];\n  edge [style = invis];\n  \"CONST NODES\" [style = invis];\n");
  // Chains the names with invisible edges to keep them in level order. One space pads a variable
  // name and two pad an output name, so equal names stay distinct dot nodes.
  for (auto& [lvl, nodes] : lay.by_level)
    if (lvl != kLeafLevel) std::fprintf(fp, "\" %s \" -> ", var_name(inames, nodes[0]->index).c_str());
  std::fprintf(fp, "\"CONST NODES\"; \n}\n");
  std::fprintf(fp, "{ rank = same; node [shape = box]; edge [style = invis];\n");
  for (size_t i = 0; i < roots.size(); ++i) std::fprintf(fp, "\"  %s  \"", out_name(onames, i).c_str());
  std::fprintf(fp, "; }\n");
  for (auto& [lvl, nodes] : lay.by_level) {
    if (lvl == kLeafLevel) continue;
    // Putting the name and its nodes in one rank aligns the level with the name column.
    std::fprintf(fp, "{ rank = same; \" %s \";\n", var_name(inames, nodes[0]->index).c_str());
    for (Node* n : nodes) std::fprintf(fp, "\"n%d\";\n", lay.id[n]);
    std::fprintf(fp, "}\n");
  }
  std::fprintf(fp, "{ rank = same; \"CONST NODES\";\n{ node [shape = box]; ");
  // count comes first because operator[] on the map would create an empty leaf level.
  if (lay.by_level.count(kLeafLevel))
    for (Node* n : lay.by_level[kLeafLevel]) std::fprintf(fp, "\"n%d\";\n", lay.id[n]);
  std::fprintf(fp, "}\n}\n");
  for (size_t i = 0; i < roots.size(); ++i)
    std::fprintf(fp, "\"  %s  \" -> \"n%d\" [style = %s];\n", out_name(onames, i).c_str(), lay.id[regular(roots[i])],
                 is_complement(roots[i]) ? "dotted" : "solid");
  for (auto& [lvl, nodes] : lay.by_level) {
    if (lvl == kLeafLevel) continue;
    for (Node* n : nodes) {
      // Then edges get no complement style, as the dumps take then_ to be regular. Only else and
      // root edges can show as dotted.
      std::fprintf(fp, "\"n%d\" -> \"n%d\";\n", lay.id[n], lay.id[regular(n->then_)]);
      std::fprintf(fp, "\"n%d\" -> \"n%d\" [style = %s];\n", lay.id[n], lay.id[regular(n->else_)],
                   is_complement(n->else_) ? "dotted" : "dashed");
    }
  }
  if (lay.by_level.count(kLeafLevel))
    for (Node* n : lay.by_level[kLeafLevel]) {
      std::fprintf(fp, "\"n%d\" [label = \"", lay.id[n]);
      print_leaf(fp, n->value);
      std::fprintf(fp, "\"];\n");
    }
  std::fprintf(fp, "}\n");
  // The stream's error flag stays set, so this one test covers the writes above.
  return !std::ferror(fp);
}

bool Manager::dump_davinci(std::span<const Ref> roots, const std::vector<std::string>& inames,
                           const std::vector<std::string>& onames, FILE* fp) {
  for (Ref r : roots)
    if (!r) return false;
  // Shared by all roots: a node is written out in full at its first occurrence and as an r(...)
  // reference to the same address afterwards.
  std::unordered_map<Node*, bool> done;
  // A lambda cannot name itself, so it receives itself as self for the recursion.
  auto node_term = [&](auto& self, Ref f) -> void {
    Node* n = regular(f);
    if (done.count(n)) {
      std::fprintf(fp, "r(\"%p\")", static_cast<void*>(n));
      return;
    }
    done[n] = true;
    if (n->index == kLeafIndex) {
      std::fprintf(fp, "l(\"%p\",n(\"constant\",[a(\"OBJECT\",\"", static_cast<void*>(n));
      print_leaf(fp, n->value);
      std::fprintf(fp, "\")],[]))");
      return;
    }
    std::fprintf(fp, "l(\"%p\",n(\"internal\",[a(\"OBJECT\",\"%s\"),a(\"_GO\",\"ellipse\")],[", static_cast<void*>(n),
                 var_name(inames, n->index).c_str());
    std::fprintf(fp, "e(\"then\",[a(\"EDGECOLOR\",\"blue\"),a(\"_DIR\",\"none\")],");
    self(self, n->then_);
    // The complement belongs to the edge, since one node term serves both a function and its
    // negation.
    std::fprintf(fp, "),e(\"else\",[a(\"EDGECOLOR\",\"%s\"),a(\"_DIR\",\"none\")],",
                 is_complement(n->else_) ? "red" : "green");
    self(self, n->else_);
    std::fprintf(fp, ")]))");
  };
  std::fprintf(fp, "[");
  for (size_t i = 0; i < roots.size(); ++i) {
    if (i) std::fprintf(fp, ",\n");
    std::fprintf(fp, "l(\"%s\",n(\"root\",[a(\"OBJECT\",\"%s\")],[e(\"edge\",[a(\"EDGECOLOR\",\"%s\"),a(\"_DIR\",\"none\")],",
                 out_name(onames, i).c_str(), out_name(onames, i).c_str(), is_complement(roots[i]) ? "red" : "blue");
    node_term(node_term, roots[i]);
    std::fprintf(fp, ")]))");
  }
  std::fprintf(fp, "]\n");
  return !std::ferror(fp);
}

bool Manager::dump_blif(std::span<const Ref> roots, const std::vector<std::string>& inames,
                        const std::vector<std::string>& onames, const char* model, FILE* fp, bool body_only) {
  for (Ref r : roots)
    if (!r) return false;
  Layout lay = lay_out(*this, roots);
  // Zero is a complemented edge to one_, so a BDD has no other leaf. This also runs before any
  // output.
  if (lay.by_level.count(kLeafLevel))
    for (Node* n : lay.by_level[kLeafLevel])
      if (n != one_) return false;  // BDDs only
  if (!body_only) {
    std::fprintf(fp, ".model %s\n.inputs", model ? model : "DD");
    std::vector<unsigned> used;
    for (auto& [lvl, nodes] : lay.by_level)
      if (lvl != kLeafLevel) used.push_back(nodes[0]->index);
    // Lists the inputs by variable index, so their order does not follow the current level order.
    std::sort(used.begin(), used.end());
    for (unsigned i : used) std::fprintf(fp, " %s", var_name(inames, i).c_str());
    std::fprintf(fp, "\n.outputs");
    for (size_t i = 0; i < roots.size(); ++i) std::fprintf(fp, " %s", out_name(onames, i).c_str());
    std::fprintf(fp, "\n");
  }
  for (auto& [lvl, nodes] : lay.by_level)
    for (Node* n : nodes) {
      if (n->index == kLeafIndex) {
        // A table without inputs and with the single row 1 is the constant true.
        std::fprintf(fp, ".names n%d\n1\n", lay.id[n]);
        continue;
      }
      // The inputs are variable, then child and else child. Row 11- selects the then child when
      // the variable is 1; row 0-1 selects the else child when it is 0, and becomes 0-0 for a
      // complemented else edge.
      std::fprintf(fp, ".names %s n%d n%d n%d\n11- 1\n0-%c 1\n", var_name(inames, n->index).c_str(),
                   lay.id[regular(n->then_)], lay.id[regular(n->else_)], lay.id[n],
                   is_complement(n->else_) ? '0' : '1');
    }
  // Each output gets its own buffer, or an inverter for a complemented root, so several outputs
  // can share one node.
  for (size_t i = 0; i < roots.size(); ++i)
    std::fprintf(fp, ".names n%d %s\n%c 1\n", lay.id[regular(roots[i])], out_name(onames, i).c_str(),
                 is_complement(roots[i]) ? '0' : '1');
  // Left out together with the header, so a body can be placed inside a model the caller writes.
  if (!body_only) std::fprintf(fp, ".end\n");
  return !std::ferror(fp);
}

bool Manager::print_minterms(Ref f, FILE* fp) {
  if (!f) return false;
  foreach_cube(f, [&](const std::vector<int>& cube, Value v) {
    // A 2 marks a variable the cube leaves free: {1, 2, 0} prints as 1-0, followed by the leaf
    // value.
    for (int c : cube) std::fputc(c == 2 ? '-' : static_cast<char>('0' + c), fp);
    std::fputc(' ', fp);
    print_leaf(fp, v);
    std::fputc('\n', fp);
  });
  return !std::ferror(fp);
}

}  // namespace dd
