#pragma once
// The on-chain programs and accounts the game talks to. Each literal is checked while compiling.

#include "chain/PublicKey.h"
#include "chain/SystemProgram.h"

namespace vantry::chain::programs {

inline constexpr PublicKey System = SystemProgram::Id;
// SPL Token.
inline constexpr PublicKey Token = PublicKey::Literal("TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA");
// Token-2022 (Token Extensions): the same base account and mint layouts, under another program.
inline constexpr PublicKey Token2022 = PublicKey::Literal("TokenzQdBNbLqP5VEhdkAS6EPFLC1PHnBqCXEpPxuEb");
// Associated Token Account: the token account of an owner and mint that wallets use.
inline constexpr PublicKey AssociatedToken = PublicKey::Literal("ATokenGPvbdGVxr1b2hvZbsiqW5xWH25efTNsLJA8knL");
// The Instructions sysvar (programmable NFT instructions read it).
inline constexpr PublicKey SysvarInstructions = PublicKey::Literal("Sysvar1nstructions1111111111111111111111111");
// Metaplex Token Metadata.
inline constexpr PublicKey TokenMetadata = PublicKey::Literal("metaqbxxUerdq28cj1RbAWkYQm3ybzjb6a8bt518x1s");
// The game's highscore program.
inline constexpr PublicKey Highscore = PublicKey::Literal("F3qQ9mJep9hwCkJRtRSUcxov5etdRvQU9NBFpPjh4LKo");
// The gem-farm staking program.
inline constexpr PublicKey GemFarm = PublicKey::Literal("farmL4xeBFVXJqtfxCzU9b28QACM7E2W2ctT6epAjvE");
// The one gem farm the staking service works with (an account of the gem-farm program).
inline constexpr PublicKey GameFarm = PublicKey::Literal("HBKYxnX9C98FNHqzXHzBiK7RW85bxmEoinVaMHmov3ac");

}  // namespace vantry::chain::programs
