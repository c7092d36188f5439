// The two base records shared by every encoder. A BaseEnc works on the
// layers of one symbol table: it keeps the committed layers in the table's
// lookup order and offers commit_layer/remove_layer as virtual operations
// that derived encoders replace (calling the base versions first on commit
// and last on removal). A BoolEncClient is a BaseEnc built on a boolean
// encoder (the BDD and BE encoders are clients; the boolean encoder itself
// is a plain BaseEnc).
#pragma once

#include <vector>

#include "checker/core/utils/object.h"

class SymbTable;
class SymbLayer;
class TypeChecker;
class NodeSeq;
class BoolEnc;

class BaseEnc : public EnvObject {
 public:
  explicit BaseEnc(SymbTable* symb_table);
  void finalize(void* arg) override;
  // Encode (or drop the encoding of) every symbol of the named layer.
  virtual void commit_layer(const char* layer_name);
  virtual void remove_layer(const char* layer_name);

  SymbTable* symb_table() const { return symb_table_; }
  NodeSeq* committed_layers() const { return committed_layers_; }
  const std::vector<const char*>& committed_layer_names();

 protected:
  ~BaseEnc() override;

 private:
  SymbTable* symb_table_;             // not owned
  NodeSeq* committed_layers_;         // owned sequence of SymbLayer*
  std::vector<const char*> names_;    // cache of the committed layers' names
  bool names_valid_ = false;
};

class BoolEncClient : public BaseEnc {
 public:
  BoolEncClient(SymbTable* symb_table, BoolEnc* bool_enc);
  BoolEnc* bool_enc() const { return bool_enc_; }

 protected:
  ~BoolEncClient() override = default;

 private:
  BoolEnc* bool_enc_;  // not owned
};

void BaseEnc_destroy(BaseEnc* self);
void BaseEnc_commit_layer(BaseEnc* self, const char* layer_name);
void BaseEnc_remove_layer(BaseEnc* self, const char* layer_name);
SymbTable* BaseEnc_get_symb_table(const BaseEnc* self);
TypeChecker* BaseEnc_get_type_checker(const BaseEnc* self);
NodeSeq* BaseEnc_get_committed_layers(const BaseEnc* self);
bool BaseEnc_layer_occurs(const BaseEnc* self, const char* layer_name);
// Names of the committed layers in sequence order; owned by the encoder.
const std::vector<const char*>& BaseEnc_get_committed_layer_names(BaseEnc* self);
// Commit (remove) every named layer that is not (is) committed yet; returns
// how many were committed (removed).
int BaseEnc_commit_layers(BaseEnc* self, const std::vector<const char*>& layer_names);
int BaseEnc_remove_layers(BaseEnc* self, const std::vector<const char*>& layer_names);
// The same for arrays of mutable names (the layer-class arrays of the table).
int BaseEnc_commit_layers(BaseEnc* self, const std::vector<char*>& layer_names);
int BaseEnc_remove_layers(BaseEnc* self, const std::vector<char*>& layer_names);

void BoolEncClient_destroy(BoolEncClient* self);
BoolEnc* BoolEncClient_get_bool_enc(const BoolEncClient* self);
