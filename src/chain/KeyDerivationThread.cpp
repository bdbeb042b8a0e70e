// The desktop's DeriveInBackground: a thread of the process's worker pool.
#include <functional>
#include <memory>

#include "chain/KeyDerivation.h"
#include "core/WorkerPool.h"

namespace vantry::chain {

namespace {
// The job's inputs, shared by the copies std::function makes of it and wiped when the last goes.
struct Inputs {
  std::string password;
  core::Bytes salt;
  KeystoreCost cost;
  ~Inputs() { WipeMemory(password.data(), password.size()); }
};
}  // namespace

core::Task<core::Result<KeyDerivation::Key>> KeyDerivation::DeriveInBackground(std::string password, core::Bytes salt,
                                                                               KeystoreCost cost) {
  auto inputs = std::make_shared<Inputs>(Inputs{password, std::move(salt), cost});
  WipeMemory(password.data(), password.size());
  // Named, not temporaries inside co_await: g++ 12 destroys those twice.
  std::function<core::Result<Key>()> job = [inputs] { return Derive(inputs->password, inputs->salt, inputs->cost); };
  auto deriving = core::WorkerPool::Default().Run(std::move(job));
  co_return co_await deriving;
}

}  // namespace vantry::chain
