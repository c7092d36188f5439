// The owner of every Drosk object (data types, ports, component types and
// implementations, connections, flows, modes, transitions, change lists).
//
// The builders hand out plain pointers into a graph whose parts are shared:
// a library component is a subcomponent of many implementations, a data type
// types many ports, a port list is copied into several component types, and
// environment values point into the graph across resets. No object can own
// another, so the store owns them all and frees them when the program ends.
#pragma once

#include <memory>
#include <utility>

namespace drosk_store_detail {

struct Held {
  virtual ~Held() = default;
};

template <class T>
struct Box final : Held {
  T value;
};

// Takes a freshly made object into the store.
void keep(std::unique_ptr<Held> object);

}  // namespace drosk_store_detail

// A new value-initialised T owned by the store.
template <class T>
T* drosk_make() {
  auto box = std::make_unique<drosk_store_detail::Box<T>>();
  T* object = &box->value;
  drosk_store_detail::keep(std::move(box));
  return object;
}
