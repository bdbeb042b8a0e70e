// The desktop's MakeInBackground: a thread of the loader's worker pool (inline for a pool of size 0).
#include <functional>

#include "core/WorkerPool.h"
#include "engine/ThumbnailMaker.h"

namespace vantry::engine {

core::Task<ThumbnailMaker::Thumbnail> ThumbnailMaker::MakeInBackground(core::WorkerPool& workers, Request request) {
  // Named, not a temporary inside co_await: g++ 12 destroys those twice.
  std::function<Thumbnail()> job = [request = std::move(request)] { return Make(request); };
  auto making = workers.Run(std::move(job));
  co_return co_await making;
}

}  // namespace vantry::engine
