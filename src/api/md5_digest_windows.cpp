#include <windows.h>
// windows.h first: bcrypt.h uses its types.
#include <bcrypt.h>

#include "api/md5_digest.h"

namespace tessaly {
namespace {

// One provider for the whole process, opened at first use; hashes made from
// it may run on several threads at once. Never closed: it lives as long as
// the process.
BCRYPT_ALG_HANDLE md5Provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&opened, BCRYPT_MD5_ALGORITHM, nullptr, 0))) {
      return BCRYPT_ALG_HANDLE{};
    }
    return opened;
  }();
  return provider;
}

}  // namespace

std::optional<Md5Digest> md5Digest(std::string_view bytes) {
  Md5Digest digest{};
  // Input is hashed in pieces, as the call takes a 32-bit length.
  constexpr std::size_t kPiece = 1u << 30;
  BCRYPT_HASH_HANDLE hash = nullptr;
  const BCRYPT_ALG_HANDLE provider = md5Provider();
  if (!provider || !BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0))) {
    return std::nullopt;
  }
  bool ok = true;
  for (std::size_t pos = 0; ok && pos < bytes.size(); pos += kPiece) {
    const std::string_view piece = bytes.substr(pos, kPiece);
    // The call only reads the input, though its parameter is not const.
    auto* input = reinterpret_cast<PUCHAR>(const_cast<char*>(piece.data()));
    ok = BCRYPT_SUCCESS(BCryptHashData(hash, input, static_cast<ULONG>(piece.size()), 0));
  }
  ok = ok && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest.data(), digest.size(), 0));
  BCryptDestroyHash(hash);
  if (!ok) return std::nullopt;
  return digest;
}

}  // namespace tessaly
