/*
 * Logs in and signs through an external wallet app by opening links and waiting for the redirects
 * that answer them. Login and SignTransaction build a link and await Ask, which stores the request
 * in `_pending`; OnRedirect matches a redirect to it and Finish resumes the task.
 * TakeConnectAnswer and TakeSignAnswer check an answer before it changes the session or yields a
 * signed transaction. KeptState and Restore carry the session and an open request across a
 * restart; Resume then takes the answer that OnRedirect stored. Login and SignTransaction refuse
 * to start while a request is unsettled.
 */
#include "chain/PhantomWallet.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "chain/Base58.h"
#include "chain/SignedReply.h"
#include "core/Log.h"

namespace vantry::chain {

namespace {

constexpr const char* UniversalLinks = "https://phantom.app/ul/v1/";
constexpr const char* BrowseLink = "https://phantom.app/ul/browse/";
constexpr const char* Busy = "The wallet app is still answering an earlier request; try again when it is done";
constexpr const char* NotLoggedIn = "no account is logged in";

core::Failure Refused(const std::string& why) { return core::Fail("The wallet's answer was refused: " + why); }

std::optional<std::string> Field(const UrlQuery::Fields& fields, const std::string& name) {
  auto it = fields.find(name);
  if (it == fields.end()) return std::nullopt;
  return it->second;
}

// The wallet's own refusal (the user said no, a bad session, ...), when the answer is one.
std::optional<std::string> WalletRefusal(const UrlQuery::Fields& fields) {
  auto code = Field(fields, "errorCode");
  auto message = Field(fields, "errorMessage");
  // Either field alone marks a refusal. An answer with only errorCode 7 reads "no reason given
  // (error 7)".
  if (!code && !message) return std::nullopt;
  return "The wallet app refused: " + message.value_or("no reason given") + " (error " + code.value_or("?") + ")";
}

// The JSON object sealed in the answer's `data` under `box` with its `nonce`.
core::Result<nlohmann::json> OpenAnswer(const NaclBox& box, const UrlQuery::Fields& fields) {
  auto nonceText = Field(fields, "nonce");
  auto dataText = Field(fields, "data");
  if (!nonceText || !dataText) return Refused("it has no nonce or data");
  auto nonce = BoxNonce::FromBase58(*nonceText);
  auto data = Base58::Decode(*dataText);
  if (!nonce || !data) return Refused("its nonce or data is not base58 of the right size");
  auto plain = box.Open(*data, *nonce);
  if (!plain) return Refused("it does not decrypt (forged, damaged or sealed under another key)");
  // The last argument turns exceptions off, so malformed text comes back as a discarded value for
  // the next line to catch instead of throwing out of the coroutine.
  auto json = nlohmann::json::parse(plain->begin(), plain->end(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return Refused("its content is not a JSON object");
  return json;
}

// A text member of a decrypted answer.
std::optional<std::string> TextMember(const nlohmann::json& json, const char* name) {
  auto it = json.find(name);
  // Checking the type first matters because get<std::string>() throws on a number, null or object.
  if (it == json.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// What a connect answer establishes.
struct Connected {
  BoxPublicKey walletKey;
  NaclBox box;
  PublicKey account;
  std::string session;
};

// The wallet's public key travels unencrypted beside the sealed data, because the shared key that
// opens the data is derived from it. Nothing is stored here, so a refused answer leaves an earlier
// session as it was.
core::Result<Connected> ReadConnectAnswer(const UrlQuery::Fields& fields, const X25519Keypair& dappKey) {
  auto walletKeyText = Field(fields, "phantom_encryption_public_key");
  if (!walletKeyText) return Refused("it has no phantom_encryption_public_key");
  auto walletKey = BoxPublicKey::FromBase58(*walletKeyText);
  if (!walletKey) return Refused("its phantom_encryption_public_key is not a 32-byte base58 key");
  auto box = NaclBox::Create(*walletKey, dappKey);
  if (!box) return Refused(box.Error());
  auto json = OpenAnswer(box.Value(), fields);
  if (!json) return core::Fail(json.Error());
  auto accountText = TextMember(json.Value(), "public_key");
  auto session = TextMember(json.Value(), "session");
  // A missing member and one that does not decode both end up as an empty `account`, so one check
  // covers the two cases.
  std::optional<PublicKey> account = accountText ? PublicKey::FromBase58(*accountText) : std::nullopt;
  if (!account) return Refused("it names no valid public_key");
  if (!session || session->empty()) return Refused("it carries no session");
  return Connected{*walletKey, box.Value(), *account, std::move(*session)};
}

// The account's verified signature from a signTransaction answer, over exactly `asked`'s message.
core::Result<Signature> ReadSignAnswer(const UrlQuery::Fields& fields, const NaclBox& box, const Transaction& asked,
                                       const PublicKey& account) {
  auto json = OpenAnswer(box, fields);
  if (!json) return core::Fail(json.Error());
  auto text = TextMember(json.Value(), "transaction");
  auto wire = text ? Base58::Decode(*text) : std::nullopt;
  if (!wire) return Refused("it carries no base58 transaction");
  auto signature = VerifiedSignature(*wire, asked, account);
  if (!signature) return Refused(signature.Error());
  return signature;
}

}  // namespace

// ---- waiting for the wallet's answer -------------------------------------------------------------------

// One request sent to the wallet app: the redirect it waits for, what its answer is checked against, and,
// once known, its outcome.
struct PhantomWallet::Pending {
  std::string path;                      // ConnectedPath or SignedPath
  std::optional<X25519Keypair> dappKey;  // a connect's new encryption keypair
  std::optional<Transaction> asked;      // the transaction a sign request carries, unsigned
  bool restored = false;                 // brought back by Restore: Resume takes its answer
  // Empty while the request is open; AwaitingReply depends on this.
  std::optional<core::Result<UrlQuery::Fields>> outcome;
  // The suspended task, or null when none waits. A restored request has none, since its task ended
  // with the earlier process; Resume reads `outcome` instead.
  coro::coroutine_handle<> waiter;

  // Settles the request once (later calls do nothing) and resumes its task.
  void Finish(core::Result<UrlQuery::Fields> result) {
    // The reply timer and a redirect can both get here; the first result stands, so a timeout
    // firing after the answer changes nothing.
    if (outcome) return;
    outcome.emplace(std::move(result));
    // The outcome is stored first because the resumed task reads it at once. The handle is cleared
    // before the call, so it cannot be resumed twice. The task runs inside this call and may start
    // another request, so callers must hold their own reference to this object.
    if (auto h = std::exchange(waiter, {})) h.resume();
  }
};

// Suspends a task until its request is settled. If the redirect arrived before the co_await,
// await_ready sees the outcome and the task goes straight on; otherwise it would wait for a Finish
// that has already happened.
struct PhantomWallet::ReplyAwaiter {
  std::shared_ptr<Pending> pending;
  bool await_ready() const noexcept { return pending->outcome.has_value(); }
  void await_suspend(coro::coroutine_handle<> h) noexcept { pending->waiter = h; }
  // Moves the result out but leaves the optional engaged, so the request still counts as settled.
  core::Result<UrlQuery::Fields> await_resume() { return std::move(*pending->outcome); }
};

PhantomWallet::PhantomWallet(std::shared_ptr<RpcClient> rpc, Cluster cluster, PhantomWalletSettings settings,
                             OpenUrl openUrl, core::MainLoop& loop, core::DeepLinkInbox& inbox)
    : WalletBase(std::move(rpc), cluster),
      _settings(std::move(settings)),
      _openUrl(std::move(openUrl)),
      _loop(loop),
      _inbox(inbox) {
  // The callback captures `this`, so the destructor has to unsubscribe before anything else.
  _subscription = _inbox.Subscribe([this](const std::string& url) { OnRedirect(url); });
}

PhantomWallet::~PhantomWallet() {
  _inbox.Unsubscribe(_subscription);
  // A task still waiting would resume into a destroyed wallet: settle its request without resuming it.
  if (_pending) {
    _pending->waiter = {};
    _pending->Finish(core::Fail("the wallet was closed"));
  }
}

// A settled request stays in `_pending` until another replaces it, so a non-null pointer alone
// does not mean that one is open.
bool PhantomWallet::AwaitingReply() const { return _pending && !_pending->outcome; }

std::string PhantomWallet::RedirectLink(const char* path) const { return _settings.redirectScheme + path; }

std::shared_ptr<PhantomWallet::Pending> PhantomWallet::NewPending(const char* path) {
  auto pending = std::make_shared<Pending>();
  pending->path = path;
  return pending;
}

core::Task<core::Result<UrlQuery::Fields>> PhantomWallet::Ask(std::shared_ptr<Pending> pending, std::string url) {
  // Set before the link is opened, because Keep saves this request and OnRedirect compares replies
  // with it, and both can happen before the co_await below.
  _pending = pending;
  const double seconds = _settings.replyTimeoutSeconds;
  // The timer is not cancelled when an answer comes. The weak pointer ties it to this request, not
  // to whichever one `_pending` holds by then, and does not keep a finished request alive.
  std::weak_ptr<Pending> weak = pending;
  _loop.After(seconds, [weak, seconds] {
    if (auto p = weak.lock())
      p->Finish(core::Fail("The wallet app did not answer within " + std::to_string(static_cast<int>(seconds)) + " s"));
  });
  Keep();  // before the wallet app is opened: the game may be gone when it answers
  // Only the part before '?' is logged; the query holds the request's key and, for signing, the
  // sealed payload.
  core::Log::Info("Opening the wallet app: " + url.substr(0, url.find('?')));
  _openUrl(url);
  ReplyAwaiter awaiter{pending};
  auto outcome = co_await awaiter;
  co_return outcome;
}

void PhantomWallet::OnRedirect(const std::string& url) {
  const std::string& prefix = _settings.redirectScheme;
  if (url.compare(0, prefix.size(), prefix) != 0) return;
  // The answer's fields follow the path after '?', or after '&' where the prefix carries a query itself.
  const char delimiter = prefix.find('?') == std::string::npos ? '?' : '&';
  const std::size_t mark = url.find(delimiter, prefix.size());
  const std::string path =
      url.substr(prefix.size(), mark == std::string::npos ? std::string::npos : mark - prefix.size());
  // Links with other paths are not wallet replies and are dropped without a message.
  if (path != ConnectedPath && path != SignedPath) return;
  // The path must match too, so a late connect reply cannot settle a sign request.
  if (!AwaitingReply() || path != _pending->path) {
    // Said on screen too (an error line becomes a notice): a reply nobody asked for may be a replay.
    core::Log::Error("Refused a wallet reply no request is waiting for: " + (delimiter == '?' ? prefix + path : path));
    return;
  }
  auto pending = _pending;  // resuming may start the next request, which replaces _pending
  auto fields =
      UrlQuery::Parse(mark == std::string::npos ? std::string_view() : std::string_view(url).substr(mark + 1));
  if (!fields) {
    // An unreadable reply settles the request at once, so the task gets the reason instead of
    // waiting for the timeout.
    pending->Finish(Refused("its query cannot be read (a bad escape or a repeated field)"));
    return;
  }
  pending->Finish(std::move(*fields));
}

// ---- the wallet operations ---------------------------------------------------------------------------------

core::Task<core::Result<std::optional<WalletAccount>>> PhantomWallet::Login(std::string /*password*/) {
  if (AwaitingReply()) co_return core::Fail(Busy);
  // The exchange clears the flag whether or not a session is there, so a restored session
  // satisfies one Login; the next one asks the wallet app again.
  if (std::exchange(_restored, false) && _session && _account) co_return _account;  // the restart's session
  auto pending = NewPending(ConnectedPath);
  // Each connect gets its own key. It is stored in the request so that KeptState can save it:
  // after a restart the answer could not be decrypted without its secret half.
  pending->dappKey = _settings.newSessionKey();
  const std::string link = std::string(UniversalLinks) + "connect?" +
                           UrlQuery::Build({{"app_url", _settings.appUrl},
                                            {"dapp_encryption_public_key", pending->dappKey->PublicKey().ToBase58()},
                                            {"redirect_link", RedirectLink(ConnectedPath)},
                                            {"cluster", std::string(ClusterLinkName(GetCluster()))}});
  // Copied because `pending` is moved away on the next line, while the key is still needed to open
  // the answer.
  const X25519Keypair dappKey = *pending->dappKey;
  auto asking = Ask(std::move(pending), link);
  auto answer = co_await asking;
  if (!answer) co_return core::Fail(answer.Error());
  auto account = TakeConnectAnswer(answer.Value(), dappKey);
  if (!account) co_return core::Fail(account.Error());
  co_return std::optional<WalletAccount>(account.Value());
}

// Shared by Login and Resume. Both members are written only after every check has passed, so a
// refusal or a bad answer keeps the previous login.
core::Result<WalletAccount> PhantomWallet::TakeConnectAnswer(const UrlQuery::Fields& answer,
                                                             const X25519Keypair& dappKey) {
  if (auto refusal = WalletRefusal(answer)) return core::Fail(*refusal);
  auto connected = ReadConnectAnswer(answer, dappKey);
  if (!connected) return core::Fail(connected.Error());
  _session = Session{dappKey, connected->walletKey, connected->box, connected->session};
  _account = WalletAccount{connected->account};
  StoreState();
  // The request is already settled here, so the kept state now holds the new session and no longer
  // the connect request.
  Keep();
  return *_account;
}

// Works on its own copy of `asked` and is const, so a refused answer changes neither the wallet
// nor the stored request.
core::Result<Transaction> PhantomWallet::TakeSignAnswer(const UrlQuery::Fields& answer, const NaclBox& box,
                                                        Transaction asked, const PublicKey& account) const {
  if (auto refusal = WalletRefusal(answer)) return core::Fail(*refusal);
  auto signature = ReadSignAnswer(answer, box, asked, account);
  if (!signature) return core::Fail(signature.Error());
  // Only the verified signature is taken from the answer; every other byte stays the game's own.
  if (auto added = asked.AddSignature(account, signature.Value()); !added) return core::Fail(added.Error());
  return asked;
}

core::Task<core::Result<WalletAccount>> PhantomWallet::CreateAccount(std::string /*password*/) {
  co_return core::Fail("A Phantom wallet cannot create accounts from the game: make one in the Phantom app");
}

core::Task<core::Result<Transaction>> PhantomWallet::SignTransaction(Transaction transaction) {
  if (!_session || !_account) co_return core::Fail(NotLoggedIn);
  if (AwaitingReply()) co_return core::Fail(Busy);
  // Copied, like `box` below, because LogOut can clear `_account` and `_session` while this task
  // is suspended; the answer is still checked against what the request was made with.
  const PublicKey account = _account->PublicKey;
  if (auto needed = NeedsSignatureOf(transaction, account); !needed) co_return core::Fail(needed.Error());
  // Missing signatures must be allowed, since the account's own is the one being asked for.
  auto wire = transaction.Serialize(Transaction::SignaturePolicy::AllowMissing);
  if (!wire) co_return core::Fail(wire.Error());
  // The session token goes inside the sealed payload, so it does not appear readable in the link.
  const nlohmann::json payload = {{"transaction", Base58::Encode(wire.Value())}, {"session", _session->token}};
  // The shared key stays the same for the whole session, so each request needs a new nonce. It is
  // sent in clear because the wallet needs it to decrypt.
  const BoxNonce nonce = BoxNonce::Random();
  const NaclBox box = _session->box;
  const std::string link =
      std::string(UniversalLinks) + "signTransaction?" +
      UrlQuery::Build({{"dapp_encryption_public_key", _session->dappKey.PublicKey().ToBase58()},
                       {"nonce", nonce.ToBase58()},
                       {"redirect_link", RedirectLink(SignedPath)},
                       {"payload", Base58::Encode(box.Seal(core::ToBytes(payload.dump()), nonce))}});
  auto pending = NewPending(SignedPath);
  // A copy for KeptState and Resume; this task uses its own `transaction` when the answer comes.
  pending->asked = transaction;
  auto asking = Ask(std::move(pending), link);
  auto answer = co_await asking;
  if (!answer) co_return core::Fail(answer.Error());
  co_return TakeSignAnswer(answer.Value(), box, std::move(transaction), account);
}

void PhantomWallet::LogOut() {
  _account.reset();
  _session.reset();
  _restored = false;
  // Called after the members are cleared, so the kept state loses the session and its secret key.
  // A request that is still open stays in it.
  Keep();
}

core::Status PhantomWallet::OpenInWalletBrowser(const std::string& url) {
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
    return core::Fail("Only web pages (http or https) open in the wallet's browser");
  core::Log::Info("Opening in the wallet's browser: " + url);
  // Encoding the page's address keeps its own '?' and '&' from being read as part of this link,
  // whose only query field is `ref`.
  _openUrl(std::string(BrowseLink) + UrlQuery::EncodeComponent(url) +
           "?ref=" + UrlQuery::EncodeComponent(_settings.appUrl));
  return core::Success();
}

// ---- across a restart ---------------------------------------------------------------------------------------

void PhantomWallet::Keep() const {
  // The callback is optional and receives the complete state each time, or empty text when there
  // is nothing to keep.
  if (_settings.keep) _settings.keep(KeptState());
}

// The text holds the encryption secret keys in base58, which is not encryption, so whoever
// receives it must treat it as a secret.
std::string PhantomWallet::KeptState() const {
  nlohmann::json state = nlohmann::json::object();
  if (_session && _account)
    state["session"] = {{"secret", Base58::Encode(core::ByteView(_session->dappKey.SecretKey().Data(), 32))},
                        {"walletKey", _session->walletKey.ToBase58()},
                        {"token", _session->token},
                        {"account", _account->PublicKey.ToBase58()}};
  // A settled request is left out, so a restart cannot bring it back and accept a second answer.
  if (AwaitingReply()) {
    nlohmann::json pending = {{"path", _pending->path}};
    if (_pending->dappKey)
      pending["secret"] = Base58::Encode(core::ByteView(_pending->dappKey->SecretKey().Data(), 32));
    if (_pending->asked) {
      auto wire = _pending->asked->Serialize(Transaction::SignaturePolicy::AllowMissing);
      if (wire) pending["transaction"] = Base58::Encode(wire.Value());
    }
    state["pending"] = std::move(pending);
  }
  // Tested before the cluster is added; after that the object would never be empty.
  if (state.empty()) return {};
  state["cluster"] = std::string(ClusterLinkName(GetCluster()));
  return state.dump();
}

namespace {

// Gives none when the member is missing, is not text or does not decode to exactly 32 bytes. The
// decoded bytes are wiped once the keypair is built.
std::optional<X25519Keypair> KeyOf(const nlohmann::json& object, const char* name) {
  auto text = TextMember(object, name);
  auto secret = text ? Base58::DecodeFixed<32>(*text) : std::nullopt;
  if (!secret) return std::nullopt;
  X25519Keypair key = X25519Keypair::FromSecret(*secret);
  WipeMemory(secret->data(), secret->size());
  return key;
}

}  // namespace

// Everything is read into locals and the members are assigned only at the end, so a failure at any
// step leaves the wallet unchanged.
core::Status PhantomWallet::Restore(std::string_view text) {
  const auto state = nlohmann::json::parse(text, nullptr, false);
  if (state.is_discarded() || !state.is_object()) return core::Fail("the kept wallet state is not a JSON object");
  // A missing cluster gives an empty optional, which compares unequal to any string, so it is
  // refused too.
  if (TextMember(state, "cluster") != std::string(ClusterLinkName(GetCluster())))
    return core::Fail("the kept wallet state is for another cluster");
  std::optional<Session> session;
  std::optional<WalletAccount> account;
  if (auto it = state.find("session"); it != state.end()) {
    if (!it->is_object()) return core::Fail("the kept session is not an object");
    auto dappKey = KeyOf(*it, "secret");
    auto walletKeyText = TextMember(*it, "walletKey");
    auto walletKey = walletKeyText ? BoxPublicKey::FromBase58(*walletKeyText) : std::nullopt;
    auto token = TextMember(*it, "token");
    auto accountText = TextMember(*it, "account");
    auto key = accountText ? PublicKey::FromBase58(*accountText) : std::nullopt;
    if (!dappKey || !walletKey || !token || token->empty() || !key) return core::Fail("the kept session is incomplete");
    // The shared key is not part of the kept state; it is derived again from the two keys.
    auto box = NaclBox::Create(*walletKey, *dappKey);
    if (!box) return core::Fail(box.Error());
    session = Session{*dappKey, *walletKey, box.Value(), *token};
    account = WalletAccount{*key};
  }
  std::shared_ptr<Pending> pending;
  if (auto it = state.find("pending"); it != state.end()) {
    auto path = it->is_object() ? TextMember(*it, "path") : std::nullopt;
    if (path == ConnectedPath) {
      pending = NewPending(ConnectedPath);
      pending->dappKey = KeyOf(*it, "secret");
      if (!pending->dappKey) return core::Fail("the kept connect request has no key");
    } else if (path == SignedPath && session) {
      // A sign request is accepted only along with a session, because Resume opens the answer with
      // that session's box.
      auto wireText = TextMember(*it, "transaction");
      auto wire = wireText ? Base58::Decode(*wireText) : std::nullopt;
      auto asked = wire ? Transaction::Parse(*wire) : core::Result<Transaction>(core::Fail("no transaction"));
      if (!asked) return core::Fail("the kept sign request has no readable transaction");
      pending = NewPending(SignedPath);
      pending->asked = std::move(asked).Value();
    } else {
      return core::Fail("the kept request is of no known kind");
    }
    // The request has no outcome, waiter or timer now, so it counts as open until OnRedirect or
    // Resume settles it; until then SignTransaction, and Login too, report Busy.
    pending->restored = true;
  }
  _session = std::move(session);
  _account = account;
  _restored = _session.has_value();
  _pending = std::move(pending);
  return core::Success();
}

// Stays true after the redirect has arrived, until Resume takes the answer.
bool PhantomWallet::RequestRestored() const { return _pending && _pending->restored; }

core::Task<core::Result<PhantomWallet::Resumed>> PhantomWallet::Resume() {
  auto pending = _pending;
  if (!pending || !pending->restored) co_return core::Fail("No request to the wallet app came back with this start");
  pending->restored = false;
  // Does nothing if OnRedirect has already stored the answer. Otherwise it settles the request as
  // failed, so Resume does not wait; call it only after the redirect that started the game has
  // been delivered.
  pending->Finish(core::Fail("The wallet app's answer did not come back to the game; ask again"));
  auto answer = std::move(*pending->outcome);
  Keep();  // answered: a second answer to it is refused from now on, after a restart too
  if (!answer) co_return core::Fail(answer.Error());
  Resumed resumed;
  if (pending->path == ConnectedPath) {
    auto account = TakeConnectAnswer(answer.Value(), *pending->dappKey);
    if (!account) co_return core::Fail(account.Error());
    _restored = true;  // the login that follows takes it
    resumed.account = account.Value();
    co_return resumed;
  }
  // LogOut may have run since Restore, and without the session there is no box to open the answer
  // with.
  if (!_session || !_account) co_return core::Fail(NotLoggedIn);
  auto signedTransaction = TakeSignAnswer(answer.Value(), _session->box, *pending->asked, _account->PublicKey);
  if (!signedTransaction) co_return core::Fail(signedTransaction.Error());
  resumed.signedTransaction = std::move(signedTransaction).Value();
  co_return resumed;
}

// Unlike KeptState, this leaves out the secret encryption key, so the file alone cannot restore a
// session. A failure is only logged, because the login itself already stands.
void PhantomWallet::StoreState() const {
  if (!_settings.storage || _settings.stateFile.empty() || !_account || !_session) return;
  const nlohmann::json state = {{"publicKey", _account->PublicKey.ToBase58()},
                                {"session", _session->token},
                                {"cluster", std::string(ClusterLinkName(GetCluster()))},
                                {"appUrl", _settings.appUrl}};
  // The session is the wallet's grant to this game: readable by the user only.
  auto written = _settings.storage->WriteAtomically(_settings.stateFile, state.dump(), core::Storage::Access::Private);
  // Flushed only after a successful write; `written` then carries the failure of either step to
  // the warning.
  if (written) written = _settings.storage->Flush();
  if (!written) core::Log::Warning("The Phantom wallet's state could not be kept: " + written.Error());
}

}  // namespace vantry::chain
