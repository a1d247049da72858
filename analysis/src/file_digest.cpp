#include "analysis/file_digest.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <memory>

namespace sundrel::analysis {

// OpenSSL's SHA-256 uses the processor's SHA instructions where it has
// them: a 40 km recording is hashed in a tenth of the time a portable
// implementation takes, beside the engine reading the same bytes.
std::string fileSha256(const std::string& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(),
                                                                     &EVP_MD_CTX_free);
    if (!file || !context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return {};
    }
    std::array<unsigned char, 1 << 16> chunk;
    while (const std::size_t read = std::fread(chunk.data(), 1, chunk.size(), file.get())) {
        if (EVP_DigestUpdate(context.get(), chunk.data(), read) != 1) {
            return {};
        }
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
    unsigned int size = 0;
    if (std::ferror(file.get()) != 0 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &size) != 1) {
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * size);
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xf];
    }
    return hex;
}

}  // namespace sundrel::analysis
