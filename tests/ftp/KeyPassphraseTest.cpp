#include "ftp/KeyPassphrase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ftp/FtpSession.h"
#include "support/SshTestServer.h"
#include "support/TempDir.h"

namespace tarnwick {
namespace {

constexpr const char* kPhrase = "correct horse";

// Makes a key with ssh-keygen: `options` choose its format, `phrase` protects it when not empty.
std::string MakeKey(const test::TempDir& dir, const std::string& name, const std::string& options,
                    const std::string& phrase) {
  std::string file = (dir.path() / name).string();
  const std::string command =
      "ssh-keygen -q " + options + " -N '" + phrase + "' -C test -f '" + file + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
  return file;
}

TEST(KeyPassphraseTest, TellsProtectedKeysOfEveryFormatFromOpenOnes) {
  const test::TempDir dir;
  struct Case {
    const char* name;
    const char* options;
    bool phrase;
  };
  for (const Case& c :
       {Case{"openssh", "-t ed25519", false}, Case{"openssh-protected", "-t ed25519", true},
        Case{"pem", "-t rsa -b 1024 -m PEM", false}, Case{"pem-protected", "-t rsa -b 1024 -m PEM", true},
        Case{"pkcs8-protected", "-t ecdsa -m PKCS8", true}}) {
    const std::string key = MakeKey(dir, c.name, c.options, c.phrase ? kPhrase : "");
    EXPECT_EQ(KeyNeedsPassphrase(key), c.phrase) << c.name;
    EXPECT_FALSE(KeyNeedsPassphrase(key + ".pub")) << c.name;
  }
  for (const char* text : {"", "-----BEGIN OPENSSH PRIVATE KEY-----\n-----END OPENSSH PRIVATE KEY-----\n",
                           "-----BEGIN OPENSSH PRIVATE KEY-----\n!!!!\n-----END OPENSSH PRIVATE KEY-----\n",
                           "Proc-Type: 4,ENCRYPTED but no key"}) {
    EXPECT_FALSE(PrivateKeyTextIsEncrypted(text)) << text;
  }
  EXPECT_FALSE(KeyNeedsPassphrase((dir.path() / "missing").string()));
}

TEST(KeyPassphraseTest, OnlyTheRightPassphraseUnlocksAProtectedKey) {
  std::string whyNot;
  const auto server = test::StartSshTestServer(whyNot);
  if (!server) GTEST_SKIP() << whyNot;
  const test::TempDir dir;
  const std::string key = MakeKey(dir, "protected", "-t ed25519", kPhrase);
  server->Authorize(key + ".pub");
  FtpConnectParams params = server->Account();
  params.keyFile = key;
  for (const auto& [phrase, accepted] : {std::pair<std::string, bool>{"", false}, {"wrong", false}, {kPhrase, true}}) {
    params.keyPassphrase = phrase;
    CFtpSession session;
    const Status connected = session.Connect(params);
    EXPECT_EQ(connected.ok(), accepted) << phrase << ": " << connected.ToString();
    if (!accepted) {
      EXPECT_EQ(connected.code(), StatusCode::Refused) << phrase;
    }
  }
}

TEST(KeyPassphraseTest, IsRememberedByKeyFileUntilForgotten) {
  RememberKeyPassphrase("/keys/a", "one");
  RememberKeyPassphrase("/keys/a", "two");
  EXPECT_EQ(RememberedKeyPassphrase("/keys/a"), "two");
  EXPECT_EQ(RememberedKeyPassphrase("/keys/b"), "");
  ForgetKeyPassphrase("/keys/a");
  EXPECT_EQ(RememberedKeyPassphrase("/keys/a"), "");
}

}  // namespace
}  // namespace tarnwick
