/*
 * Gives tests a temporary directory that cleans up after itself, whole-file reads and writes, and
 * a short hex report of where two byte buffers part. The text helpers go through the byte helpers,
 * which open files in binary mode, so line endings pass unchanged. Failures are not thrown: a file
 * that cannot be opened reads as empty, just like an empty file, and writes return false.
 */
#include "tests/support/testsupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyntest {

namespace {

// Removes children before their directory, since rmdir only takes an empty one. lstat does not
// follow links, so a link to a directory is unlinked and its target is left alone.
void RemoveTree(const std::string& pPath) {
    struct stat st;
    if (lstat(pPath.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* d = opendir(pPath.c_str())) {
            while (dirent* e = readdir(d)) {
                // Following these entries would recurse into the same directory again or climb to
                // its parent.
                if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
                RemoveTree(pPath + "/" + e->d_name);
            }
            closedir(d);
        }
        rmdir(pPath.c_str());
    } else {
        unlink(pPath.c_str());
    }
}

}  // namespace

TempDir::TempDir() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vyntest-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // mkdtemp rewrites the X's in place, hence the writable, null-terminated copy. On failure
    // mPath stays empty, and the destructor then removes nothing.
    if (mkdtemp(buf.data())) mPath = buf.data();
}

TempDir::~TempDir() {
    if (!mPath.empty()) RemoveTree(mPath);
}

std::string TempDir::File(const std::string& pName) const { return mPath + "/" + pName; }

std::vector<uint8_t> ReadBytes(const std::string& pPath) {
    std::vector<uint8_t> out;
    FILE* f = fopen(pPath.c_str(), "rb");
    if (!f) return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

bool WriteBytes(const std::string& pPath, const std::vector<uint8_t>& pBytes) {
    FILE* f = fopen(pPath.c_str(), "wb");
    if (!f) return false;
    // An empty vector skips fwrite, yet the file is still created or truncated by the open.
    bool ok = pBytes.empty() || fwrite(pBytes.data(), 1, pBytes.size(), f) == pBytes.size();
    // fclose comes first so that the file is closed even after a short write; it also reports
    // errors from flushing buffered data.
    return fclose(f) == 0 && ok;
}

std::string ReadText(const std::string& pPath) {
    std::vector<uint8_t> b = ReadBytes(pPath);
    return std::string(b.begin(), b.end());
}

bool WriteText(const std::string& pPath, const std::string& pText) {
    return WriteBytes(pPath, std::vector<uint8_t>(pText.begin(), pText.end()));
}

std::string DescribeDifference(const std::vector<uint8_t>& pExpected, const std::vector<uint8_t>& pActual) {
    size_t n = pExpected.size() < pActual.size() ? pExpected.size() : pActual.size();
    size_t i = 0;
    while (i < n && pExpected[i] == pActual[i]) ++i;
    if (i == n && pExpected.size() == pActual.size()) return std::string();
    char line[128];
    std::string out;
    snprintf(line, sizeof line, "sizes %zu/%zu, first difference at offset %zu\n", pExpected.size(), pActual.size(), i);
    out += line;
    // Starts up to 8 bytes before the difference: offset 20 shows bytes 12 to 35, offset 2 starts
    // at 0. A shorter buffer's row simply ends early.
    size_t from = i >= 8 ? i - 8 : 0;
    for (int which = 0; which < 2; ++which) {
        const std::vector<uint8_t>& v = which ? pActual : pExpected;
        out += which ? "actual:  " : "expected:";
        for (size_t k = from; k < from + 24 && k < v.size(); ++k) {
            snprintf(line, sizeof line, " %02x", v[k]);
            out += line;
        }
        out += "\n";
    }
    return out;
}

std::string DataPath(const std::string& pName) { return std::string(VYN_TEST_DATA_DIR) + "/" + pName; }

}  // namespace vyntest
