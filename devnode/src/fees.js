'use strict';
// Transaction fees as the runtime charges them: 5000 lamports per signature (the transaction's own and
// those the Ed25519/Secp256k1/Secp256r1 precompiles verify), plus the priority fee: the compute-unit
// price (ComputeBudget SetComputeUnitPrice, micro-lamports per unit) times the compute-unit limit,
// rounded up. Without SetComputeUnitLimit the limit is 3000 units per builtin instruction and 200000 per
// other instruction, at most 1.4 million, as in Agave 2.2.

const { PublicKey } = require('@solana/web3.js');

const LAMPORTS_PER_SIGNATURE = 5000;
const MAX_COMPUTE_UNITS = 1400000;
const COMPUTE_BUDGET = 'ComputeBudget111111111111111111111111111111';
const PRECOMPILES = new Set([
  'Ed25519SigVerify111111111111111111111111111', 'KeccakSecp256k11111111111111111111111111111', 'Secp256r1SigVerify1111111111111111111111111',
]);
// Programs that count 3000 units towards the default limit (the ones not migrated to BPF).
const BUILTINS = new Set([
  '11111111111111111111111111111111', COMPUTE_BUDGET, 'Vote111111111111111111111111111111111111111',
  'BPFLoaderUpgradeab1e11111111111111111111111', 'BPFLoader2111111111111111111111111111111111', 'BPFLoader1111111111111111111111111111111111',
  'LoaderV411111111111111111111111111111111111', ...PRECOMPILES,
]);

/**
 * Reads the compute-budget instructions of a message. instructions: [{programId (base58), data (Buffer)}].
 * Returns {unitPrice (bigint, micro-lamports), unitLimit (number), explicitLimit, precompileSignatures}.
 */
function computeBudgetOf(instructions) {
  let unitPrice = 0n;
  let explicitLimit = null;
  let builtins = 0;
  let others = 0;
  let precompileSignatures = 0;
  for (const ix of instructions) {
    if (BUILTINS.has(ix.programId)) builtins++; else others++;
    if (PRECOMPILES.has(ix.programId) && ix.data.length > 0) precompileSignatures += ix.data[0];
    if (ix.programId !== COMPUTE_BUDGET || ix.data.length === 0) continue;
    if (ix.data[0] === 2 && ix.data.length >= 5) explicitLimit = ix.data.readUInt32LE(1);
    if (ix.data[0] === 3 && ix.data.length >= 9) unitPrice = ix.data.readBigUInt64LE(1);
  }
  const defaultLimit = Math.min(MAX_COMPUTE_UNITS, builtins * 3000 + others * 200000);
  const unitLimit = explicitLimit === null ? defaultLimit : Math.min(MAX_COMPUTE_UNITS, explicitLimit);
  return { unitPrice, unitLimit, explicitLimit, precompileSignatures };
}

/** Lamports charged for a message with `signatures` signatures and these instructions. */
function feeOf(signatures, instructions) {
  const b = computeBudgetOf(instructions);
  const priority = (b.unitPrice * BigInt(b.unitLimit) + 999999n) / 1000000n;
  return LAMPORTS_PER_SIGNATURE * (signatures + b.precompileSignatures) + Number(priority);
}

/** The instructions of a web3.js (versioned) message as [{programId, data}], with lookups unresolved. */
function instructionsOf(message) {
  const keys = message.staticAccountKeys;
  return message.compiledInstructions.map((ix) => ({ programId: keys[ix.programIdIndex].toBase58(), data: Buffer.from(ix.data) }));
}

module.exports = { feeOf, computeBudgetOf, instructionsOf, LAMPORTS_PER_SIGNATURE, COMPUTE_BUDGET: new PublicKey(COMPUTE_BUDGET) };
