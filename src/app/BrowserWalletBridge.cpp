#include "app/BrowserWalletBridge.h"

#include <emscripten.h>

#include <cstdlib>
#include <utility>

#include "core/MainLoop.h"

namespace vantry::app {

namespace {

// Requests waiting for the page, by number. A bridge that goes away takes its requests out.
struct Waiting {
  const BrowserWalletBridge* bridge;
  chain::WalletBridge::Done done;
};
std::map<int, Waiting>& Requests() {
  static std::map<int, Waiting> requests;
  return requests;
}
int nextRequest = 1;

// The live bridges, by their wallet's place in the page's list.
std::map<int, BrowserWalletBridge*>& Bridges() {
  static std::map<int, BrowserWalletBridge*> bridges;
  return bridges;
}

// clang-format off
EM_JS(void, vantry_wallet_ask, (int request, int wallet, const char* op, const uint8_t* data, int size, const char* chain), {
  Module.vantryWallets.ask(request, wallet, UTF8ToString(op), HEAPU8.slice(data, data + size), UTF8ToString(chain));
});
EM_JS(int, vantry_wallet_count, (), {
  return Module.vantryWallets ? Module.vantryWallets.count() : 0;
});
EM_JS(int, vantry_wallet_signs, (int wallet), {
  return Module.vantryWallets.signsAt(wallet) ? 1 : 0;
});
EM_JS(char*, vantry_wallet_name, (int wallet), {
  return stringToNewUTF8(Module.vantryWallets.nameAt(wallet));
});
// The icon's bytes in a buffer of the C heap (the caller frees it), its size at `size`; null for none.
EM_JS(uint8_t*, vantry_wallet_icon, (int wallet, int* size), {
  const bytes = Module.vantryWallets.iconAt(wallet);
  HEAP32[size >> 2] = bytes.length;
  if (!bytes.length) return 0;
  const ptr = _malloc(bytes.length);
  HEAPU8.set(bytes, ptr);
  return ptr;
});
// clang-format on

}  // namespace

BrowserWalletBridge::BrowserWalletBridge(int index, std::string name) : _index(index), _name(std::move(name)) {
  Bridges()[_index] = this;
}

BrowserWalletBridge::~BrowserWalletBridge() {
  if (auto it = Bridges().find(_index); it != Bridges().end() && it->second == this) Bridges().erase(it);
  auto& requests = Requests();
  for (auto it = requests.begin(); it != requests.end();) it = it->second.bridge == this ? requests.erase(it) : ++it;
}

void BrowserWalletBridge::Connect(const std::string& chain, bool silent, Done done) {
  Ask(silent ? "reconnect" : "connect", {}, chain, std::move(done));
}

void BrowserWalletBridge::SignTransaction(const core::Bytes& wire, const std::string& chain, Done done) {
  Ask("signTransaction", wire, chain, std::move(done));
}

bool BrowserWalletBridge::SignsWithoutSending() const { return vantry_wallet_signs(_index) != 0; }

void BrowserWalletBridge::SignAndSendTransaction(const core::Bytes& wire, const std::string& chain, Done done) {
  Ask("signAndSendTransaction", wire, chain, std::move(done));
}

void BrowserWalletBridge::Disconnect() {
  Ask("disconnect", {}, "", [](core::Result<core::Bytes>) {});
}

void BrowserWalletBridge::Ask(const char* op, const core::Bytes& data, const std::string& chain, Done done) {
  const int request = nextRequest++;
  Requests().emplace(request, Waiting{this, std::move(done)});
  vantry_wallet_ask(request, _index, op, data.data(), static_cast<int>(data.size()), chain.c_str());
}

void BrowserWalletBridge::EndedByPage(int index, std::string reason) {
  // Later, not inside whatever page callback said it: the bridge may be in the middle of a request.
  core::MainLoop::Main().After(0, [index, reason = std::move(reason)] {
    auto it = Bridges().find(index);
    if (it != Bridges().end() && it->second->_ended) it->second->_ended(reason);
  });
}

int BrowserWalletBridge::Count() { return vantry_wallet_count(); }

core::Bytes BrowserWalletBridge::IconAt(int index) {
  int size = 0;
  std::uint8_t* data = vantry_wallet_icon(index, &size);
  core::Bytes bytes(data, data + (data && size > 0 ? size : 0));
  std::free(data);
  return bytes;
}

std::string BrowserWalletBridge::NameAt(int index) {
  char* name = vantry_wallet_name(index);
  std::string text = name ? name : "";
  std::free(name);
  return text;
}

}  // namespace vantry::app

extern "C" {

// The page's answer to `request`: the reply's bytes when `ok`, else the wallet's reason as UTF-8 text.
EMSCRIPTEN_KEEPALIVE void vantry_wallet_reply(int request, int ok, const std::uint8_t* data, int size) {
  auto& requests = vantry::app::Requests();
  auto it = requests.find(request);
  if (it == requests.end()) return;  // not ours, or no longer waited for
  auto done = std::move(it->second.done);
  requests.erase(it);
  vantry::core::Bytes bytes(data, data + (size > 0 ? size : 0));
  if (ok)
    done(std::move(bytes));
  else
    done(vantry::core::Fail(std::string(bytes.begin(), bytes.end())));
}

// The page's wallet at `index` ended its session itself; `reason` is UTF-8 text for the player.
EMSCRIPTEN_KEEPALIVE void vantry_wallet_ended(int index, const char* reason) {
  vantry::app::BrowserWalletBridge::EndedByPage(index, reason ? reason : "");
}

}  // extern "C"
