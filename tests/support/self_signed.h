/*
 * Generates a P-256 key, fills in a certificate and signs it with that key, then writes both into
 * the caller's directory and hands back their paths.
 */
#pragma once
// A throw-away self-signed certificate for 127.0.0.1, written as PEM files, so a test can stand up an
// HTTPS server that a verifying client must refuse.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace test_support {

struct SelfSignedFiles {
  std::filesystem::path cert;
  std::filesystem::path key;
};

// The directory must already exist, since fopen creates no folders. Once the key is made both
// paths are set, even if signing or writing then fails, so use them only when this returns true.
inline bool WriteSelfSigned(const std::filesystem::path& dir, SelfSignedFiles& out) {
  EVP_PKEY* pkey = EVP_EC_gen("P-256");
  if (!pkey) return false;
  X509* x = X509_new();
  // X.509 versions count from zero, so 2 means v3, the version that allows extensions.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  X509_set_pubkey(x, pkey);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // The signature covers every field set above, so signing has to come last.
  bool ok = X509_sign(x, pkey, EVP_sha256()) > 0;
  out.cert = dir / "cert.pem";
  out.key = dir / "key.pem";
  if (ok) {
    FILE* f = std::fopen(out.cert.c_str(), "wb");
    ok = f && PEM_write_X509(f, x);
    if (f) std::fclose(f);
  }
  if (ok) {
    FILE* f = std::fopen(out.key.c_str(), "wb");
    ok = f && PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    if (f) std::fclose(f);
  }
  X509_free(x);
  EVP_PKEY_free(pkey);
  return ok;
}

}  // namespace test_support
