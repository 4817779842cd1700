// The token file's own fixed values, kept in one place: the three 16-byte
// codes of the origin test and the section trailer, the seed of the block
// scrambling, the order of the time key, the place of the cipher key inside
// the key block and the password scrambling values. Files written with other
// values are not interchangeable with ours, so none of these may change.
#pragma once

#include <cstdint>

namespace KVynConstants {

// The maker's identity, scrambled into every section's "FileId".
inline uint8_t const* SourceCompanyId() {
    static const uint8_t sBytes[16] = {0x54, 0x6F, 0x6C, 0x76, 0x61, 0x6E, 0x65, 0x2D,
                                       0x56, 0x59, 0x4E, 0x2D, 0x91, 0x3C, 0xE7, 0x08};
    return sBytes;
}

// Mixing constant of the source check in a section footer.
inline uint8_t const* EncryptionCode() {
    static const uint8_t sBytes[16] = {0xB3, 0x1D, 0x7A, 0x52, 0xE9, 0x04, 0x6F, 0xC8,
                                       0x2B, 0x95, 0x3E, 0xD1, 0x60, 0xAC, 0x17, 0x4F};
    return sBytes;
}

// Marker closing every section trailer. Never all zeros, so padding cannot
// pass for it.
inline uint8_t const* ExtensionCode() {
    static const uint8_t sBytes[16] = {0xF8, 0x5A, 0x8C, 0x6A, 0xDE, 0xF5, 0xD9, 0x7E,
                                       0xEC, 0xE9, 0x0C, 0xE3, 0x75, 0x8F, 0x29, 0x0B};
    return sBytes;
}

// The 20 characters opening every binary file.
inline char const* BinaryMagic() { return "Tolvane VYN Binary  "; }

// The "Creator" text of the file header and of every section header.
inline char const* CreatorText() { return "VYN SDK/VYN Plugins build 20041027"; }

// Start value of the running byte of the 16-byte block scrambling.
const uint8_t kScrambleSeed = 0x5C;

// Time key: 16 decimal digits. Fields, in the order they appear in the key:
// minute (2), year (4), second (2), month (2), centiseconds (2), day (2),
// hour (2).
enum ETimeKeyField { kKeyMinute, kKeyYear, kKeySecond, kKeyMonth, kKeyCentisecond, kKeyDay, kKeyHour };
const int kTimeKeyOrder[7] = {kKeyMinute, kKeyYear, kKeySecond, kKeyMonth, kKeyCentisecond, kKeyDay, kKeyHour};

// Key block: 160 bytes (80 pseudo-random 16-bit numbers); the 16-byte cipher
// key is taken at this offset inside it.
const int kKeyBlockSize = 160;
const int kKeyOffsetInBlock = 52;

// Password scrambling: the first character is combined with the fixed byte,
// the others with the key text (cycled) and the previous stored character.
const uint8_t kPasswordFirstByte = 0xA7;
inline char const* PasswordKeyText() { return "Kv9rTq2W"; }

}  // namespace KVynConstants
