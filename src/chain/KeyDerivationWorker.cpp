// The page's DeriveInBackground: the page has one thread, so the derivation runs in a Web Worker of its own
// (vantry-kdf.js, built from web/kdf-worker.*), and its answer resumes the awaiting coroutine from the
// browser's message callback. Where no worker can start (no Worker, its files missing), the derivation runs
// here after all: slower to answer, never wrong.
#include <emscripten.h>

#include <map>

#include "chain/KeyDerivation.h"
#include "core/Coroutine.h"

namespace vantry::chain {

namespace {

enum Outcome { Derived = 0, NoWorker = 1, Failed = 2 };

struct Awaiter;
std::map<int, Awaiter*>& Waiting() {
  static std::map<int, Awaiter*> waiting;
  return waiting;
}

// Sends one request to the worker, made on first use and ended when it has nothing left to do. It is asked
// to close itself, and does once it has given back the memory the cost asked for, in steps (web/kdf-worker.*):
// terminate() from here held the page's thread while the worker's memory was freed (traced in Chromium:
// 430 ms for 1 GiB). The password's copy is handed over, not kept. The answer comes back through vantry_kdf_done. An
// EM_JS body is C tokens made into text: no apostrophes and no === in it.
// clang-format off
EM_JS(void, vantry_kdf_start,
      (int id, const char* password, int passwordLength, const std::uint8_t* salt, int saltLength, double opsLimit,
       double memLimit, int keyLength),
      {
        if (!Module.vantryKdf) Module.vantryKdf = {worker : null, pending : new Set()};
        const kdf = Module.vantryKdf;
        const passwordBytes = HEAPU8.slice(password, password + passwordLength);
        const saltBytes = HEAPU8.slice(salt, salt + saltLength);
        const noWorker = (ids) => setTimeout(() => { for (const each of ids) _vantry_kdf_done(each, 0, 0, 1); }, 0);
        if (!kdf.worker) {
          try {
            kdf.worker = new Worker(locateFile("vantry-kdf.js"));
          } catch (e) {
            passwordBytes.fill(0);
            return noWorker([id]);
          }
          const worker = kdf.worker;
          const stop = (now) => {
            if (now) worker.terminate();
            else worker.postMessage({close : true});
            if (kdf.worker == worker) kdf.worker = null;
          };
          worker.onmessage = (event) => {
            const answer = event.data;
            kdf.pending.delete(answer.id);
            if (kdf.pending.size == 0) stop(false);
            if (!answer.key) return _vantry_kdf_done(answer.id, 0, 0, 2);
            const keyPtr = _malloc(answer.key.length);
            HEAPU8.set(answer.key, keyPtr);
            answer.key.fill(0);
            _vantry_kdf_done(answer.id, keyPtr, answer.key.length, 0);
            HEAPU8.fill(0, keyPtr, keyPtr + answer.key.length);
            _free(keyPtr);
          };
          worker.onerror = (event) => {
            event.preventDefault();
            const ids = [...kdf.pending];
            kdf.pending.clear();
            stop(true);
            noWorker(ids);
          };
        }
        kdf.pending.add(id);
        kdf.worker.postMessage({id, password : passwordBytes, salt : saltBytes, opsLimit, memLimit, keyLength},
                               [passwordBytes.buffer]);
      });
// clang-format on

struct Awaiter {
  Awaiter(std::string password_, core::Bytes salt_, KeystoreCost cost_)
      : password(std::move(password_)), salt(std::move(salt_)), cost(cost_) {}
  Awaiter(const Awaiter&) = delete;
  Awaiter& operator=(const Awaiter&) = delete;

  std::string password;
  core::Bytes salt;
  KeystoreCost cost;
  int id = 0;
  std::optional<core::Result<KeyDerivation::Key>> result;
  coro::coroutine_handle<> waiting;

  ~Awaiter() {
    WipeMemory(password.data(), password.size());
    if (id) Waiting().erase(id);
  }
  bool await_ready() const noexcept { return false; }
  void await_suspend(coro::coroutine_handle<> h) {
    static int nextId = 1;
    id = nextId++;
    waiting = h;
    Waiting()[id] = this;
    vantry_kdf_start(id, password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                     static_cast<double>(cost.opsLimit), static_cast<double>(cost.memLimit),
                     static_cast<int>(KeyDerivation::KeySize));
  }
  core::Result<KeyDerivation::Key> await_resume() { return std::move(*result); }

  void Finish(const std::uint8_t* key, int keyLength, int outcome) {
    Waiting().erase(id);
    id = 0;
    if (outcome == Derived && keyLength == static_cast<int>(KeyDerivation::KeySize)) {
      result.emplace(
          KeyDerivation::Key(std::span<const std::uint8_t, KeyDerivation::KeySize>(key, KeyDerivation::KeySize)));
    } else if (outcome == NoWorker) {
      result.emplace(KeyDerivation::Derive(password, salt, cost));
    } else {
      result.emplace(core::Fail("keystore key derivation failed (out of memory?)"));
    }
    coro::coroutine_handle<> resumed = waiting;  // libc++ 13: resume is not const
    resumed.resume();
  }
};

}  // namespace

core::Task<core::Result<KeyDerivation::Key>> KeyDerivation::DeriveInBackground(std::string password, core::Bytes salt,
                                                                               KeystoreCost cost) {
  Awaiter awaiter(password, std::move(salt), cost);
  WipeMemory(password.data(), password.size());
  co_return co_await awaiter;
}

}  // namespace vantry::chain

extern "C" EMSCRIPTEN_KEEPALIVE void vantry_kdf_done(int id, const std::uint8_t* key, int keyLength, int outcome) {
  auto& waiting = vantry::chain::Waiting();
  auto it = waiting.find(id);
  if (it == waiting.end()) return;  // nobody waits for this answer any more
  it->second->Finish(key, keyLength, outcome);
}
