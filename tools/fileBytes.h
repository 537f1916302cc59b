// Little-endian serialisation for the data files, whatever the build machine's byte order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& bytes, uint16_t value);
void PutU32(Bytes& bytes, uint32_t value);
void PutF32(Bytes& bytes, float value);
void PutText(Bytes& bytes, const std::string& text);

// Throws std::runtime_error when the file cannot be written completely.
void WriteFileBytes(const std::string& path, const Bytes& bytes);
