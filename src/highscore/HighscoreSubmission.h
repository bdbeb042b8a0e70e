#pragma once
// HighscoreSubmission: how one attempt to write a highscore ended. Every attempt ends in exactly one
// outcome; only Sent has handed a transaction to the node (and carries its signature). The notices the
// attempt showed on the way are the player's; this value is for the caller and for tests.

#include <optional>
#include <string>
#include <utility>

#include "chain/Signature.h"

namespace vantry {

struct HighscoreSubmission {
  enum class Outcome {
    Sent,             // the node accepted the transaction; it is being followed to confirmed
    NoNft,            // no NFT was given
    NotScorable,      // a compressed NFT: no score is kept for it here (VantryNft::CompressedNotScorable)
    NoWallet,         // nobody is logged in
    NotConfigured,    // no fee receiver is known for this cluster ("Highscores cannot be saved …")
    BalanceUnknown,   // the balance could not be read
    ScoreReadFailed,  // the NFT's score account could not be read (or the NFT has no entry)
    NoBlockhash,      // no recent blockhash ("Block hash null. …")
    AirdropFailed,    // the balance was too low and the airdrop was refused ("Air drop request failed. …")
    NotEnoughSol,     // still too low after the airdrop
    ProgramMissing,   // the highscore program's account does not exist on this node
    NoScoreAddress,   // the mint is not a key, or no score address can be derived from it
    BuildFailed,      // the transaction could not be built
    SigningFailed,    // the wallet did not sign (refused, unreachable, locked)
    SendRefused,      // the node refused the transaction ("There was an error: …")
    Abandoned,        // the service went away while the attempt was waiting
  };

  Outcome outcome = Outcome::Abandoned;
  std::string reason;                         // why it ended, for the log; empty for Sent
  std::optional<chain::Signature> signature;  // set for Sent only

  bool Sent() const { return outcome == Outcome::Sent; }
  // Whether the attempt broke on an error that no notice has told yet (as opposed to ending with a notice
  // or a log line of its own); the caller reports these.
  bool Untold() const {
    switch (outcome) {
      case Outcome::NoNft:
      case Outcome::NoWallet:
      case Outcome::BalanceUnknown:
      case Outcome::ScoreReadFailed:
      case Outcome::BuildFailed:
      case Outcome::SigningFailed:
      case Outcome::Abandoned: return true;
      default: return false;
    }
  }

  static HighscoreSubmission Ended(Outcome outcome, std::string reason) {
    return HighscoreSubmission{outcome, std::move(reason), std::nullopt};
  }
  static HighscoreSubmission SentAs(chain::Signature signature) {
    return HighscoreSubmission{Outcome::Sent, std::string(), signature};
  }
};

// The outcome's name ("Sent", "NotEnoughSol"), for logs and test messages.
const char* OutcomeName(HighscoreSubmission::Outcome outcome);

}  // namespace vantry
