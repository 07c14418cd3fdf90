// The checks that keep names from outside in their place: a server's listed name, an archive entry
// name, a temporary file's name and the escaping of control bytes for a terminal; and the look at a
// private key file the user named. Each decision is checked against what it promises, worked out
// here a second way.
//
// In the input, "@" stands for this machine's mark in temporary names, so that the fuzzer can reach
// names that this machine could have written.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include "app/ControlCharacters.h"

#include "engine/RemoteListing.h"
#include "formats/PartFile.h"
#include "ftp/KeyPassphrase.h"
#include "zip/ZipEntryHeader.h"

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The parts of `text` between the separators, empty parts included.
std::vector<std::string> Split(const std::string& text, const std::string& separators) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (separators.find(c) != std::string::npos) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

void CheckRemoteName(const std::string& name) {
  const bool usable = tarnwick::IsUsableRemoteName(name);
  // No file system here holds a name over 255 bytes: such a name is refused before any command.
  bool expected = !name.empty() && name != "." && name != ".." && name.size() <= 255;
  for (const char c : name) {
    if (c == '/' || c == '\0' || IsControl(static_cast<unsigned char>(c))) expected = false;
  }
  if (usable != expected) abort();
  // A usable name without a backslash is a usable archive entry below any folder: the zip job
  // never refuses what the listing took.
  if (usable && name.find('\\') == std::string::npos && !tarnwick::IsSafeEntryName("dir/" + name)) abort();
}

void CheckEntryName(const std::string& name) {
  const bool safe = tarnwick::IsSafeEntryName(name);
  bool expected = !name.empty() && name.front() != '/' && name.front() != '\\';
  // A reader may split at "/", at "\" or at both: no way of splitting may give a "..".
  for (const char* separators : {"/", "\\", "/\\"}) {
    for (const std::string& part : Split(name, separators)) {
      if (part == "..") expected = false;
    }
  }
  if (safe != expected) abort();
}

// The mark this machine puts into its temporary names (the 8 hex digits after the process id).
const std::string& MachineMark() {
  static const std::string mark = [] {
    const std::string name = tarnwick::TemporaryNameBeside("x");
    const std::vector<std::string> parts = Split(name, "-");
    if (parts.size() != 4 || parts[2].size() != 8) abort();
    return parts[2];
  }();
  return mark;
}

bool IsDecimal(const std::string& text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

void CheckTemporaryName(const std::string& name) {
  // Our own temporary names are never stale while we run.
  if (tarnwick::IsStaleTemporaryName(tarnwick::TemporaryNameBeside("folder/t").substr(7))) abort();
  if (!tarnwick::IsStaleTemporaryName(name)) return;
  // A stale name is exactly one this machine writes: ".tarnwick-<pid>-<mark>-<n>.part", with a
  // process id that a process can have and that is not ours. Anything else is not ours to remove.
  const std::string prefix = ".tarnwick-", suffix = ".part";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    abort();
  }
  const std::vector<std::string> parts =
      Split(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()), "-");
  if (parts.size() != 3 || !IsDecimal(parts[0]) || parts[1] != MachineMark() || !IsDecimal(parts[2])) abort();
  if (parts[0].size() > 10 || std::stoll(parts[0]) > 0x7FFFFFFF || std::stoll(parts[0]) == ::getpid()) abort();
}

// Reverses EscapeControlCharacters: "\\" is a backslash, "\xNN" the byte NN.
std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (i + 3 < text.size() && text[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      abort();  // a lone backslash: the escaping would be ambiguous
    }
  }
  return out;
}

void CheckEscaping(const std::string& text) {
  const std::string escaped = tarnwick::EscapeControlCharacters(text);
  for (const char c : escaped) {
    if (IsControl(static_cast<unsigned char>(c))) abort();
  }
  if (Unescape(escaped) != text) abort();
  const std::string message = tarnwick::EscapeControlCharactersInMessage(text);
  std::size_t lineFeeds = 0;
  for (const char c : message) {
    if (c == '\n') {
      ++lineFeeds;
    } else if (IsControl(static_cast<unsigned char>(c))) {
      abort();
    }
  }
  std::size_t inputLineFeeds = 0;
  for (const char c : text) inputLineFeeds += c == '\n';
  if (lineFeeds != inputLineFeeds) abort();
}

}  // namespace

// Any text is looked at safely and only a key's markers can make it encrypted; an OpenSSH key made
// of the input is encrypted exactly when its cipher name is there and not "none".
void CheckKeyText(const std::string& raw) {
  const bool encrypted = tarnwick::PrivateKeyTextIsEncrypted(raw);
  if (raw.find("ENCRYPTED") == std::string::npos && raw.find("OPENSSH PRIVATE KEY") == std::string::npos && encrypted) {
    std::abort();
  }
  const std::string body = std::string("openssh-key-v1\0", 15) + raw;
  std::string base64(4 * ((body.size() + 2) / 3) + 1, '\0');
  base64.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                                         reinterpret_cast<const unsigned char*>(body.data()),
                                                         static_cast<int>(body.size()))));
  std::string key = "-----BEGIN OPENSSH PRIVATE KEY-----\n";
  for (std::size_t at = 0; at < base64.size(); at += 70) key += base64.substr(at, 70) + "\n";
  key += "-----END OPENSSH PRIVATE KEY-----\n";
  // Only the first 96 bytes of a key are looked at: the magic (15), the length (4) and the name.
  bool expected = false;
  if (raw.size() >= 4) {
    const std::size_t length = (std::size_t{static_cast<unsigned char>(raw[0])} << 24) |
                               (std::size_t{static_cast<unsigned char>(raw[1])} << 16) |
                               (std::size_t{static_cast<unsigned char>(raw[2])} << 8) |
                               static_cast<unsigned char>(raw[3]);
    const std::size_t seen = std::min<std::size_t>(raw.size(), 96 - 15);
    expected = length <= seen - 4 && raw.substr(4, length) != "none";
  }
  if (tarnwick::PrivateKeyTextIsEncrypted(key) != expected) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  std::string name;
  for (const char c : raw) {
    if (c == '@') {
      name += MachineMark();
    } else {
      name += c;
    }
  }
  CheckRemoteName(raw);
  CheckEntryName(raw);
  CheckTemporaryName(name);
  CheckEscaping(raw);
  CheckKeyText(raw);
  return 0;
}
