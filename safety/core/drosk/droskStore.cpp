// The store behind drosk_make.
#include "safety/core/drosk/droskStore.h"

#include <vector>

namespace drosk_store_detail {

void keep(std::unique_ptr<Held> object) {
  static std::vector<std::unique_ptr<Held>> store;
  store.push_back(std::move(object));
}

}  // namespace drosk_store_detail
