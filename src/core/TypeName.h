#pragma once
// Readable names of C++ types ("vantry::MessageRouter"), for logs and for objects named after a type.

#include <string>
#include <typeinfo>

namespace vantry::core {

std::string Demangle(const char* mangled);

template <class T>
std::string TypeName() {
  return Demangle(typeid(T).name());
}

}  // namespace vantry::core
