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
// A game that does not live on while the wallet app answers (a web page, which navigates to the wallet and
// is loaded again with the answer in its address) keeps the session and the request through `keep`, restores
// them on its next start (Restore) and takes the answer there (Resume), checked exactly as above.
//
// Main thread only; tasks resume on the main thread (from the inbox or the loop's timer). The session, the
// decrypted answers and the X25519 secret are never logged; logs name only where a link points.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
  // What the redirect links the wallet answers to start with, the answer's path following: the game's
  // registered URL scheme, or a page's own address ending in a query field for the path
  // ("https://host/play/?rpc=...&vantry-deeplink="). The wallet appends its answer as query fields, after '?'
  // or (where the prefix has a query already) '&'.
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
  // Where a game that is gone while the wallet app answers keeps what the answer needs (see KeptState):
  // called with the new state whenever it changes, before the wallet app is opened; empty once there is
  // nothing to keep. None: nothing is kept across a restart (the desktop lives on meanwhile).
  // @warning The state holds the session's secret key: keep it encrypted, never log it.
  std::function<void(const std::string& state)> keep;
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

  // Forgets the account and the session (and what `keep` holds).
  void LogOut() override;

  // Whether a request is waiting for the wallet's answer (only one may be at a time).
  bool AwaitingReply() const;

  // ---- across a restart (settings.keep) ----------------------------------------------------------------------

  // What a restarted game needs to go on: the session (its X25519 secret, the wallet's key, the token,
  // the account) and the request waiting for an answer (its path; a connect's new secret; the transaction
  // a sign request carries), as JSON. Empty when there is neither.
  // @warning Key material: encrypt it before it is stored, never log it.
  std::string KeptState() const;
  // Takes back what KeptState gave, before any answer is delivered: the session (then the next Login yields
  // its account without asking) and the waiting request (then Resume takes its answer). Fails on anything
  // unreadable, and then restores nothing.
  core::Status Restore(std::string_view state);
  // Whether Restore brought back a request whose answer Resume has not taken yet.
  bool RequestRestored() const;
  // What a restored request's answer established: a connect's account, or a sign request's transaction
  // with the account's checked signature added (to be sent by the game).
  struct Resumed {
    std::optional<WalletAccount> account;
    std::optional<Transaction> signedTransaction;
  };
  // Takes the answer of the request Restore brought back, which must have been delivered to the inbox
  // already (it came with the restart): refused, or failed when none came, exactly as the request would
  // have been. Fails at once when no request was restored.
  core::Task<core::Result<Resumed>> Resume();

 private:
  // The encryption state of one connect.
  struct Session {
    X25519Keypair dappKey;
    BoxPublicKey walletKey;
    NaclBox box;
    std::string token;  // the wallet's opaque session; @warning never log it
  };
  struct Pending;
  struct ReplyAwaiter;

  // Opens `url` and waits for the redirect to `path`: its query fields, or why none came.
  core::Task<core::Result<UrlQuery::Fields>> Ask(std::shared_ptr<Pending> pending, std::string url);
  std::shared_ptr<Pending> NewPending(const char* path);
  void OnRedirect(const std::string& url);
  std::string RedirectLink(const char* path) const;
  void StoreState() const;
  void Keep() const;
  // A connect's answer taken: the session and account set. A sign answer checked against `asked`.
  core::Result<WalletAccount> TakeConnectAnswer(const UrlQuery::Fields& answer, const X25519Keypair& dappKey);
  core::Result<Transaction> TakeSignAnswer(const UrlQuery::Fields& answer, const NaclBox& box, Transaction asked,
                                           const PublicKey& account) const;

  PhantomWalletSettings _settings;
  OpenUrl _openUrl;
  core::MainLoop& _loop;
  core::DeepLinkInbox& _inbox;
  int _subscription = 0;
  std::shared_ptr<Pending> _pending;
  std::optional<Session> _session;
  bool _restored = false;  // the session came back through Restore: the next Login takes it
};

}  // namespace vantry::chain
