// libFuzzer harness for one gem-farm record reader, chosen at build time: VANTRY_FUZZ_RECORD names the
// type, VANTRY_FUZZ_HEADER its header. The first input byte is the read offset, so offsets past the end are
// reached too. Besides not crashing or reading out of bounds, a successful read must consume no more than
// was there, and whatever it read must write back and read again as the same record.

#include <cstddef>
#include <cstdint>
#include <vector>

#include VANTRY_FUZZ_HEADER

namespace {

using Record = vantry::gemfarm::VANTRY_FUZZ_RECORD;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t offset = data[0];
  const vantry::core::ByteView bytes(data + 1, size - 1);
  Record read;
  auto consumed = Record::Deserialize(bytes, offset, read);
  if (!consumed) return 0;
  Check(offset <= bytes.size() && *consumed <= bytes.size() - offset);

  // Tags other than 1 come back as 0, and a negative Number128 is refused; otherwise the same record.
  std::vector<std::uint8_t> again(*consumed, 0);
  auto written = read.Serialize(again, 0);
  if (!written) return 0;
  Check(*written <= *consumed);
  Record reread;
  auto rereadSize = Record::Deserialize(again, 0, reread);
  Check(rereadSize.Ok() && *rereadSize == *written && reread == read);
  return 0;
}
