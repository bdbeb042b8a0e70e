#pragma once
// PageDeepLink: the deep-link wallet (chain::PhantomWallet) as a web page speaks it (web/deeplink.js). Its
// redirect link is the page's own address, so each answer arrives as a new load of the page: what the wallet
// needs on that load (the session, the request waiting) is kept by the page, sealed, and the game takes the
// answer on its next start — a login goes on to the NFTs, a signed transaction is sent and followed as the
// request's own sending would have done, and the scores of the NFTs it wrote are read again once it lands.
// A page that left from the game-over screen comes back to it, with the run's score (sent, or to be sent
// again when the wallet refused); one that left from the wallet page comes back to it, with the staking
// panel open if it left from there.
// Browser build only; main thread only.

#include <memory>

#include "chain/PhantomWallet.h"

namespace vantry {
class NftListScreen;
}
namespace vantry::engine {
class Scene;
}

namespace vantry::app {

class PageDeepLink {
 public:
  // Whether road `index` of the page's wallet list is the deep link.
  static bool IsRoad(int index);
  // The page's deep-link wallet on `rpc`: its link the page's own address, its state kept by the page
  // (with the run on `scene`'s game-over screen when the page leaves from there). `replySeconds`: how long a
  // request waits within one page load. `scene` must outlive the wallet.
  static std::shared_ptr<chain::PhantomWallet> MakeWallet(std::shared_ptr<chain::RpcClient> rpc, chain::Cluster cluster,
                                                          double replySeconds, engine::Scene& scene);
  // At the start: takes back what the page kept, hands the answer this load came with to `wallet`, and goes
  // on with it (logs in on `screen`, sends what was signed, comes back to the run's game-over screen on
  // `scene`). Refusals are the player's notices.
  static void GoOn(std::shared_ptr<chain::PhantomWallet> wallet, NftListScreen* screen, engine::Scene& scene);
};

}  // namespace vantry::app
