// The desktop's DeriveInBackground: a thread of the process's worker pool.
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
  co_return co_await core::WorkerPool::Default().Run<core::Result<Key>>(
      [inputs] { return Derive(inputs->password, inputs->salt, inputs->cost); });
}

}  // namespace vantry::chain
