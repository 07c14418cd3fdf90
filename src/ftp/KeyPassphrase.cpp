#include "ftp/KeyPassphrase.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <map>

#include "app/Mutex.h"
#include "app/StringTable.h"
#include "formats/FileIo.h"

namespace tarnwick {

namespace {

constexpr std::string_view kOpenSshBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view kOpenSshEnd = "-----END OPENSSH PRIVATE KEY-----";
constexpr std::string_view kOpenSshMagic{"openssh-key-v1\0", 15};
// Key files are a few KB; a larger one is not a key (the file layer's limit, kKeyFileLimit).
constexpr std::size_t kMaxKeyFileBytes = kKeyFileLimit;

// The cipher name of an OpenSSH key: the first string after the magic, from the base64 body.
bool OpenSshKeyIsEncrypted(std::string_view text) {
  const std::size_t begin = text.find(kOpenSshBegin);
  const std::size_t end = text.find(kOpenSshEnd);
  if (begin == std::string_view::npos || end == std::string_view::npos || end < begin) return false;
  std::string base64;
  for (const char c : text.substr(begin + kOpenSshBegin.size(), end - begin - kOpenSshBegin.size())) {
    if (c != '\n' && c != '\r' && c != ' ' && c != '\t') base64.push_back(c);
  }
  // Only the head is needed: the magic, a length and a cipher name of at most a few dozen bytes.
  base64.resize(std::min<std::size_t>(base64.size() & ~std::size_t{3}, 128));
  if (base64.empty()) return false;
  unsigned char head[96];
  const int decoded =
      EVP_DecodeBlock(head, reinterpret_cast<const unsigned char*>(base64.data()), static_cast<int>(base64.size()));
  if (decoded < 0) return false;
  // The decoder counts the padding as bytes; they are not part of the key.
  const std::size_t padding = base64.size() - base64.find_last_not_of('=') - 1;
  if (static_cast<std::size_t>(decoded) < padding) return false;
  const std::string_view bytes(reinterpret_cast<const char*>(head), static_cast<std::size_t>(decoded) - padding);
  if (bytes.size() < kOpenSshMagic.size() + 4 || bytes.substr(0, kOpenSshMagic.size()) != kOpenSshMagic) return false;
  const auto* length = head + kOpenSshMagic.size();
  const std::uint32_t nameLength =
      (std::uint32_t{length[0]} << 24) | (std::uint32_t{length[1]} << 16) | (std::uint32_t{length[2]} << 8) | length[3];
  const std::size_t nameStart = kOpenSshMagic.size() + 4;
  if (nameLength > bytes.size() - nameStart) return false;
  return bytes.substr(nameStart, nameLength) != "none";
}

class PassphraseMemory {
 public:
  std::string Recall(const std::string& keyFile) {
    MutexLock lock(mutex_);
    const auto found = passphrases_.find(keyFile);
    return found == passphrases_.end() ? std::string() : found->second;
  }
  void Remember(const std::string& keyFile, const std::string& passphrase) {
    MutexLock lock(mutex_);
    Wipe(passphrases_[keyFile]) = passphrase;
  }
  void Forget(const std::string& keyFile) {
    MutexLock lock(mutex_);
    const auto found = passphrases_.find(keyFile);
    if (found == passphrases_.end()) return;
    Wipe(found->second);
    passphrases_.erase(found);
  }

 private:
  static std::string& Wipe(std::string& text) {
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
    return text;
  }

  Mutex mutex_;
  std::map<std::string, std::string> passphrases_ GUARDED_BY(mutex_);
};

PassphraseMemory& Memory() {
  static PassphraseMemory memory;
  return memory;
}

}  // namespace

bool PrivateKeyTextIsEncrypted(std::string_view text) {
  if (text.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string_view::npos) return true;
  if (text.find("PRIVATE KEY-----") != std::string_view::npos &&
      text.find("Proc-Type: 4,ENCRYPTED") != std::string_view::npos) {
    return true;
  }
  return OpenSshKeyIsEncrypted(text);
}

bool KeyNeedsPassphrase(const std::string& keyFile) {
  if (keyFile.empty()) return false;
  // Under the reading rule, so that a FIFO or device given as the key file cannot hang the caller.
  CFileDescriptor file;
  if (!OpenStoredFile(keyFile, kMaxKeyFileBytes, file).ok()) return false;
  std::string text(kMaxKeyFileBytes, '\0');
  const ssize_t got = ReadFull(file.get(), text.data(), text.size());
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  const bool encrypted = PrivateKeyTextIsEncrypted(text);
  OPENSSL_cleanse(text.data(), text.size());
  return encrypted;
}

std::string RememberedKeyPassphrase(const std::string& keyFile) { return Memory().Recall(keyFile); }

void RememberKeyPassphrase(const std::string& keyFile, const std::string& passphrase) {
  Memory().Remember(keyFile, passphrase);
}

void ForgetKeyPassphrase(const std::string& keyFile) { Memory().Forget(keyFile); }

bool UnlockKey(const std::string& keyFile, UserPrompts& prompts, std::string& passphrase) {
  passphrase = RememberedKeyPassphrase(keyFile);
  if (!passphrase.empty() || !KeyNeedsPassphrase(keyFile)) return true;
  if (!prompts.AskSecret(FormatString(IDS_KEY_PASSPHRASE_PROMPT, keyFile.c_str()), passphrase)) return false;
  RememberKeyPassphrase(keyFile, passphrase);
  return true;
}

}  // namespace tarnwick
