/*
 * Maps each way a score submission can end to a fixed text, with no state of its own.
 */
#include "highscore/HighscoreSubmission.h"

namespace vantry {

const char* OutcomeName(HighscoreSubmission::Outcome outcome) {
  using Outcome = HighscoreSubmission::Outcome;
  // There is no default label, so compilers that warn about unhandled enumerators point here when
  // an outcome is added.
  switch (outcome) {
    case Outcome::Sent: return "Sent";
    case Outcome::NoNft: return "NoNft";
    case Outcome::NotScorable: return "NotScorable";
    case Outcome::NoWallet: return "NoWallet";
    case Outcome::NotConfigured: return "NotConfigured";
    case Outcome::BalanceUnknown: return "BalanceUnknown";
    case Outcome::ScoreReadFailed: return "ScoreReadFailed";
    case Outcome::NoBlockhash: return "NoBlockhash";
    case Outcome::AirdropFailed: return "AirdropFailed";
    case Outcome::NotEnoughSol: return "NotEnoughSol";
    case Outcome::ProgramMissing: return "ProgramMissing";
    case Outcome::NoScoreAddress: return "NoScoreAddress";
    case Outcome::BuildFailed: return "BuildFailed";
    case Outcome::SigningFailed: return "SigningFailed";
    case Outcome::SendRefused: return "SendRefused";
    case Outcome::Abandoned: return "Abandoned";
  }
  // Reached only for a value outside the enumerators, such as a cast integer, so callers never get
  // null.
  return "?";
}

}  // namespace vantry
