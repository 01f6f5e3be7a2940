// SPIR-V to GLSL 4.50 with SPIRV-Cross: separable programs, each stage's bindings in its own range,
// HLSL packing checked, and the container's signature and binding records.

#include <spirv_cross/spirv_glsl.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <unordered_set>

#include "shader_compiler/compile_stages.hpp"

namespace kelv::shaderc {

namespace {

// ---------------------------------------------------------------------------------------------
// Storage images that are only written lose their format, so one compute shader can write every
// target format (the GL equivalent of a typed UAV). Returns the variables to mark writeonly.

constexpr uint32_t OP_TYPE_IMAGE = 25;
constexpr uint32_t OP_TYPE_POINTER = 32;
constexpr uint32_t OP_VARIABLE = 59;
constexpr uint32_t OP_IMAGE_TEXEL_POINTER = 60;
constexpr uint32_t OP_LOAD = 61;
constexpr uint32_t OP_ACCESS_CHAIN = 65;
constexpr uint32_t OP_COPY_OBJECT = 83;
constexpr uint32_t OP_IMAGE_READ = 98;
constexpr uint32_t OP_IMAGE_SPARSE_READ = 320;
constexpr size_t SPIRV_HEADER_WORDS = 5;

std::vector<uint32_t> DropFormatOfWriteOnlyImages(std::vector<uint32_t>& spirv) {
  std::map<uint32_t, size_t> storageImageTypes;  // type id -> word index of its format operand
  std::map<uint32_t, uint32_t> pointee;          // pointer type id -> pointed-to type id
  std::map<uint32_t, uint32_t> variableType;     // variable id -> its pointer type id
  std::map<uint32_t, uint32_t> source;           // load/chain/copy result -> what it came from
  std::vector<uint32_t> readImages;              // ids read through OpImageRead and friends

  for (size_t at = SPIRV_HEADER_WORDS; at < spirv.size();) {
    const uint32_t op = spirv[at] & 0xFFFF, count = spirv[at] >> 16;
    if (count == 0 || at + count > spirv.size()) break;
    const uint32_t* w = &spirv[at];
    if (op == OP_TYPE_IMAGE && count >= 9 && w[7] == 2) storageImageTypes[w[1]] = at + 8;
    if (op == OP_TYPE_POINTER && count >= 4) pointee[w[1]] = w[3];
    if (op == OP_VARIABLE && count >= 4) variableType[w[2]] = w[1];
    if ((op == OP_LOAD || op == OP_ACCESS_CHAIN || op == OP_COPY_OBJECT) && count >= 4)
      source[w[2]] = w[3];
    if ((op == OP_IMAGE_READ || op == OP_IMAGE_SPARSE_READ || op == OP_IMAGE_TEXEL_POINTER) &&
        count >= 4)
      readImages.push_back(w[3]);
    at += count;
  }

  std::set<uint32_t> readVariables;
  for (uint32_t id : readImages) {
    for (int hops = 0; hops < 16 && source.count(id); ++hops) id = source[id];
    readVariables.insert(id);
  }

  // A type shared by a read and a written-only image keeps its format for both.
  std::map<uint32_t, std::vector<uint32_t>> variablesOfType;
  std::set<uint32_t> typesRead;
  for (const auto& [variable, pointerType] : variableType) {
    auto type = pointee.find(pointerType);
    if (type == pointee.end() || !storageImageTypes.count(type->second)) continue;
    variablesOfType[type->second].push_back(variable);
    if (readVariables.count(variable)) typesRead.insert(type->second);
  }
  std::vector<uint32_t> writeOnly;
  for (const auto& [type, variables] : variablesOfType) {
    if (typesRead.count(type)) continue;
    spirv[storageImageTypes[type]] = 0;  // ImageFormatUnknown
    writeOnly.insert(writeOnly.end(), variables.begin(), variables.end());
  }
  return writeOnly;
}

// ---------------------------------------------------------------------------------------------
// Constant blocks stay uniform buffers whose byte layout is the one the effects fill: HLSL
// packing. Two things can break that, and both are refused here, naming the member:
// - glslang's HLSL offsets differ from real HLSL packing after an array or a matrix (HLSL does not
//   pad their last element or column to 16 bytes, so a following scalar moves into that space);
// - GLSL can state explicit offsets (std140 with enhanced layouts) only where each member is
//   aligned as std140 wants and starts after the std140 end of the one before.

uint32_t RoundUp16(uint32_t value) { return (value + 15u) & ~15u; }

struct MemberLayout {
  uint32_t hlslSize = 0;       // bytes HLSL packing gives it (last register not padded)
  bool hlslNewRegister = false;  // arrays, matrices and structs start on a 16-byte boundary
  uint32_t std140Alignment = 4;
  uint32_t std140Size = 4;
};

class BlockLayoutCheck {
 public:
  explicit BlockLayoutCheck(const spirv_cross::Compiler& compiler) : _compiler(compiler) {}

  // Empty when the block keeps its HLSL layout in GLSL; otherwise the complaint naming the member.
  std::string Check(const spirv_cross::SPIRType& block, const std::string& name) {
    _error.clear();
    Struct(block, name);
    return _error;
  }

 private:
  MemberLayout Struct(const spirv_cross::SPIRType& type, const std::string& path) {
    uint32_t hlslEnd = 0, std140End = 0, alignment = 16;
    for (uint32_t i = 0; i < uint32_t(type.member_types.size()) && _error.empty(); ++i) {
      const std::string name = path + "." + _compiler.get_member_name(type.self, i);
      const MemberLayout layout =
          Member(type, i, _compiler.get_type(type.member_types[i]), name);
      if (!_error.empty()) break;

      uint32_t hlslOffset = hlslEnd;
      if (layout.hlslNewRegister || hlslOffset % 16 + layout.hlslSize > 16)
        hlslOffset = RoundUp16(hlslOffset);
      const uint32_t offset = _compiler.type_struct_member_offset(type, i);
      if (offset != hlslOffset) {
        Fail(name, "is at byte " + std::to_string(hlslOffset) +
                       " by HLSL packing but would be read from byte " + std::to_string(offset) +
                       "; pad the block explicitly");
        break;
      }
      if (offset % layout.std140Alignment != 0 || offset < std140End) {
        Fail(name, "at HLSL offset " + std::to_string(offset) +
                       " cannot be expressed in std140 layout (it needs " +
                       std::to_string(layout.std140Alignment) + "-byte alignment" +
                       (offset < std140End ? " and to start at or after offset " +
                                                 std::to_string(std140End)
                                           : std::string()) +
                       ")");
        break;
      }
      hlslEnd = offset + layout.hlslSize;
      std140End = offset + layout.std140Size;
      alignment = std::max(alignment, layout.std140Alignment);
    }
    return {hlslEnd, true, alignment, RoundUp16(std140End)};
  }

  MemberLayout Member(const spirv_cross::SPIRType& parent, uint32_t index,
                      const spirv_cross::SPIRType& type, const std::string& name) {
    using spirv_cross::SPIRType;
    if (!type.array.empty()) {
      uint32_t count = 1;
      for (uint32_t n : type.array) count *= n;
      const MemberLayout element = type.basetype == SPIRType::Struct
                                       ? Struct(_compiler.get_type(type.parent_type), name)
                                       : Plain(parent, index, type, name);
      const uint32_t stride = RoundUp16(element.std140Size);
      const uint32_t declared = _compiler.type_struct_member_array_stride(parent, index);
      if (_error.empty() && (declared != stride || declared != RoundUp16(element.hlslSize)))
        Fail(name, "has an array stride of " + std::to_string(declared) +
                       " bytes; HLSL and std140 both need " + std::to_string(stride));
      return {stride * (count - 1) + element.hlslSize, true, 16, stride * count};
    }
    if (type.basetype == SPIRType::Struct) return Struct(type, name);
    return Plain(parent, index, type, name);
  }

  MemberLayout Plain(const spirv_cross::SPIRType& parent, uint32_t index,
                     const spirv_cross::SPIRType& type, const std::string& name) {
    const uint32_t component = type.width / 8;
    if (type.columns > 1) {
      // Stored as a run of vectors, 16 bytes apart: columns, or rows when row-major.
      const bool rowMajor =
          _compiler.has_member_decoration(parent.self, index, spv::DecorationRowMajor);
      const uint32_t vectors = rowMajor ? type.vecsize : type.columns;
      const uint32_t width = (rowMajor ? type.columns : type.vecsize) * component;
      const uint32_t stride = _compiler.type_struct_member_matrix_stride(parent, index);
      if (stride != 16)
        Fail(name, "has a matrix stride of " + std::to_string(stride) + " bytes; 16 is needed");
      return {16 * (vectors - 1) + width, true, 16, 16 * vectors};
    }
    const uint32_t size = type.vecsize * component;
    const uint32_t alignment = type.vecsize == 1 ? component : type.vecsize == 2 ? 2 * component
                                                                                 : 4 * component;
    return {size, false, alignment, size};
  }

  void Fail(const std::string& name, const std::string& text) {
    if (_error.empty())
      _error = "constant block member '" + name + "' " + text +
               " (declare such fields as float4 and swizzle)";
  }

  const spirv_cross::Compiler& _compiler;
  std::string _error;
};

// ---------------------------------------------------------------------------------------------
// SPIR-V -> GLSL with the bindings moved into the stage's range.

// The HLSL register number of a resource, from the binding glslang gave it in its class's range.
bool RegisterOf(const spirv_cross::Compiler& compiler, spirv_cross::ID id, uint32_t base,
                uint32_t& slot) {
  const uint32_t binding = compiler.get_decoration(id, spv::DecorationBinding);
  slot = binding - base;
  return binding >= base && slot < REGISTER_CLASS_SIZE;
}

// "TEXCOORD3" -> ("TEXCOORD", 3), as Direct3D splits a semantic into name and index.
void SplitSemantic(const std::string& semantic, std::string& name, uint32_t& index) {
  size_t digits = semantic.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1]))) --digits;
  name = semantic.substr(0, digits);
  index = digits < semantic.size() ? uint32_t(std::stoul(semantic.substr(digits))) : 0;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
}

}  // namespace

bool TranslateToGlsl(const CompileInput& input, std::vector<uint32_t> spirv,
                     gpu::ShaderContainer& out, std::string& message) {
  using namespace spirv_cross;
  const std::vector<uint32_t> writeOnlyImages = DropFormatOfWriteOnlyImages(spirv);
  CompilerGLSL compiler(std::move(spirv));

  CompilerGLSL::Options options;
  options.version = 450;
  options.es = false;
  options.vulkan_semantics = false;
  options.separate_shader_objects = true;
  options.enable_420pack_extension = true;
  // SV_InstanceID does not include the base instance in Direct3D either, and this keeps the
  // program free of uniforms outside blocks.
  options.vertex.support_nonzero_base_instance = false;
  compiler.set_common_options(options);

  const uint32_t stageBase = uint32_t(input.stage) * BINDINGS_PER_STAGE;
  auto fail = [&](const std::string& text) {
    message = input.fileName + ": " + input.entry + ": " + text;
    return false;
  };

  for (uint32_t id : writeOnlyImages) compiler.set_decoration(id, spv::DecorationNonReadable);

  // Like Direct3D's bytecode, a stage keeps only the resources its entry point uses: every
  // global of the file would otherwise appear in every stage compiled from it.
  std::unordered_set<VariableID> active = compiler.get_active_interface_variables();
  const ShaderResources declared = compiler.get_shader_resources();
  for (const auto* list : {&declared.stage_inputs, &declared.stage_outputs})
    for (const Resource& variable : *list) active.insert(variable.id);

  const VariableID dummySampler = compiler.build_dummy_sampler_for_combined_images();
  compiler.build_combined_image_samplers();
  for (const CombinedImageSampler& combined : compiler.get_combined_image_samplers())
    active.insert(combined.combined_id);
  if (dummySampler != 0) active.insert(dummySampler);
  compiler.set_enabled_interface_variables(active);
  const ShaderResources resources = compiler.get_shader_resources(active);

  if (!resources.storage_buffers.empty())
    return fail("structured and byte-address buffers are not supported");

  auto badRegister = [&](const std::string& name, char kind, uint32_t slot) {
    return fail("'" + name + "' uses register " + kind + std::to_string(slot) + "; " + kind +
                "0.." + kind + std::to_string(BINDINGS_PER_STAGE - 1) + " are available");
  };

  for (const Resource& block : resources.uniform_buffers) {
    uint32_t slot = 0;
    if (!RegisterOf(compiler, block.id, REGISTER_BASE_B, slot) || slot >= BINDINGS_PER_STAGE)
      return badRegister(block.name, 'b', slot);
    const std::string error =
        BlockLayoutCheck(compiler).Check(compiler.get_type(block.base_type_id), block.name);
    if (!error.empty()) return fail(error);
    compiler.set_decoration(block.id, spv::DecorationBinding, stageBase + slot);
    out.bindings.push_back({BindingKind::ConstantBuffer, slot, 0, stageBase + slot});
  }

  uint32_t unit = 0;
  for (const CombinedImageSampler& combined : compiler.get_combined_image_samplers()) {
    if (unit >= BINDINGS_PER_STAGE)
      return fail("more than " + std::to_string(BINDINGS_PER_STAGE) +
                  " texture-sampler pairs in one stage");
    const std::string textureName = compiler.get_name(combined.image_id);
    const bool loaded = dummySampler != 0 && combined.sampler_id == dummySampler;
    uint32_t texture = 0, sampler = 0;
    if (!RegisterOf(compiler, combined.image_id, REGISTER_BASE_T, texture))
      return fail("texture '" + textureName + "' has no t register");
    if (!loaded && !RegisterOf(compiler, combined.sampler_id, REGISTER_BASE_S, sampler))
      return fail("sampler '" + compiler.get_name(combined.sampler_id) + "' has no s register");
    if (!loaded && sampler >= SAMPLER_SLOTS)
      return badRegister(compiler.get_name(combined.sampler_id), 's', sampler);
    compiler.set_decoration(combined.combined_id, spv::DecorationBinding, stageBase + unit);
    compiler.set_name(combined.combined_id,
                      textureName + (loaded ? std::string("_texel")
                                            : "_" + compiler.get_name(combined.sampler_id)));
    out.bindings.push_back({loaded ? BindingKind::LoadedTexture : BindingKind::SampledTexture,
                            texture, sampler, stageBase + unit});
    ++unit;
  }

  for (const Resource& image : resources.storage_images) {
    uint32_t slot = 0;
    if (!RegisterOf(compiler, image.id, REGISTER_BASE_U, slot) || slot >= BINDINGS_PER_STAGE)
      return badRegister(image.name, 'u', slot);
    compiler.set_decoration(image.id, spv::DecorationBinding, slot);
    out.bindings.push_back({BindingKind::Image, slot, 0, slot});
  }

  if (input.stage == ShaderStage::Vertex) {
    for (const Resource& attribute : resources.stage_inputs) {
      if (compiler.has_decoration(attribute.id, spv::DecorationBuiltIn)) continue;
      gpu::ShaderInput signature;
      const std::string& semantic =
          compiler.get_decoration_string(attribute.id, spv::DecorationHlslSemanticGOOGLE);
      if (semantic.empty()) return fail("vertex input '" + attribute.name + "' has no semantic");
      SplitSemantic(semantic, signature.semantic, signature.semanticIndex);
      signature.location = compiler.get_decoration(attribute.id, spv::DecorationLocation);
      out.inputs.push_back(signature);
    }
    std::sort(out.inputs.begin(), out.inputs.end(),
              [](const auto& a, const auto& b) { return a.location < b.location; });
  }

  try {
    out.glsl = compiler.compile();
  } catch (const CompilerError& error) {
    return fail(std::string("GLSL translation failed: ") + error.what());
  }
  return true;
}

}  // namespace kelv::shaderc
