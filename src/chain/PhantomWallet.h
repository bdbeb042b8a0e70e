#pragma once
// PhantomWallet: the deep-link wallet. The account's key lives in the Phantom app; the game talks to it
// through Phantom's universal links (https://phantom.app/ul/v1/...) and gets its answers back as redirects
// to the game's own URL scheme, which arrive in the deep-link inbox. Every answer is a NaCl box under the
// shared key of a fresh X25519 keypair made for each connect.
//
// What is refused: a redirect no request is waiting for, or at another redirect path (logged, ignored);
// an answer that does not decrypt, is incomplete or malformed, or (for signing) whose transaction is not
// the one asked for or lacks a valid signature of the account (the waiting request fails). An answer that
// carries errorCode/errorMessage fails the request with the wallet's message.
//
// Main thread only; tasks resume on the main thread (from the inbox or the loop's timer). The session, the
// decrypted answers and the X25519 secret are never logged; logs name only where a link points.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "chain/NaclBox.h"
#include "chain/UrlQuery.h"
#include "chain/WalletBase.h"
#include "chain/X25519Keypair.h"
#include "core/DeepLinkInbox.h"
#include "core/MainLoop.h"
#include "core/Storage.h"

namespace vantry::chain {

struct PhantomWalletSettings {
  // The game's web address: the wallet shows it when asked to connect and binds the session to it.
  std::string appUrl = "https://vantry.game";
  // Scheme of the redirect links the wallet answers to (the game's registered URL scheme).
  std::string redirectScheme = "vantry://";
  // Where the wallet's public key and session are kept: `stateFile` of `storage` (the data folder; written
  // atomically, readable by this user only), which must outlive the wallet. No storage or an empty name:
  // kept in memory only.
  core::Storage* storage = nullptr;
  std::string stateFile;
  // Seconds of the main loop's (unscaled) clock to wait for the wallet's answer before the request fails.
  double replyTimeoutSeconds = 120;
  // Makes the encryption keypair of each connect. Tests fix it to replay known answers.
  std::function<X25519Keypair()> newSessionKey = &X25519Keypair::Generate;
};

class PhantomWallet final : public WalletBase {
 public:
  // Opens a URL with the system (the Phantom app takes universal links). Called on the main thread.
  using OpenUrl = std::function<void(const std::string& url)>;

  static constexpr const char* ConnectedPath = "onPhantomConnected";
  static constexpr const char* SignedPath = "onPhantomSigned";

  // Subscribes to `inbox` until destroyed; the reply timeout runs on `loop`.
  PhantomWallet(std::shared_ptr<RpcClient> rpc, Cluster cluster, PhantomWalletSettings settings, OpenUrl openUrl,
                core::MainLoop& loop = core::MainLoop::Main(),
                core::DeepLinkInbox& inbox = core::DeepLinkInbox::Main());
  // @warning A task still waiting for the wallet's answer never resumes once its wallet is gone.
  ~PhantomWallet() override;

  std::string KindName() const override { return "PhantomWallet"; }
  // Connects through the wallet app and yields the account it names. `password` is not used: the wallet
  // app guards its own keys. Every login is a new connect with a new encryption keypair.
  core::Task<core::Result<std::optional<WalletAccount>>> Login(std::string password) override;
  // Always fails: accounts are made in the wallet app.
  core::Task<core::Result<WalletAccount>> CreateAccount(std::string password) override;
  // Asks the wallet app to sign (signTransaction; the game sends it itself). Yields `transaction` with the
  // account's signature added, once that signature verifies over the very message that was asked for.
  core::Task<core::Result<Transaction>> SignTransaction(Transaction transaction) override;
  // Opens an http(s) page in the wallet app's browser (no session needed).
  core::Status OpenInWalletBrowser(const std::string& url) override;

  // Whether a request is waiting for the wallet's answer (only one may be at a time).
  bool AwaitingReply() const;

 private:
  // The encryption state of one connect.
  struct Session {
    X25519Keypair dappKey;
    NaclBox box;
    std::string token;  // the wallet's opaque session; @warning never log it
  };
  struct Pending;
  struct ReplyAwaiter;

  // Opens `url` and waits for the redirect to `path`: its query fields, or why none came.
  core::Task<core::Result<UrlQuery::Fields>> Ask(std::string path, std::string url);
  void OnRedirect(const std::string& url);
  std::string RedirectLink(const char* path) const;
  void StoreState() const;

  PhantomWalletSettings _settings;
  OpenUrl _openUrl;
  core::MainLoop& _loop;
  core::DeepLinkInbox& _inbox;
  int _subscription = 0;
  std::shared_ptr<Pending> _pending;
  std::optional<Session> _session;
};

}  // namespace vantry::chain
