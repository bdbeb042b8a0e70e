/*
 * Answers the curve question by passing the key's raw bytes to the shared check.
 */
#include "chain/PublicKey.h"

#include "chain/OnCurve.h"

namespace vantry::chain {

bool PublicKey::IsOnCurve() const { return chain::IsOnCurve(Raw()); }

}  // namespace vantry::chain
