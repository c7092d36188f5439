// Encoder base: the committed-layer sequence follows the symbol table's
// lookup order (a new layer goes before the first committed layer it must
// precede by the insert policies), and every layer is told when it enters
// or leaves an encoding so the table can count its encodings.
#include "checker/core/enc/BaseEnc.h"

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/error_stops.h"

namespace {
const char kSource[] = "core/enc/BaseEnc";

Node* as_node(SymbLayer* layer) { return reinterpret_cast<Node*>(layer); }
SymbLayer* as_layer(Node* n) { return reinterpret_cast<SymbLayer*>(n); }
}  // namespace

BaseEnc::BaseEnc(SymbTable* symb_table)
    : EnvObject(SymbTable_get_environment(symb_table)),
      symb_table_(symb_table),
      committed_layers_(NodeSeq_create()) {}

BaseEnc::~BaseEnc() {
  for (NodeSeqIter it = NodeSeq_get_first_iter(committed_layers_); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    SymbLayer_removed_from_encoding(as_layer(NodeSeq_get_elem_at(committed_layers_, it)));
  }
  NodeSeq_destroy(committed_layers_);
}

void BaseEnc::finalize(void* /*arg*/) { delete this; }

void BaseEnc::commit_layer(const char* layer_name) {
  SymbLayer* layer = SymbTable_get_layer(symb_table_, layer_name);
  if (layer == nullptr) Utils_stop_invalid_code(kSource, __LINE__, "base_enc_commit_layer");
  // Committed once: a second entry would be told twice that it leaves the
  // encoding, the second time after its owner may have destroyed it.
  if (!NodeSeqIter_is_end(NodeSeq_find(committed_layers_, nullptr, as_node(layer)))) return;
  SymbLayer_committed_to_encoding(layer);
  NodeSeqIter it = NodeSeq_get_first_iter(committed_layers_);
  for (; !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    if (SymbLayer_must_insert_before(layer, as_layer(NodeSeq_get_elem_at(committed_layers_, it))))
      break;
  }
  NodeSeq_insert_before(committed_layers_, it, as_node(layer));
  names_valid_ = false;
}

void BaseEnc::remove_layer(const char* layer_name) {
  names_valid_ = false;
  SymbLayer* layer = SymbTable_get_layer(symb_table_, layer_name);
  if (layer == nullptr) return;
  NodeSeqIter it = NodeSeq_find(committed_layers_, nullptr, as_node(layer));
  if (NodeSeqIter_is_end(it)) return;
  NodeSeq_remove_elem_at(committed_layers_, it);
  SymbLayer_removed_from_encoding(layer);
}

const std::vector<const char*>& BaseEnc::committed_layer_names() {
  if (names_valid_) return names_;
  names_.clear();
  for (NodeSeqIter it = NodeSeq_get_first_iter(committed_layers_); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    names_.push_back(SymbLayer_get_name(as_layer(NodeSeq_get_elem_at(committed_layers_, it))));
  }
  names_valid_ = true;
  return names_;
}

BoolEncClient::BoolEncClient(SymbTable* symb_table, BoolEnc* bool_enc)
    : BaseEnc(symb_table), bool_enc_(bool_enc) {}

void BaseEnc_destroy(BaseEnc* self) { Object_destroy(self, nullptr); }

void BaseEnc_commit_layer(BaseEnc* self, const char* layer_name) {
  // A layer the encoding holds already stays as it is (a command that
  // failed half-way and runs again commits its layers a second time).
  if (BaseEnc_layer_occurs(self, layer_name)) return;
  self->commit_layer(layer_name);
}

void BaseEnc_remove_layer(BaseEnc* self, const char* layer_name) {
  self->remove_layer(layer_name);
}

SymbTable* BaseEnc_get_symb_table(const BaseEnc* self) { return self->symb_table(); }

TypeChecker* BaseEnc_get_type_checker(const BaseEnc* self) {
  return SymbTable_get_type_checker(self->symb_table());
}

NodeSeq* BaseEnc_get_committed_layers(const BaseEnc* self) { return self->committed_layers(); }

bool BaseEnc_layer_occurs(const BaseEnc* self, const char* layer_name) {
  SymbLayer* layer = SymbTable_get_layer(self->symb_table(), layer_name);
  return layer != nullptr && NodeSeq_belongs_to(self->committed_layers(), as_node(layer));
}

const std::vector<const char*>& BaseEnc_get_committed_layer_names(BaseEnc* self) {
  return self->committed_layer_names();
}

int BaseEnc_commit_layers(BaseEnc* self, const std::vector<const char*>& layer_names) {
  int count = 0;
  for (const char* name : layer_names) {
    if (BaseEnc_layer_occurs(self, name)) continue;
    self->commit_layer(name);
    ++count;
  }
  return count;
}

int BaseEnc_remove_layers(BaseEnc* self, const std::vector<const char*>& layer_names) {
  int count = 0;
  for (const char* name : layer_names) {
    if (!BaseEnc_layer_occurs(self, name)) continue;
    self->remove_layer(name);
    ++count;
  }
  return count;
}

int BaseEnc_commit_layers(BaseEnc* self, const std::vector<char*>& layer_names) {
  return BaseEnc_commit_layers(self, std::vector<const char*>(layer_names.begin(), layer_names.end()));
}

int BaseEnc_remove_layers(BaseEnc* self, const std::vector<char*>& layer_names) {
  return BaseEnc_remove_layers(self, std::vector<const char*>(layer_names.begin(), layer_names.end()));
}

void BoolEncClient_destroy(BoolEncClient* self) { Object_destroy(self, nullptr); }

BoolEnc* BoolEncClient_get_bool_enc(const BoolEncClient* self) { return self->bool_enc(); }
