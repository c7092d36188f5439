// The BE encoder: every boolean variable of the committed layers (a boolean
// model variable or a bit of the boolean encoding) gets a variable of a BE
// manager and copies of it for every time frame, so that bounded model
// checking can unroll the model. State variables have an untimed current
// and next copy and one per frame; inputs an untimed copy and one per frame;
// a frozen variable is one variable shared by all frames. Expressions are
// built over untimed variables and shifted to frames by index arithmetic.
//
// Public operations speak of physical indices (the BE manager's variable
// indices, stable while a variable lives); the logical layout is internal:
//   [0,S) current state | [S,S+F) frozen | [S+F,B) input | [B,B+S) next |
//   frame t at base(t) = 2S+F+I + t*B, laid out like the untimed block.
#pragma once

#include <deque>
#include <unordered_map>
#include <vector>

#include "checker/core/be/be.h"
#include "checker/core/enc/BaseEnc.h"

struct Node;
class SymbLayer;

class BeEnc : public BoolEncClient {
 public:
  BeEnc(SymbTable* symb_table, BoolEnc* bool_enc);
  void finalize(void* arg) override;
  void commit_layer(const char* layer_name) override;
  void remove_layer(const char* layer_name) override;

  struct ShiftKey {
    be_ptr expr;
    int curr, frozen, input, next;
    bool operator==(const ShiftKey&) const = default;
  };
  struct ShiftKeyHash {
    size_t operator()(const ShiftKey& k) const;
  };

  BeMgr* mgr;
  int max_phy = 0;   // highest physical index handed out
  int phy_cap = 0;
  int log_cap = 0;
  int reserve_avg = 0;
  int max_time = -1;
  int state_num = 0, frozen_num = 0, input_num = 0;
  std::deque<int> free_phy;
  std::unordered_map<Node*, be_ptr> name_to_var;
  std::vector<Node*> index_to_name;  // untimed logical positions
  std::vector<int> log2phy;
  std::vector<int> phy2log;
  std::vector<int> shift_buffer;
  std::unordered_map<ShiftKey, be_ptr, ShiftKeyHash> shift_memo;

  int frame_size() const { return state_num + frozen_num + input_num; }
  int untimed_size() const { return 2 * state_num + frozen_num + input_num; }
  int base(int t) const { return untimed_size() + t * frame_size(); }
  int total_size() const { return untimed_size() + (max_time + 1) * frame_size(); }
  void extend_frames(int t);
  be_ptr shift_at_times(be_ptr e, int tc, int tf, int ti, int tn);

 protected:
  ~BeEnc() override;

 private:
  void reserve(int c);
  void create_var(int pos, Node* name);
  void move_block(int count, int from, int to);
  void commit_one(SymbLayer* layer);
  void remove_one(SymbLayer* layer);
  void release_pos(int pos);
  void clean_memo();
};

BeEnc* BeEnc_create(SymbTable* symb_table, BoolEnc* bool_enc);
void BeEnc_destroy(BeEnc* self);

BeMgr* BeEnc_get_be_manager(const BeEnc* self);
int BeEnc_get_state_vars_num(const BeEnc* self);
int BeEnc_get_frozen_vars_num(const BeEnc* self);
int BeEnc_get_input_vars_num(const BeEnc* self);
int BeEnc_get_vars_num(const BeEnc* self);
int BeEnc_get_max_time(const BeEnc* self);

be_ptr BeEnc_name_to_untimed(const BeEnc* self, const Node* name);
int BeEnc_name_to_index(const BeEnc* self, const Node* name);
be_ptr BeEnc_index_to_var(const BeEnc* self, int index);
int BeEnc_var_to_index(const BeEnc* self, be_ptr var);
Node* BeEnc_index_to_name(const BeEnc* self, int index);
Node* BeEnc_var_to_name(const BeEnc* self, be_ptr var);
int BeEnc_index_to_untimed_index(const BeEnc* self, int index);
be_ptr BeEnc_var_to_untimed(const BeEnc* self, be_ptr var);
be_ptr BeEnc_var_curr_to_next(const BeEnc* self, be_ptr var);
be_ptr BeEnc_var_next_to_curr(const BeEnc* self, be_ptr var);
int BeEnc_index_to_time(const BeEnc* self, int index);

bool BeEnc_is_index_untimed(const BeEnc* self, int index);
bool BeEnc_is_index_untimed_curr(const BeEnc* self, int index);
bool BeEnc_is_index_untimed_curr_state(const BeEnc* self, int index);
bool BeEnc_is_index_untimed_frozen(const BeEnc* self, int index);
bool BeEnc_is_index_untimed_input(const BeEnc* self, int index);
bool BeEnc_is_index_untimed_next(const BeEnc* self, int index);
bool BeEnc_is_index_state_var(const BeEnc* self, int index);
bool BeEnc_is_index_input_var(const BeEnc* self, int index);
bool BeEnc_is_var_index_valid(const BeEnc* self, int index);

// Kind masks of the iteration over untimed variables.
enum BeVarType : int {
  BE_VAR_TYPE_CURR = 1,
  BE_VAR_TYPE_FROZEN = 2,
  BE_VAR_TYPE_INPUT = 4,
  BE_VAR_TYPE_NEXT = 8,
  BE_VAR_TYPE_ALL = 15,
};
int BeEnc_get_first_untimed_var_index(const BeEnc* self, int mask);
int BeEnc_get_next_var_index(const BeEnc* self, int index, int mask);
int BeEnc_get_var_index_with_offset(const BeEnc* self, int index, int offset, int mask);

be_ptr BeEnc_index_to_timed(BeEnc* self, int index, int time);
be_ptr BeEnc_var_to_timed(BeEnc* self, be_ptr var, int time);
be_ptr BeEnc_name_to_timed(BeEnc* self, const Node* name, int time);
be_ptr BeEnc_untimed_expr_to_timed(BeEnc* self, be_ptr expr, int time);
be_ptr BeEnc_untimed_expr_to_times(BeEnc* self, be_ptr expr, int curr_time, int frozen_time,
                                   int input_time, int next_time);
be_ptr BeEnc_shift_curr_to_next(BeEnc* self, be_ptr expr);
be_ptr BeEnc_untimed_to_timed_or_interval(BeEnc* self, be_ptr expr, int from, int to);
be_ptr BeEnc_untimed_to_timed_and_interval(BeEnc* self, be_ptr expr, int from, int to);
