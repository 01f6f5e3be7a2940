/*
 * Turns a shader container into a flat byte array and back. Writer and reader walk the same fields
 * in the same order, numbers as four bytes and strings behind their length, with no tags or
 * padding between them. A change to one side therefore needs the same change in the other, and a
 * new version number, because the reader accepts only an exact match.
 */
#include "shader_format/shader_container.hpp"

#include <cstring>
#include <utility>

namespace kelv::gpu {

namespace {

constexpr char MAGIC[4] = {'O', 'V', 'S', 'H'};

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  // Shifting makes the order independent of the host: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void PutString(std::vector<uint8_t>& out, const std::string& text) {
  PutU32(out, uint32_t(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// Reads forward through the buffer; every read checks what is left first, so a length field that
// points past the end makes the reader fail instead of reading beyond the buffer.
struct Reader {
  const uint8_t* cursor;
  size_t left;

  bool U32(uint32_t& value) {
    if (left < 4) return false;
    value = uint32_t(cursor[0]) | uint32_t(cursor[1]) << 8 | uint32_t(cursor[2]) << 16 |
            uint32_t(cursor[3]) << 24;
    cursor += 4;
    left -= 4;
    return true;
  }

  bool String(std::string& value) {
    uint32_t length = 0;
    // When the length is too large, its own four bytes are already consumed, so a failed reader
    // cannot be resumed; callers give up at once.
    if (!U32(length) || length > left) return false;
    value.assign(reinterpret_cast<const char*>(cursor), length);
    cursor += length;
    left -= length;
    return true;
  }
};

// Smallest encoded sizes, used to refuse element counts the remaining bytes cannot hold before
// reserving memory for them.
constexpr size_t MIN_INPUT_BYTES = 12;
// Four u32 fields, with nothing of variable length, so this size is exact.
constexpr size_t BINDING_BYTES = 16;

}  // namespace

std::vector<uint8_t> WriteShaderContainer(const ShaderContainer& container) {
  std::vector<uint8_t> out(MAGIC, MAGIC + 4);
  PutU32(out, SHADER_CONTAINER_VERSION);
  PutU32(out, uint32_t(container.stage));
  PutU32(out, uint32_t(container.inputs.size()));
  for (const ShaderInput& input : container.inputs) {
    PutString(out, input.semantic);
    PutU32(out, input.semanticIndex);
    PutU32(out, input.location);
  }
  PutU32(out, uint32_t(container.bindings.size()));
  for (const ShaderBinding& binding : container.bindings) {
    PutU32(out, uint32_t(binding.kind));
    PutU32(out, binding.slot);
    PutU32(out, binding.samplerSlot);
    PutU32(out, binding.glBinding);
  }
  PutString(out, container.glsl);
  return out;
}

bool ReadShaderContainer(const void* data, size_t size, ShaderContainer& out) {
  if (data == nullptr || size < sizeof(MAGIC) || std::memcmp(data, MAGIC, sizeof(MAGIC)) != 0)
    return false;
  Reader reader{static_cast<const uint8_t*>(data) + sizeof(MAGIC), size - sizeof(MAGIC)};

  uint32_t version = 0, stage = 0, count = 0;
  if (!reader.U32(version) || version != SHADER_CONTAINER_VERSION) return false;
  // Compute is the highest stage, so 4 is refused before the cast; a stage added after it must
  // move this bound.
  if (!reader.U32(stage) || stage > uint32_t(ShaderStage::Compute)) return false;

  ShaderContainer result;
  result.stage = ShaderStage(stage);
  // An input with an empty name still takes 12 bytes: length, index and location. With 30 bytes
  // left, 30 / 12 gives 2, so a count of 3 is refused. Dividing, unlike multiplying the count,
  // cannot overflow.
  if (!reader.U32(count) || count > reader.left / MIN_INPUT_BYTES) return false;
  result.inputs.resize(count);
  for (ShaderInput& input : result.inputs) {
    if (!reader.String(input.semantic) || !reader.U32(input.semanticIndex) ||
        !reader.U32(input.location))
      return false;
  }

  if (!reader.U32(count) || count > reader.left / BINDING_BYTES) return false;
  result.bindings.resize(count);
  for (ShaderBinding& binding : result.bindings) {
    uint32_t kind = 0;
    // Image is the last kind, and this bound has to follow the enum too.
    if (!reader.U32(kind) || kind > uint32_t(BindingKind::Image)) return false;
    binding.kind = BindingKind(kind);
    if (!reader.U32(binding.slot) || !reader.U32(binding.samplerSlot) ||
        !reader.U32(binding.glBinding))
      return false;
  }

  if (!reader.String(result.glsl)) return false;
  // Trailing bytes mean the file is not what it claims to be.
  if (reader.left != 0) return false;
  // Every failure returns before this move, so the caller's container keeps its old contents
  // unless the whole buffer parsed.
  out = std::move(result);
  return true;
}

}  // namespace kelv::gpu
