// Shared helpers for the unit tests: private temporary directories and
// whole-file byte access.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyntest {

// A fresh private directory, removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return mPath; }
    // Path of a file inside the directory.
    std::string File(const std::string& pName) const;

private:
    std::string mPath;
};

std::vector<uint8_t> ReadBytes(const std::string& pPath);
bool WriteBytes(const std::string& pPath, const std::vector<uint8_t>& pBytes);
std::string ReadText(const std::string& pPath);
bool WriteText(const std::string& pPath, const std::string& pText);

// Hex dump of the first differing region, empty when equal; for test messages.
std::string DescribeDifference(const std::vector<uint8_t>& pExpected, const std::vector<uint8_t>& pActual);

// Path of a fixture in tests/data.
std::string DataPath(const std::string& pName);

}  // namespace vyntest
