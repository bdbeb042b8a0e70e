/*
 * Turns instructions into a compiled message and converts that message to and from its wire bytes.
 * Compile gathers, merges and sorts the accounts, counts the header from the sorted list, then
 * replaces keys by their positions in it. Read goes the other way and passes what it read through
 * Sanitize before returning it. Signer and writable flags are not stored per key: they follow from
 * a key's position and the three header counts, so key order and header must change together.
 */
#include "chain/Message.h"

#include <algorithm>
#include <set>

#include "chain/ByteWriter.h"

namespace vantry::chain {

namespace {

constexpr std::size_t MaxAccountKeys = 256;  // indices are one byte

// Primary weight of a base58 character in English collation: digits before letters, case ignored.
int PrimaryWeight(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return 10 + (c - 'a');
  if (c >= 'A' && c <= 'Z') return 10 + (c - 'A');
  // Letters end at weight 35, so anything outside the alphabet sorts after them, and distinct
  // characters here get distinct weights.
  return 64 + static_cast<unsigned char>(c);  // not in the alphabet; keeps the order total
}

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

struct Entry {
  // Holds the flags merged over every mention of the key, not those of a single instruction.
  AccountMeta meta;
  std::string text;  // base58, computed once for sorting
};

// Merges duplicates into the first occurrence, as step 2 says.
std::vector<Entry> CollectAccounts(const PublicKey& feePayer, std::span<const TransactionInstruction> instructions) {
  std::vector<AccountMeta> metas;
  // Program ids are kept apart until all instruction accounts are in, because the first occurrence
  // of a key fixes its place before the sort.
  std::vector<PublicKey> programIds;
  for (const TransactionInstruction& instruction : instructions) {
    metas.insert(metas.end(), instruction.accounts.begin(), instruction.accounts.end());
    if (std::find(programIds.begin(), programIds.end(), instruction.programId) == programIds.end()) {
      programIds.push_back(instruction.programId);
    }
  }
  for (const PublicKey& programId : programIds) metas.push_back(AccountMeta::ReadOnly(programId));

  std::vector<Entry> unique;
  for (const AccountMeta& meta : metas) {
    auto same = std::find_if(unique.begin(), unique.end(), [&](const Entry& e) { return e.meta.key == meta.key; });
    if (same != unique.end()) {
      // Flags only ever gain rights: a key listed read-only in one instruction and writable in
      // another ends up writable for the whole message.
      same->meta.isSigner = same->meta.isSigner || meta.isSigner;
      same->meta.isWritable = same->meta.isWritable || meta.isWritable;
    } else {
      unique.push_back(Entry{meta, meta.key.ToBase58()});
    }
  }
  // This leaves four runs: writable signers, read-only signers, writable non-signers, read-only
  // non-signers. The header can describe the keys with three counts only because of this grouping.
  std::stable_sort(unique.begin(), unique.end(), [](const Entry& x, const Entry& y) {
    if (x.meta.isSigner != y.meta.isSigner) return x.meta.isSigner;
    if (x.meta.isWritable != y.meta.isWritable) return x.meta.isWritable;
    return Base58CollationLess(x.text, y.text);
  });
  auto payer = std::find_if(unique.begin(), unique.end(), [&](const Entry& e) { return e.meta.key == feePayer; });
  // The payer's merged entry is dropped in favour of this one, so it signs and is writable even if
  // the instructions list it as read-only or not at all. Its text can stay empty because sorting
  // is over.
  Entry front{AccountMeta::Writable(feePayer, true), std::string()};
  // Erasing and inserting, rather than swapping, keeps the sorted order of the other keys.
  if (payer != unique.end()) unique.erase(payer);
  unique.insert(unique.begin(), front);
  return unique;
}

// The key must be in the list: a missing one is not reported but yields the list's size cut to a
// byte. Compile meets this by looking up only keys that CollectAccounts gathered.
std::uint8_t IndexOf(const std::vector<PublicKey>& keys, const PublicKey& key) {
  return static_cast<std::uint8_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
}

// The limit is the largest value a 16-bit length can hold, 65535; Serialize narrows these counts
// to 16 bits without checking again.
core::Status CheckFits(std::size_t count, const char* what) {
  if (count > 0xFFFF) return core::Fail(std::string("too many ") + what + ": " + std::to_string(count));
  return core::Success();
}

core::Status Sanitize(const Message& message) {
  const std::size_t keys = message.accountKeys.size();
  const MessageHeader& h = message.header;
  if (h.numRequiredSignatures == 0) return core::Fail("message has no signer (no fee payer)");
  // Signers fill the front and read-only non-signers the back, so their sum may not exceed the key
  // count. This also keeps the subtraction in IsWritable from going below zero.
  if (std::size_t{h.numRequiredSignatures} + h.numReadonlyUnsignedAccounts > keys) {
    return core::Fail("message header counts exceed its account keys");
  }
  // Read-only signers are the last of the signers, so key 0 is writable only if they are fewer
  // than all signers: counts of 2 and 1 pass, 1 and 1 fail.
  if (h.numReadonlySignedAccounts >= h.numRequiredSignatures) {
    return core::Fail("message fee payer is not writable");
  }
  // The set drops repeats, so a smaller size than the key list means a duplicate.
  std::set<PublicKey> seen(message.accountKeys.begin(), message.accountKeys.end());
  if (seen.size() != keys) return core::Fail("message lists an account key twice");
  for (const CompiledInstruction& instruction : message.instructions) {
    if (instruction.programIdIndex == 0 || instruction.programIdIndex >= keys) {
      return core::Fail("instruction program index out of range");
    }
    for (std::uint8_t index : instruction.accountIndices) {
      if (index >= keys) return core::Fail("instruction account index out of range");
    }
  }
  return core::Success();
}

std::optional<CompiledInstruction> ReadInstruction(ByteReader& reader) {
  CompiledInstruction instruction;
  // Each read runs only if the one before it succeeded, so the single test of the last value
  // covers all five and the earlier ones can then be dereferenced.
  auto program = reader.U8();
  auto accountCount = program ? reader.CompactU16Length() : std::nullopt;
  auto accounts = accountCount ? reader.Take(*accountCount) : std::nullopt;
  auto dataSize = accounts ? reader.CompactU16Length() : std::nullopt;
  auto data = dataSize ? reader.Take(*dataSize) : std::nullopt;
  if (!data) return std::nullopt;
  instruction.programIdIndex = *program;
  instruction.accountIndices.assign(accounts->begin(), accounts->end());
  instruction.data.assign(data->begin(), data->end());
  return instruction;
}

}  // namespace

// Case counts only when everything else ties. "a" sorts before "B" by weight (10 against 11), "ab"
// before "AB1" by length, and "aB" before "Ab" because the first difference in case favours lower
// case. Equal strings return false, as a sort comparison requires.
bool Base58CollationLess(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int wa = PrimaryWeight(a[i]);
    const int wb = PrimaryWeight(b[i]);
    if (wa != wb) return wa < wb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  for (std::size_t i = 0; i < common; ++i) {
    if (IsUpper(a[i]) != IsUpper(b[i])) return !IsUpper(a[i]);
  }
  return false;
}

core::Result<Message> Message::Compile(const PublicKey& feePayer, std::span<const TransactionInstruction> instructions,
                                       const Blockhash& recentBlockhash) {
  if (auto fits = CheckFits(instructions.size(), "instructions"); !fits) return core::Fail(fits.Error());
  for (const TransactionInstruction& instruction : instructions) {
    // The runtime refuses a message whose program sits at index 0.
    if (instruction.programId == feePayer) return core::Fail("the fee payer cannot be an instruction's program");
  }
  const std::vector<Entry> entries = CollectAccounts(feePayer, instructions);
  if (entries.size() > MaxAccountKeys) {
    return core::Fail("too many accounts for one message: " + std::to_string(entries.size()) + " (at most 256)");
  }
  Message message;
  message.recentBlockhash = recentBlockhash;
  // With a fee payer, one writable non-signer and one program, the counts become 1 signer, 0
  // read-only signers and 1 read-only non-signer.
  for (const Entry& entry : entries) {
    message.accountKeys.push_back(entry.meta.key);
    if (entry.meta.isSigner) {
      ++message.header.numRequiredSignatures;
      if (!entry.meta.isWritable) ++message.header.numReadonlySignedAccounts;
    } else if (!entry.meta.isWritable) {
      ++message.header.numReadonlyUnsignedAccounts;
    }
  }
  for (const TransactionInstruction& instruction : instructions) {
    if (auto fits = CheckFits(instruction.accounts.size(), "instruction accounts"); !fits)
      return core::Fail(fits.Error());
    if (auto fits = CheckFits(instruction.data.size(), "instruction data bytes"); !fits)
      return core::Fail(fits.Error());
    CompiledInstruction compiled;
    compiled.programIdIndex = IndexOf(message.accountKeys, instruction.programId);
    // Repeated accounts are kept here, in the instruction's own order; only the key list is free
    // of duplicates.
    for (const AccountMeta& meta : instruction.accounts) {
      compiled.accountIndices.push_back(IndexOf(message.accountKeys, meta.key));
    }
    compiled.data = instruction.data;
    message.instructions.push_back(std::move(compiled));
  }
  return message;
}

core::Bytes Message::Serialize() const {
  ByteWriter out;
  out.U8(header.numRequiredSignatures).U8(header.numReadonlySignedAccounts).U8(header.numReadonlyUnsignedAccounts);
  out.CompactU16Length(static_cast<std::uint16_t>(accountKeys.size()));
  for (const PublicKey& key : accountKeys) out.Append(key.View());
  out.Append(recentBlockhash.View());
  out.CompactU16Length(static_cast<std::uint16_t>(instructions.size()));
  for (const CompiledInstruction& instruction : instructions) {
    out.U8(instruction.programIdIndex);
    out.CompactU16Length(static_cast<std::uint16_t>(instruction.accountIndices.size()));
    out.Append(instruction.accountIndices);
    out.CompactU16Length(static_cast<std::uint16_t>(instruction.data.size()));
    out.Append(instruction.data);
  }
  return std::move(out).Take();
}

// Stops right after the message and leaves the reader there, so a caller can have further data
// behind it.
core::Result<Message> Message::Read(ByteReader& reader) {
  Message message;
  auto required = reader.U8();
  // Tested before anything else is read, since with the high bit set this byte is not a signer
  // count.
  if (required && (*required & 0x80) != 0) return core::Fail("versioned transactions are not supported");
  auto readonlySigned = required ? reader.U8() : std::nullopt;
  auto readonlyUnsigned = readonlySigned ? reader.U8() : std::nullopt;
  auto keyCount = readonlyUnsigned ? reader.CompactU16Length() : std::nullopt;
  if (!keyCount) return core::Fail("message truncated in its header");
  message.header = MessageHeader{*required, *readonlySigned, *readonlyUnsigned};
  for (std::uint16_t i = 0; i < *keyCount; ++i) {
    auto key = reader.Value<PublicKey>();
    if (!key) return core::Fail("message truncated in its account keys");
    message.accountKeys.push_back(*key);
  }
  auto blockhash = reader.Value<Blockhash>();
  auto instructionCount = blockhash ? reader.CompactU16Length() : std::nullopt;
  if (!instructionCount) return core::Fail("message truncated at its blockhash");
  message.recentBlockhash = *blockhash;
  for (std::uint16_t i = 0; i < *instructionCount; ++i) {
    auto instruction = ReadInstruction(reader);
    if (!instruction) return core::Fail("message truncated in instruction " + std::to_string(i));
    message.instructions.push_back(std::move(*instruction));
  }
  // Runs last because the index checks need the complete key list and every instruction.
  if (auto sane = Sanitize(message); !sane) return core::Fail(sane.Error());
  return message;
}

core::Result<Message> Message::Parse(core::ByteView bytes) {
  ByteReader reader(bytes);
  auto message = Read(reader);
  // A failure from Read is passed on as it is; leftover bytes are reported only after a message
  // that read well.
  if (message && !reader.AtEnd()) return core::Fail("unexpected bytes after the message");
  return message;
}

// With 5 keys and header counts 2, 1, 1, key 0 is a writable signer, key 1 a read-only signer,
// keys 2 and 3 are writable and key 4 is read-only. An index past the end gives false.
bool Message::IsWritable(std::size_t index) const {
  if (index >= accountKeys.size()) return false;
  if (index < header.numRequiredSignatures)
    return index < std::size_t{header.numRequiredSignatures} - header.numReadonlySignedAccounts;
  return index < accountKeys.size() - header.numReadonlyUnsignedAccounts;
}

}  // namespace vantry::chain
