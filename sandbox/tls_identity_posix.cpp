/*
 * Gives the sandbox a fresh certificate authority and server certificate with OpenSSL, and runs
 * each TLS connection over memory BIOs instead of the socket. make builds two P-256 keys, a
 * self-signed authority and a server certificate it signs, and loads the server pair into one
 * SSL_CTX. Each TlsSession makes its own SSL from that context: receive drives the handshake and
 * then reads plaintext, and send works only once the handshake is done. Whatever the library
 * writes for the peer comes back in toSend.
 */
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "tls_identity.h"

namespace tessaly {
namespace {

// Certificates expire thirty days after they are made; notBefore is set an hour back, so a client
// clock a little behind still accepts them.
constexpr long kValidSeconds = 30L * 24 * 60 * 60;
constexpr std::size_t kReadBytes = 16 * 1024;

template <typename T, void (*Free)(T*)>
struct Freed {
  void operator()(T* object) const { Free(object); }
};
using Key = std::unique_ptr<EVP_PKEY, Freed<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freed<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Freed<BIO, BIO_free_all>>;

// The TLS library's last error as text, and its queue emptied.
std::string libraryError(const char* what) {
  std::string text = what;
  // Only the oldest queued error is described; the rest are cleared so they do not show up in a
  // later message.
  if (const unsigned long code = ERR_get_error(); code != 0) {
    char detail[256] = {};
    ERR_error_string_n(code, detail, sizeof detail);
    text += std::string(": ") + detail;
  }
  ERR_clear_error();
  return text;
}

bool addExtension(X509* certificate, X509V3_CTX& context, int nid, const std::string& value) {
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  if (extension == nullptr) return false;
  // The extension is freed here whether or not adding it succeeded.
  const bool added = X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

// A certificate for `key` named `commonName`, signed by `issuer` and its
// key, or self-signed when there is no issuer.
Certificate makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer,
                            EVP_PKEY* issuerKey,
                            const std::vector<std::pair<int, std::string>>& extensions) {
  Certificate certificate(X509_new());
  unsigned char serial[16] = {};
  if (!certificate || RAND_bytes(serial, sizeof serial) != 1) return nullptr;
  serial[0] &= 0x7F;  // a positive number
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  const bool serialSet =
      number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
  BN_free(number);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  // Version value 2 is X.509 v3, which the extensions below need; without an issuer the
  // certificate names itself as issuer.
  if (!serialSet || X509_set_version(certificate.get(), 2) != 1 ||
      !X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) ||
      !X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValidSeconds) ||
      X509_set_pubkey(certificate.get(), key) != 1 ||
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                                 0) != 1 ||
      X509_set_issuer_name(certificate.get(), issuer ? X509_get_subject_name(issuer) : name) != 1)
    return nullptr;
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // Naming issuer and subject lets "hash" and "keyid:always" be computed; for the self-signed
  // authority both are this certificate.
  X509V3_set_ctx(&context, issuer ? issuer : certificate.get(), certificate.get(), nullptr, nullptr,
                 0);
  for (const auto& [nid, value] : extensions)
    if (!addExtension(certificate.get(), context, nid, value)) return nullptr;
  // make passes the authority's key as issuerKey both times, so the authority signs itself and
  // then the server.
  if (X509_sign(certificate.get(), issuerKey, EVP_sha256()) <= 0) return nullptr;
  return certificate;
}

std::string pemOf(X509* certificate) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), certificate) != 1) return {};
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string subjectNames(const std::vector<std::string>& dnsNames) {
  std::string names = "IP:127.0.0.1";
  for (const std::string& dns : dnsNames) names += ",DNS:" + dns;
  return names;
}

}  // namespace

struct TlsIdentity::Context {
  std::unique_ptr<SSL_CTX, Freed<SSL_CTX, SSL_CTX_free>> server;
};

TlsIdentity::TlsIdentity(std::string authorityPem, std::unique_ptr<Context> context)
    : m_authorityPem(std::move(authorityPem)), m_context(std::move(context)) {}

TlsIdentity::~TlsIdentity() = default;

bool TlsIdentity::available() { return true; }

std::shared_ptr<const TlsIdentity> TlsIdentity::make(const std::vector<std::string>& dnsNames,
                                                     std::string& error) {
  // Both keys exist only in memory; the authority's key is freed when make returns, so nothing
  // more can be signed by it.
  const Key authorityKey(EVP_EC_gen("P-256"));
  const Key serverKey(EVP_EC_gen("P-256"));
  if (!authorityKey || !serverKey) {
    error = libraryError("cannot make the TLS keys");
    return nullptr;
  }
  // pathlen:0 lets the authority sign end certificates only, not further authorities.
  const Certificate authority = makeCertificate(
      authorityKey.get(), "Tessaly sandbox test authority", nullptr, authorityKey.get(),
      {{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
       {NID_key_usage, "critical,keyCertSign,cRLSign"},
       {NID_subject_key_identifier, "hash"}});
  // The server certificate is made only if the authority was, so the single check below covers
  // both failures.
  const Certificate server =
      authority
          ? makeCertificate(serverKey.get(), "Tessaly sandbox", authority.get(), authorityKey.get(),
                            {{NID_basic_constraints, "critical,CA:FALSE"},
                             {NID_key_usage, "critical,digitalSignature"},
                             {NID_ext_key_usage, "serverAuth"},
                             {NID_subject_key_identifier, "hash"},
                             {NID_authority_key_identifier, "keyid:always"},
                             {NID_subject_alt_name, subjectNames(dnsNames)}})
          : nullptr;
  if (!server) {
    error = libraryError("cannot make the sandbox's certificates");
    return nullptr;
  }
  auto context = std::make_unique<Context>();
  context->server.reset(SSL_CTX_new(TLS_server_method()));
  // TLS 1.2 is the lowest version accepted, and the private-key check confirms the key matches the
  // certificate loaded with it.
  if (!context->server ||
      SSL_CTX_set_min_proto_version(context->server.get(), TLS1_2_VERSION) != 1 ||
      SSL_CTX_use_certificate(context->server.get(), server.get()) != 1 ||
      SSL_CTX_use_PrivateKey(context->server.get(), serverKey.get()) != 1 ||
      SSL_CTX_check_private_key(context->server.get()) != 1) {
    error = libraryError("cannot set up the TLS server");
    return nullptr;
  }
  const std::string authorityPem = pemOf(authority.get());
  if (authorityPem.empty()) {
    error = libraryError("cannot write the authority's certificate");
    return nullptr;
  }
  return std::shared_ptr<const TlsIdentity>(new TlsIdentity(authorityPem, std::move(context)));
}

// After SSL_set_bio the ssl object owns both BIOs, so freeing ssl frees them too.
struct TlsSession::State {
  std::unique_ptr<SSL, Freed<SSL, SSL_free>> ssl;
  BIO* in = nullptr;   // the peer's bytes, owned by ssl
  BIO* out = nullptr;  // bytes for the peer, owned by ssl

  // Moves what the session wrote for the peer to `toSend`.
  void drain(std::string& toSend) const {
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    // The bytes are copied, then the output BIO is emptied so the next drain does not send them
    // again.
    if (size > 0) toSend.append(data, static_cast<std::size_t>(size));
    (void)BIO_reset(out);
  }
  // Whether a failed call only waits for more of the peer's bytes.
  bool waitsForBytes(int result) const {
    // Only SSL_ERROR_WANT_READ means more bytes are needed; a closed peer or a protocol error
    // gives any other reason. Clearing the queue lets the next call start clean.
    const int reason = SSL_get_error(ssl.get(), result);
    ERR_clear_error();
    return reason == SSL_ERROR_WANT_READ;
  }
};

TlsSession::TlsSession(const TlsIdentity& identity) : m_state(std::make_unique<State>()) {
  m_state->ssl.reset(SSL_new(identity.context().server.get()));
  m_state->in = BIO_new(BIO_s_mem());
  m_state->out = BIO_new(BIO_s_mem());
  // When any part cannot be made the session keeps no ssl, and receive and send then return false.
  if (!m_state->ssl || !m_state->in || !m_state->out) {
    BIO_free(m_state->in);
    BIO_free(m_state->out);
    m_state->ssl.reset();
    return;
  }
  // A drained memory BIO asks for more instead of reporting the end.
  BIO_set_mem_eof_return(m_state->in, -1);
  SSL_set_bio(m_state->ssl.get(), m_state->in, m_state->out);
  SSL_set_accept_state(m_state->ssl.get());
}

TlsSession::~TlsSession() = default;

bool TlsSession::receive(std::string_view bytes, std::string& plain, std::string& toSend) {
  State& s = *m_state;
  if (!s.ssl) return false;
  if (BIO_write(s.in, bytes.data(), static_cast<int>(bytes.size())) !=
      static_cast<int>(bytes.size()))
    return false;
  bool sound = true;
  // A handshake still in progress is advanced; a call that only wants more bytes leaves the
  // session sound.
  if (!SSL_is_init_finished(s.ssl.get())) {
    const int result = SSL_do_handshake(s.ssl.get());
    if (result != 1) sound = s.waitsForBytes(result);
  }
  // This also runs when the handshake finished during this call, so application data in the same
  // bytes is read at once, 16 KiB at a time, until the library wants more.
  while (sound && SSL_is_init_finished(s.ssl.get())) {
    char buffer[kReadBytes];
    const int got = SSL_read(s.ssl.get(), buffer, sizeof buffer);
    if (got <= 0) {
      sound = s.waitsForBytes(got);
      break;
    }
    plain.append(buffer, static_cast<std::size_t>(got));
  }
  // Output is drained even on failure, so an alert the library wrote still reaches the peer.
  s.drain(toSend);
  return sound;
}

bool TlsSession::send(std::string_view plain, std::string& toSend) {
  State& s = *m_state;
  if (!s.ssl || !SSL_is_init_finished(s.ssl.get())) return false;
  while (!plain.empty()) {
    // Written in pieces of at most 16 KiB: 40000 bytes go out as 16384, 16384 and 7232.
    const int chunk = static_cast<int>(std::min<std::size_t>(plain.size(), kReadBytes));
    const int written = SSL_write(s.ssl.get(), plain.data(), chunk);
    if (written <= 0) {
      ERR_clear_error();
      return false;
    }
    plain.remove_prefix(static_cast<std::size_t>(written));
    s.drain(toSend);
  }
  return true;
}

}  // namespace tessaly
