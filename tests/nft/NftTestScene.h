#pragma once
// The scene the NFT tests load in: the wallet holder with an in-app wallet on the given node, the
// transaction, NFT and burn services, a data folder of the test's own. Not started: the caller adds what it
// needs, then calls Start().

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../support/SceneRunner.h"
#include "chain/InGameWallet.h"
#include "chain/RpcClient.h"
#include "engine/Application.h"
#include "engine/Texture.h"
#include "nft/MetaPlexInteractionService.h"
#include "nft/NftService.h"
#include "wallet/TransactionService.h"
#include "wallet/WalletHolderService.h"

namespace vantry::testing {

struct NftTestScene {
  NftTestScene(const std::filesystem::path& dataFolder, const std::string& rpcUrl)
      : runner(std::make_unique<SceneRunner>()) {
    runner->UseDataFolder(dataFolder);
    rpc = std::make_shared<chain::RpcClient>(rpcUrl);
    holder = &runner->scene.CreateObject("WalletHolderService").AddComponent<WalletHolderService>();
    runner->scene.CreateObject("TransactionService").AddComponent<TransactionService>();
    nfts = &runner->scene.CreateObject("NftService").AddComponent<NftService>();
    burner = &runner->scene.CreateObject("MetaPlexInteractionService").AddComponent<MetaPlexInteractionService>();
    nfts->LocalDummyNft = engine::Texture::Solid(8, 8, 255, 200, 0);
    holder->InGameWallet =
        std::make_shared<chain::InGameWallet>(rpc, chain::Cluster::Development, engine::Application::DataFiles(),
                                              "wallet.json", chain::KeystoreCost::Minimal());
  }

  // Logs the in-app wallet in (after Start()) and lets its airdrop's polling end, so request counts that
  // follow belong to the caller alone. The wallet's public key, base58; empty, with the failure recorded,
  // when the login fails or the polling does not end within 15 s.
  std::string LogIn() {
    auto login = runner->Await(holder->Login(true));
    if (!login) {
      ADD_FAILURE() << "login: " << login.Error();
      return {};
    }
    if (!runner->RunUntil([&] { return runner->scene.RoutineCount() == 0; }, 15)) {
      ADD_FAILURE() << "the login's routines did not end";
      return {};
    }
    return login->PublicKey.ToBase58();
  }

  // The loaded NFT called `name`, or none.
  std::shared_ptr<VantryNft> Named(const std::string& name) const {
    for (auto& n : nfts->MetaPlexNFts)
      if (n->MetaplexData.data.name == name) return n;
    return nullptr;
  }

  std::unique_ptr<SceneRunner> runner;
  std::shared_ptr<chain::RpcClient> rpc;
  WalletHolderService* holder = nullptr;
  NftService* nfts = nullptr;
  MetaPlexInteractionService* burner = nullptr;
};

}  // namespace vantry::testing
