#pragma once
// ShellTuning: the editor-set values of the wallet page, the NFT lists, the wallet panel, the game-over
// screen and the introduction page, in one place (sizes in canvas units, times in seconds of scaled game
// time).

#include "engine/Geometry.h"

namespace vantry::app::shell::tuning {

// ---- the wallet page and its NFT lists
// Defaults of settings (their keys in brackets). The dev node's game token: its mint comes from a fixed
// label, so it is the same on every start ("token-mint"; the swap page's output currency too).
constexpr const char* GameTokenMint = "2WrE6uYJZ2Ana3C5gTcHUovFK6EcitSwWYaRZSaqbnQQ";
constexpr const char* GlimmetPage = "https://magiceden.io/marketplace/glimmet";  // ("glimmet-page-url")
constexpr const char* SwapHost = "https://raydium.io";                           // ("swap-host")
constexpr const char* RepositoryPage = "https://github.com/vantry-game/vantry";  // ("repository-url")
constexpr const char* VideoChannel = "https://www.youtube.com/@vantry-game";     // ("video-channel-url")
// The two lists split the collection by symbol: the main list leaves the Glimmet symbol out, the Glimmet
// list shows only it, so every NFT is listed once.
constexpr const char* GlimmetSymbol = "GLIM";
constexpr float ColumnWidth = 344;
constexpr float CardHeight = 96;
constexpr float CardSpacing = 4;
constexpr float ListTop = 236;  // canvas y of the lists' top edge
constexpr float ListHeight = 790;
constexpr float PageSlideSeconds = 0.25f;
constexpr int WalletPage = 0;  // the pages of the main view: the wallet and its NFTs, the game, the introduction
constexpr int GamePage = 1;
constexpr float TabBarY = -604;  // canvas y of the tab bar's centre
constexpr float TabBarHeight = 72;

// ---- the wallet panel
constexpr engine::Vec2 PanelSize{600, 820};
constexpr float QrEdge = 320;  // canvas units the 256-pixel code is drawn at

// ---- the game-over screen
constexpr float GameOverAnimationTime = 1;  // seconds
constexpr float StatsAnimationTime = 1;
constexpr float ButtonsAnimationDelay = 1;
constexpr int MedalStep = 10;  // points between two medal tiers (10, 20, 30, 40)
constexpr float CardWidth = 460;

}  // namespace vantry::app::shell::tuning
