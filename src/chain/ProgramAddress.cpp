/*
 * Derives addresses by hashing the seeds, the program id and a fixed marker, and accepts the hash
 * only when it is not a curve point. The bump search repeats that single derivation, so both share
 * one hash layout.
 */
#include "chain/ProgramAddress.h"

#include <vector>

#include "chain/Sha256.h"

namespace vantry::chain {

namespace {

core::Status CheckSeeds(std::span<const core::ByteView> seeds) {
  if (seeds.size() > MaxSeeds) {
    return core::Fail("too many seeds: " + std::to_string(seeds.size()) + " (at most 16, bump included)");
  }
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    if (seeds[i].size() > MaxSeedLength) {
      return core::Fail("seed " + std::to_string(i) + " has " + std::to_string(seeds[i].size()) +
                        " bytes (at most 32)");
    }
  }
  return core::Success();
}

}  // namespace

core::Result<PublicKey> CreateProgramAddress(std::span<const core::ByteView> seeds, const PublicKey& programId) {
  if (auto checked = CheckSeeds(seeds); !checked) return core::Fail(checked.Error());
  std::vector<core::ByteView> parts(seeds.begin(), seeds.end());
  parts.push_back(programId.View());
  parts.push_back(TextSeed("ProgramDerivedAddress"));
  const PublicKey candidate(Sha256::Hash(parts));
  if (candidate.IsOnCurve()) return core::Fail("invalid seeds: the address lies on the ed25519 curve");
  return candidate;
}

core::Result<ProgramAddress> FindProgramAddress(std::span<const core::ByteView> seeds, const PublicKey& programId) {
  std::vector<core::ByteView> withBump(seeds.begin(), seeds.end());
  std::uint8_t bump = 0;
  // The view points at `bump` itself, so each assignment in the loop changes the last seed in
  // place.
  withBump.push_back(core::ByteView(&bump, 1));
  // Checked before the loop, where a broken limit would look like an on-curve hash and be retried
  // for 256 bumps. 16 caller seeds make 17 with the bump and fail here.
  if (auto checked = CheckSeeds(withBump); !checked) return core::Fail(checked.Error());
  for (int candidate = 255; candidate >= 0; --candidate) {
    bump = static_cast<std::uint8_t>(candidate);
    auto address = CreateProgramAddress(withBump, programId);
    if (address) return ProgramAddress{*address, bump};
  }
  return core::Fail("no bump seed gives an address off the curve");
}

}  // namespace vantry::chain
