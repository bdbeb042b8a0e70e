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
  auto json = nlohmann::json::parse(plain->begin(), plain->end(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return Refused("its content is not a JSON object");
  return json;
}

// A text member of a decrypted answer.
std::optional<std::string> TextMember(const nlohmann::json& json, const char* name) {
  auto it = json.find(name);
  if (it == json.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// What a connect answer establishes.
struct Connected {
  NaclBox box;
  PublicKey account;
  std::string session;
};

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
  std::optional<PublicKey> account = accountText ? PublicKey::FromBase58(*accountText) : std::nullopt;
  if (!account) return Refused("it names no valid public_key");
  if (!session || session->empty()) return Refused("it carries no session");
  return Connected{box.Value(), *account, std::move(*session)};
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

// One request sent to the wallet app: the redirect it waits for and, once known, its outcome.
struct PhantomWallet::Pending {
  std::string target;  // scheme and path, e.g. "vantry://onPhantomSigned"
  std::optional<core::Result<UrlQuery::Fields>> outcome;
  coro::coroutine_handle<> waiter;

  // Settles the request once (later calls do nothing) and resumes its task.
  void Finish(core::Result<UrlQuery::Fields> result) {
    if (outcome) return;
    outcome.emplace(std::move(result));
    if (auto h = std::exchange(waiter, {})) h.resume();
  }
};

struct PhantomWallet::ReplyAwaiter {
  std::shared_ptr<Pending> pending;
  bool await_ready() const noexcept { return pending->outcome.has_value(); }
  void await_suspend(coro::coroutine_handle<> h) noexcept { pending->waiter = h; }
  core::Result<UrlQuery::Fields> await_resume() { return std::move(*pending->outcome); }
};

PhantomWallet::PhantomWallet(std::shared_ptr<RpcClient> rpc, Cluster cluster, PhantomWalletSettings settings,
                             OpenUrl openUrl, core::MainLoop& loop, core::DeepLinkInbox& inbox)
    : WalletBase(std::move(rpc), cluster),
      _settings(std::move(settings)),
      _openUrl(std::move(openUrl)),
      _loop(loop),
      _inbox(inbox) {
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

bool PhantomWallet::AwaitingReply() const { return _pending && !_pending->outcome; }

std::string PhantomWallet::RedirectLink(const char* path) const { return _settings.redirectScheme + path; }

core::Task<core::Result<UrlQuery::Fields>> PhantomWallet::Ask(std::string path, std::string url) {
  auto pending = std::make_shared<Pending>();
  pending->target = RedirectLink(path.c_str());
  _pending = pending;
  const double seconds = _settings.replyTimeoutSeconds;
  std::weak_ptr<Pending> weak = pending;
  _loop.After(seconds, [weak, seconds] {
    if (auto p = weak.lock())
      p->Finish(core::Fail("The wallet app did not answer within " + std::to_string(static_cast<int>(seconds)) + " s"));
  });
  core::Log::Info("Opening the wallet app: " + url.substr(0, url.find('?')));
  _openUrl(url);
  ReplyAwaiter awaiter{pending};
  auto outcome = co_await awaiter;
  co_return outcome;
}

void PhantomWallet::OnRedirect(const std::string& url) {
  const std::size_t mark = url.find('?');
  const std::string target = url.substr(0, mark);
  if (target != RedirectLink(ConnectedPath) && target != RedirectLink(SignedPath)) return;
  if (!AwaitingReply() || target != _pending->target) {
    // Said on screen too (an error line becomes a notice): a reply nobody asked for may be a replay.
    core::Log::Error("Refused a wallet reply no request is waiting for: " + target);
    return;
  }
  auto pending = _pending;  // resuming may start the next request, which replaces _pending
  auto fields =
      UrlQuery::Parse(mark == std::string::npos ? std::string_view() : std::string_view(url).substr(mark + 1));
  if (!fields) {
    pending->Finish(Refused("its query cannot be read (a bad escape or a repeated field)"));
    return;
  }
  pending->Finish(std::move(*fields));
}

// ---- the wallet operations ---------------------------------------------------------------------------------

core::Task<core::Result<std::optional<WalletAccount>>> PhantomWallet::Login(std::string /*password*/) {
  if (AwaitingReply()) co_return core::Fail(Busy);
  const X25519Keypair dappKey = _settings.newSessionKey();
  const std::string link = std::string(UniversalLinks) + "connect?" +
                           UrlQuery::Build({{"app_url", _settings.appUrl},
                                            {"dapp_encryption_public_key", dappKey.PublicKey().ToBase58()},
                                            {"redirect_link", RedirectLink(ConnectedPath)},
                                            {"cluster", std::string(ClusterLinkName(GetCluster()))}});
  auto asking = Ask(ConnectedPath, link);
  auto answer = co_await asking;
  if (!answer) co_return core::Fail(answer.Error());
  if (auto refusal = WalletRefusal(answer.Value())) co_return core::Fail(*refusal);
  auto connected = ReadConnectAnswer(answer.Value(), dappKey);
  if (!connected) co_return core::Fail(connected.Error());
  _session = Session{dappKey, connected->box, connected->session};
  _account = WalletAccount{connected->account};
  StoreState();
  co_return std::optional<WalletAccount>(*_account);
}

core::Task<core::Result<WalletAccount>> PhantomWallet::CreateAccount(std::string /*password*/) {
  co_return core::Fail("A Phantom wallet cannot create accounts from the game: make one in the Phantom app");
}

core::Task<core::Result<Transaction>> PhantomWallet::SignTransaction(Transaction transaction) {
  if (!_session || !_account) co_return core::Fail(NotLoggedIn);
  if (AwaitingReply()) co_return core::Fail(Busy);
  const PublicKey account = _account->PublicKey;
  if (auto needed = NeedsSignatureOf(transaction, account); !needed) co_return core::Fail(needed.Error());
  auto wire = transaction.Serialize(Transaction::SignaturePolicy::AllowMissing);
  if (!wire) co_return core::Fail(wire.Error());
  const nlohmann::json payload = {{"transaction", Base58::Encode(wire.Value())}, {"session", _session->token}};
  const BoxNonce nonce = BoxNonce::Random();
  const NaclBox box = _session->box;
  const std::string link =
      std::string(UniversalLinks) + "signTransaction?" +
      UrlQuery::Build({{"dapp_encryption_public_key", _session->dappKey.PublicKey().ToBase58()},
                       {"nonce", nonce.ToBase58()},
                       {"redirect_link", RedirectLink(SignedPath)},
                       {"payload", Base58::Encode(box.Seal(core::ToBytes(payload.dump()), nonce))}});
  auto asking = Ask(SignedPath, link);
  auto answer = co_await asking;
  if (!answer) co_return core::Fail(answer.Error());
  if (auto refusal = WalletRefusal(answer.Value())) co_return core::Fail(*refusal);
  auto signature = ReadSignAnswer(answer.Value(), box, transaction, account);
  if (!signature) co_return core::Fail(signature.Error());
  // Only the verified signature is taken from the answer; every other byte stays the game's own.
  if (auto added = transaction.AddSignature(account, signature.Value()); !added) co_return core::Fail(added.Error());
  co_return transaction;
}

core::Status PhantomWallet::OpenInWalletBrowser(const std::string& url) {
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
    return core::Fail("Only web pages (http or https) open in the wallet's browser");
  core::Log::Info("Opening in the wallet's browser: " + url);
  _openUrl(std::string(BrowseLink) + UrlQuery::EncodeComponent(url) +
           "?ref=" + UrlQuery::EncodeComponent(_settings.appUrl));
  return core::Success();
}

void PhantomWallet::StoreState() const {
  if (!_settings.storage || _settings.stateFile.empty() || !_account || !_session) return;
  const nlohmann::json state = {{"publicKey", _account->PublicKey.ToBase58()},
                                {"session", _session->token},
                                {"cluster", std::string(ClusterLinkName(GetCluster()))},
                                {"appUrl", _settings.appUrl}};
  // The session is the wallet's grant to this game: readable by the user only.
  auto written = _settings.storage->WriteAtomically(_settings.stateFile, state.dump(), core::Storage::Access::Private);
  if (written) written = _settings.storage->Flush();
  if (!written) core::Log::Warning("The Phantom wallet's state could not be kept: " + written.Error());
}

}  // namespace vantry::chain
