#pragma once
// BrowserWalletBridge: one of the page's wallets (found by web/wallets.js through the Wallet Standard's
// window events), reached through the page's JavaScript. Browser build only. Replies come from the page's
// promise callbacks (never inside the asking call) and are matched to their request by number; a reply
// to a request this bridge did not make, or no longer waits for, is dropped. The page also says when a
// wallet ends its session (vantry_wallet_ended).

#include <map>
#include <string>
#include <utility>

#include "chain/WalletBridge.h"

namespace vantry::app {

class BrowserWalletBridge final : public chain::WalletBridge {
 public:
  // `index`: the wallet's place in the page's list; `name` as it announced itself.
  BrowserWalletBridge(int index, std::string name);
  ~BrowserWalletBridge() override;
  BrowserWalletBridge(const BrowserWalletBridge&) = delete;
  BrowserWalletBridge& operator=(const BrowserWalletBridge&) = delete;

  std::string Name() const override { return _name; }
  void Connect(const std::string& chain, bool silent, Done done) override;
  void SignTransaction(const core::Bytes& wire, const std::string& chain, Done done) override;
  bool SignsWithoutSending() const override;
  void SignAndSendTransaction(const core::Bytes& wire, const std::string& chain, Done done) override;
  void Disconnect() override;
  void OnEnded(Ended ended) override { _ended = std::move(ended); }

  // The page says wallet `index` ended its session: its bridge hears it on a later main-loop pass.
  static void EndedByPage(int index, std::string reason);

  // How many wallets the page has found so far, and the name of the one at `index`.
  static int Count();
  static std::string NameAt(int index);
  // The image bytes of the icon of the one at `index` (from an image data URL, at most 64 KiB), or none.
  static core::Bytes IconAt(int index);

 private:
  void Ask(const char* op, const core::Bytes& data, const std::string& chain, Done done);

  int _index;
  std::string _name;
  Ended _ended;
};

}  // namespace vantry::app
