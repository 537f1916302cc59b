#include "dataFiles.h"

#include <cstdio>

Bytes MeshFileBytes(const Mesh& mesh) {
    Bytes bytes;
    PutU32(bytes, uint32_t(mesh.vertices.size()));
    for (const ModelVertex& vertex : mesh.vertices) {
        for (float value : {vertex.position.x, vertex.position.y, vertex.position.z, vertex.normal.x, vertex.normal.y,
                            vertex.normal.z, vertex.u, vertex.v}) {
            PutF32(bytes, value);
        }
    }
    PutU32(bytes, uint32_t(mesh.indices.size()));
    for (uint16_t index : mesh.indices) {
        PutU16(bytes, index);
    }
    return bytes;
}

Bytes PpmBytes(const Image& image) {
    Bytes bytes;
    PutText(bytes, "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n");
    bytes.insert(bytes.end(), image.rgb.begin(), image.rgb.end());
    return bytes;
}

namespace {

// Six decimals keep the table readable and make the text immune to last-bit differences
// between compilers; "-0.000000" is written as "0.000000" for the same reason.
std::string FloatLiteral(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", double(value));
    std::string literal = text;
    if (literal == "-0.000000") {
        literal = "0.000000";
    }
    return literal + "f";
}

}  // namespace

std::string FrogHeaderText(const Mesh& mesh) {
    std::string text =
        "// The built-in frog: 812 vertices (position, normal, u, v) and 496 triangles.\n"
        "// Made by tools/generateData; do not edit, rebuild it with the target frog_model_header.\n"
        "#pragma once\n\n"
        "#include <cstdint>\n\n"
        "static const float frog_verts[] = {\n";
    for (const ModelVertex& vertex : mesh.vertices) {
        text += "   ";
        for (float value : {vertex.position.x, vertex.position.y, vertex.position.z, vertex.normal.x, vertex.normal.y,
                            vertex.normal.z, vertex.u, vertex.v}) {
            text += " " + FloatLiteral(value) + ",";
        }
        text += "\n";
    }
    text += "};\n\nstatic const uint16_t frog_indices[] = {\n";
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        text += "    " + std::to_string(mesh.indices[i]) + ", " + std::to_string(mesh.indices[i + 1]) + ", " +
                std::to_string(mesh.indices[i + 2]) + ",\n";
    }
    text += "};\n";
    return text;
}
