#pragma once
// WireFields: what the wire reader, the wire writer and the JSON converters need of a gem-farm record.
// A record lists its fields once, in wire order, in a static `Fields(visit, self)`; every converter is a
// visitor called as visit("FieldName", self.FieldName) for each of them.

#include <concepts>

namespace vantry::gemfarm {

namespace detail {
// Accepts any field; used only to ask whether a type lists its fields.
struct AnyFieldVisitor {
  template <class T>
  void operator()(const char*, T&) {}
};
}  // namespace detail

template <class R>
concept WireFields = requires(detail::AnyFieldVisitor& visit, R& self) {
  R::Fields(visit, self);
};

}  // namespace vantry::gemfarm
