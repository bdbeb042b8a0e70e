#pragma once
// WalletBridge: the reach of one wallet that lives outside the game's process (a wallet extension or a
// wallet app's in-app browser, seen from the page). The bridge carries bytes there and back and nothing
// else: it trusts no reply, decides nothing, and leaves every check to BridgeWallet.
//
// Each request's `done` is called at most once, on the main thread, never from inside the call that made
// the request. A bridge that is destroyed drops what is pending without calling it. The same holds for the
// `ended` callback: main thread, never from inside a call to the bridge, never after its destruction.

#include <functional>
#include <string>

#include "core/Bytes.h"
#include "core/Result.h"

namespace vantry::chain {

class WalletBridge {
 public:
  using Done = std::function<void(core::Result<core::Bytes>)>;
  // The wallet ended the session itself (its account changed or was removed, it disconnected): why.
  using Ended = std::function<void(const std::string& reason)>;

  virtual ~WalletBridge() = default;

  // The wallet's own name as it announces itself.
  virtual std::string Name() const = 0;
  // Asks for the wallet's account on `chain` ("solana:devnet", ...): yields its 32-byte key. `silent`: only
  // where the wallet needs no prompt (a reconnect); it may then yield nothing (an empty byte string).
  virtual void Connect(const std::string& chain, bool silent, Done done) = 0;
  // Asks the wallet to sign the wire transaction `wire` (signature slots included) with the connected
  // account on `chain`: yields the wire transaction it returns.
  virtual void SignTransaction(const core::Bytes& wire, const std::string& chain, Done done) = 0;
  // Whether the wallet offers signing alone; one that does not only signs and sends in one step.
  virtual bool SignsWithoutSending() const = 0;
  // Asks the wallet to sign the wire transaction `wire` with the connected account and send it to `chain`
  // itself: yields the 64-byte signature it reports.
  virtual void SignAndSendTransaction(const core::Bytes& wire, const std::string& chain, Done done) = 0;
  // Ends the connection (nothing is answered).
  virtual void Disconnect() = 0;
  // Who hears that the wallet ended the session (one listener; a later call replaces it).
  virtual void OnEnded(Ended ended) = 0;
};

}  // namespace vantry::chain
