// What makesetup list tells about an installer's Authenticode signature: who
// signed it (the signer's certificate's subject and issuer), with which digest
// algorithm, and whether the digest that the signature carries matches the
// file as it is now. The digest is computed here (SHA-256 over the file
// without its checksum, its security directory entry and its certificate
// table); the signature's cryptography itself is not checked: that is what
// `osslsigncode verify` or Windows do.
#pragma once

#include <string>

struct SignatureReport {
  bool present = false;     // the file has a certificate table
  std::string problem;      // why the table cannot be read; empty when it can
  std::string algorithm;    // "SHA-256", "SHA-1", or the algorithm's OID
  bool checked = false;     // the digest could be computed (SHA-256)
  bool matches = false;
  std::string subject;      // "/CN=.../O=..."
  std::string issuer;
};

SignatureReport ReadSignature(const std::string& path);
