// The certificate table: WIN_CERTIFICATE records (u32 length, u16 revision,
// u16 type 2 for PKCS#7 signed data, the DER bytes). The signed data (RFC
// 2315) is walked only as far as needed: ContentInfo { signedData, [0] {
// version, digestAlgorithms, contentInfo { SpcIndirectData, [0] { data,
// DigestInfo { algorithm, digest } } }, [0] certificates, [1] crls?,
// signerInfos { { version, issuerAndSerialNumber, ... } } } }. The signer's
// certificate is the one whose serial number the first signer names.
#include "authenticode.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "package/pe_image.h"
#include "package/sha256.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One DER element: its tag and where its content lies.
struct Element {
  std::uint8_t tag = 0;
  // Points into the buffer being walked; nothing is copied, so an element must not outlive that
  // buffer. It stays null until Next fills it, which ReadSignedData uses to see that no signers
  // were found.
  const std::uint8_t* content = nullptr;
  std::size_t size = 0;
  const std::uint8_t* whole = nullptr;  // tag and length included
  std::size_t wholeSize = 0;
};

// Reads the next element of [p, end); false at the end or on a broken one.
bool Next(const std::uint8_t*& p, const std::uint8_t* end, Element& element) {
  // The shortest element is a tag and a zero length. After a failure p may already have moved into
  // the broken element, so the same list must not be read further.
  if (end - p < 2) return false;
  const std::uint8_t* start = p;
  std::uint8_t tag = *p++;
  std::size_t length = *p++;
  // In the long form the low seven bits count the length bytes that follow: 82 01 00 means 256. A
  // count of 0 (the indefinite form, which DER forbids) and counts above 4 are refused.
  if (length & 0x80) {
    int bytes = int(length & 0x7F);
    if (bytes == 0 || bytes > 4 || end - p < bytes) return false;
    length = 0;
    while (bytes-- > 0) length = (length << 8) | *p++;
  }
  // The length is compared with the bytes left instead of being added to p, so a huge length
  // cannot carry the pointer past the end.
  if (std::size_t(end - p) < length) return false;
  element = {tag, p, length, start, std::size_t(p - start) + length};
  p += length;
  return true;
}

// The children of a constructed element, in order.
struct Children {
  const std::uint8_t* p;
  const std::uint8_t* end;
  explicit Children(const Element& parent) : p(parent.content), end(parent.content + parent.size) {}
  // An element with the wrong tag is consumed all the same, so a caller cannot try again with
  // another tag. Optional fields are therefore taken with the overload below and told apart by
  // their tag.
  bool Take(Element& element, std::uint8_t tag) { return Next(p, end, element) && element.tag == tag; }
  bool Take(Element& element) { return Next(p, end, element); }
};

constexpr std::uint8_t Sequence = 0x30, Set = 0x31, Oid = 0x06, Integer = 0x02, OctetString = 0x04;
// Both are the constructed tag [0]. The first wraps a complete element, the second replaces the
// tag of the certificate set, whose children follow directly.
constexpr std::uint8_t Context0 = 0xA0, Implicit0 = 0xA0;

// Numbers are stored in groups of seven bits, high group first, with the top bit set on all but
// the last. The bytes 2A 86 48 give 42, read as "1.2", and then 6 * 128 + 72 = 840, so "1.2.840".
std::string OidText(const Element& oid) {
  std::string text;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < oid.size; ++i) {
    value = (value << 7) | (oid.content[i] & 0x7F);
    if (oid.content[i] & 0x80) continue;
    if (text.empty()) {
      // The first two numbers share one value, 40 * first + second. The first is at most 2, and
      // only under 2 may the second reach 40 or more, so 96 is "2.16" and not "2.0" or "3".
      unsigned first = value < 80 ? unsigned(value / 40) : 2;
      text = std::to_string(first) + "." + std::to_string(value - first * 40);
    } else {
      text += "." + std::to_string(value);
    }
    value = 0;
  }
  return text;
}

// "/CN=Name/O=Org" of an X.501 name.
std::string NameText(const Element& name) {
  static const std::pair<const char*, const char*> short_[] = {
      {"2.5.4.3", "CN"}, {"2.5.4.6", "C"}, {"2.5.4.7", "L"}, {"2.5.4.8", "ST"},
      {"2.5.4.10", "O"}, {"2.5.4.11", "OU"}, {"1.2.840.113549.1.9.1", "emailAddress"}};
  std::string text;
  Children sets(name);
  Element set;
  while (sets.Take(set, Set)) {
    Children pairs(set);
    Element pair;
    while (pairs.Take(pair, Sequence)) {
      Children parts(pair);
      Element oid, value;
      // A pair that cannot be read is left out and the rest of the name is still shown.
      if (!parts.Take(oid, Oid) || !parts.Take(value)) continue;
      std::string key = OidText(oid);
      // An OID that is not in the list keeps its dotted form as the key.
      for (const auto& [dotted, label] : short_)
        if (key == dotted) key = label;
      text += "/" + key + "=" + std::string(reinterpret_cast<const char*>(value.content), value.size);
    }
  }
  return text;
}

// The signer's subject and issuer: of the certificate with that serial number.
void FindSigner(const Element& certificates, const Element& serial, SignatureReport& report) {
  // The first match ends the search. Certificates that cannot be read are passed over, and without
  // a match subject and issuer stay empty.
  Children list(certificates);
  Element certificate;
  while (list.Take(certificate, Sequence)) {
    Children parts(certificate);
    Element tbs;
    if (!parts.Take(tbs, Sequence)) continue;
    Children fields(tbs);
    Element field, number, algorithm, issuer, validity, subject;
    if (!fields.Take(field)) continue;
    // The version is optional: when it is absent, the first field is already the serial number.
    if (field.tag == Context0) {
      if (!fields.Take(number, Integer)) continue;
    } else {
      number = field;
    }
    // Fields are found by position alone, so the algorithm and the validity must be taken too in
    // order to reach issuer and subject.
    if (!fields.Take(algorithm, Sequence) || !fields.Take(issuer, Sequence) ||
        !fields.Take(validity, Sequence) || !fields.Take(subject, Sequence))
      continue;
    // The sizes are compared first, which keeps memcmp inside both numbers.
    if (number.size == serial.size && std::memcmp(number.content, serial.content, serial.size) == 0) {
      report.subject = NameText(subject);
      report.issuer = NameText(issuer);
      return;
    }
  }
}

// Walks the signed data; the recorded digest goes to digest.
bool ReadSignedData(const std::uint8_t* data, std::size_t size, SignatureReport& report, Bytes& digest) {
  // Goes down one level at a time, each Children walking the element taken before it. Failure
  // means that the digest could not be reached; a signer that cannot be found is no failure and
  // only leaves the names empty.
  const std::uint8_t* p = data;
  Element info, type, wrapped, signedData;
  if (!Next(p, data + size, info) || info.tag != Sequence) return false;
  Children top(info);
  if (!top.Take(type, Oid) || OidText(type) != "1.2.840.113549.1.7.2" || !top.Take(wrapped, Context0))
    return false;
  Children inner(wrapped);
  if (!inner.Take(signedData, Sequence)) return false;
  Children fields(signedData);
  Element version, algorithms, content, certificates, signers;
  if (!fields.Take(version, Integer) || !fields.Take(algorithms, Set) || !fields.Take(content, Sequence))
    return false;

  Children contentParts(content);
  Element contentType, explicitContent, indirect;
  if (!contentParts.Take(contentType, Oid) || OidText(contentType) != "1.3.6.1.4.1.311.2.1.4" ||
      !contentParts.Take(explicitContent, Context0))
    return false;
  Children indirectParts(explicitContent);
  if (!indirectParts.Take(indirect, Sequence)) return false;
  Children spc(indirect);
  Element attribute, digestInfo, algorithm, value, algorithmOid;
  if (!spc.Take(attribute, Sequence) || !spc.Take(digestInfo, Sequence)) return false;
  Children digestParts(digestInfo);
  if (!digestParts.Take(algorithm, Sequence) || !digestParts.Take(value, OctetString)) return false;
  Children algorithmParts(algorithm);
  if (!algorithmParts.Take(algorithmOid, Oid)) return false;
  std::string oid = OidText(algorithmOid);
  // ReadSignature compares this text to decide whether it can compute the digest, so the spelling
  // "SHA-256" must agree there.
  report.algorithm = oid == "2.16.840.1.101.3.4.2.1" ? "SHA-256" : oid == "1.3.14.3.2.26" ? "SHA-1" : oid;
  // The size is not checked here; ReadSignature compares it with that of the computed digest.
  digest.assign(value.content, value.content + value.size);

  Element next;
  bool haveCertificates = false;
  while (fields.Take(next)) {
    // Certificates and revocation lists are both optional, so what follows is told by tag. The set
    // of digest algorithms has already been taken, so a set met here holds the signers.
    if (next.tag == Implicit0) {
      certificates = next;
      haveCertificates = true;
    } else if (next.tag == Set) {
      signers = next;
    }
  }
  Children signerList(signers);
  Element signer, signerVersion, issuerAndSerial;
  if (haveCertificates && signers.content && signerList.Take(signer, Sequence)) {
    Children signerParts(signer);
    if (signerParts.Take(signerVersion, Integer) && signerParts.Take(issuerAndSerial, Sequence)) {
      Children ids(issuerAndSerial);
      Element issuer, serial;
      if (ids.Take(issuer, Sequence) && ids.Take(serial, Integer)) FindSigner(certificates, serial, report);
    }
  }
  return true;
}

// Adds the file's bytes [from, to) to the hash.
bool HashRange(std::ifstream& file, std::uint64_t from, std::uint64_t to, Sha256& hash) {
  // Reading 1 MiB at a time keeps memory use independent of the installer's size.
  std::vector<char> chunk(1 << 20);
  file.clear();
  file.seekg(std::streamoff(from));
  while (from < to) {
    std::size_t take = std::size_t(std::min<std::uint64_t>(to - from, chunk.size()));
    if (!file.read(chunk.data(), std::streamsize(take))) return false;
    hash.Add(chunk.data(), take);
    from += take;
  }
  return true;
}

}  // namespace

SignatureReport ReadSignature(const std::string& path) {
  SignatureReport report;
  std::ifstream file(path, std::ios::binary);
  Bytes probe(PeProbeSize);
  file.read(reinterpret_cast<char*>(probe.data()), std::streamsize(probe.size()));
  // A file shorter than the probe is no error: the parser gets just the bytes that were read.
  probe.resize(std::size_t(file.gcount()));
  PeHeaders headers;
  // A file whose headers cannot be parsed and one without a signature give the same report: not
  // present, and no problem named.
  if (!ParsePeHeaders(probe.data(), std::uint32_t(probe.size()), headers) || !headers.HasCertificateTable())
    return report;
  report.present = true;

  Bytes table(headers.certificateSize);
  // The probe read may have run into the end of a short file, and seekg would fail while that
  // error state is set.
  file.clear();
  file.seekg(std::streamoff(headers.certificateOffset));
  // The record's header takes 8 bytes, and the fields read below rely on them being there.
  if (table.size() < 8 || !file.read(reinterpret_cast<char*>(table.data()), std::streamsize(table.size()))) {
    report.problem = "its certificate table cannot be read";
    return report;
  }
  // Little-endian. The top byte is widened before its shift, since as an int a value of 0x80 or
  // more would reach the sign bit.
  std::uint32_t length = table[0] | (table[1] << 8) | (table[2] << 16) | (std::uint32_t(table[3]) << 24);
  std::uint16_t type = std::uint16_t(table[6] | (table[7] << 8));
  Bytes recorded;
  // The length counts the 8 header bytes too, so the lower bound keeps length - 8 from wrapping
  // around. Only the first record of the table is looked at.
  if (length < 8 || length > table.size() || type != 2 ||
      !ReadSignedData(table.data() + 8, length - 8, report, recorded)) {
    report.problem = "its certificate table holds no Authenticode signature that can be read";
    return report;
  }
  // The signer and the algorithm are still reported, with checked left false and no problem set.
  if (report.algorithm != "SHA-256") return report;
  Sha256 hash;
  // The ranges are hashed in file order and step over the 4 bytes of the checksum and the 8 bytes
  // of the directory entry, both of which change when a signature is attached.
  bool read = HashRange(file, 0, headers.checksumAt, hash) &&
              HashRange(file, headers.checksumAt + 4, headers.securityEntryAt, hash) &&
              HashRange(file, headers.securityEntryAt + 8, headers.certificateOffset, hash);
  if (!read) {
    report.problem = "the file cannot be read to compute its digest";
    return report;
  }
  std::array<std::uint8_t, 32> computed = hash.Finish();
  // From here on, matches set to false means a real difference; while checked is false it says
  // nothing.
  report.checked = true;
  report.matches = recorded.size() == computed.size() &&
                   std::memcmp(recorded.data(), computed.data(), computed.size()) == 0;
  return report;
}
