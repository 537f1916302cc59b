/*
 * Appends numbers to a byte vector by shifting, low byte first, and saves the finished vector to
 * disk in one go.
 */
#include "fileBytes.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

void PutU16(Bytes& bytes, uint16_t value) {
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

void PutU32(Bytes& bytes, uint32_t value) {
    PutU16(bytes, uint16_t(value));
    PutU16(bytes, uint16_t(value >> 16));
}

void PutF32(Bytes& bytes, float value) {
    uint32_t bits;
    // Copies the bit pattern; a pointer cast would break the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(bytes, bits);
}

void PutText(Bytes& bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    FILE* pFile = std::fopen(path.c_str(), "wb");
    if (pFile == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    size_t written = std::fwrite(bytes.data(), 1, bytes.size(), pFile);
    // Buffered data may reach the disk only now, so a failed close counts as a failed write.
    bool closed = std::fclose(pFile) == 0;
    if (written != bytes.size() || !closed) {
        throw std::runtime_error("cannot write " + path);
    }
}
