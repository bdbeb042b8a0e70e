#include "core/Task.h"

#include "core/Log.h"

namespace vantry::core {

void LogUnobservedTaskException(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Log::Exception(e.what());
  } catch (...) {
    Log::Exception("unknown exception in a task");
  }
}

}  // namespace vantry::core
