/*
 * Decodes one raw record into an InputVertex by following the layout's offsets, leaving the
 * defaults where the format has no such field.
 */
#include "d3d9/vertex_input.h"

#include <cstring>

namespace d3d9::pipeline {
namespace {

float ReadFloat(const std::uint8_t* at) {
  float value;
  // Copying the bytes works at any alignment, which reading through a cast float pointer would not
  // guarantee.
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

InputVertex ReadVertex(const VertexLayout& layout, const std::uint8_t* record) {
  InputVertex vertex;
  const int positionFloats = layout.pretransformed ? 4 : 3;
  for (int i = 0; i < positionFloats; ++i) vertex.position[i] = ReadFloat(record + 4 * i);
  // A negative offset means the record has no diffuse, so white stays.
  if (layout.diffuseOffset >= 0) {
    std::memcpy(&vertex.diffuse, record + layout.diffuseOffset, sizeof vertex.diffuse);
  }
  vertex.texturePairs = layout.texturePairs;
  for (int set = 0; set < layout.texturePairs; ++set) {
    const std::uint8_t* at = record + layout.texOffsets[set];
    vertex.tex[set][0] = ReadFloat(at);
    vertex.tex[set][1] = layout.texComponents[set] > 1 ? ReadFloat(at + 4) : 0.0f;
  }
  return vertex;
}

}  // namespace d3d9::pipeline
