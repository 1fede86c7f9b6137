// Signed descriptions and checksums.
#include "platform/process.h"
#include "updater/core/signature.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace zib::updater {
namespace {

// Two key pairs are made: the second acts as the wrong key and the wrong signer in the table
// below.
TEST(UpdateSignature, SignAndVerify)
{
    std::string pk, sk, otherPk, otherSk;
    GenerateKeyPair(pk, sk);
    GenerateKeyPair(otherPk, otherSk);
    EXPECT_TRUE(IsPublicKey(pk));
    // IsPublicKey tells the two halves of a pair apart, so a secret key given where a public key
    // belongs is refused.
    EXPECT_FALSE(IsPublicKey(sk));
    const std::string text = "[COMMON]\r\nhomeurl=https://127.0.0.1/\r\n";
    const std::string sig = SignDetached(text, sk);
    // A signature is text of exactly 88 characters; the short case below keeps only its first 44.
    ASSERT_EQ(sig.size(), 88u);
    std::string why;
    EXPECT_TRUE(VerifyDetached(text, sig, pk, why)) << why;
    // Spaces before the signature and a CRLF after it must not spoil the check.
    EXPECT_TRUE(VerifyDetached(text, "  " + sig + "\r\n", pk, why)) << why;  // as a text file holds it

    std::string changed = text;
    // One byte is changed and the length is kept, so only the content differs from what was
    // signed.
    changed[3] = 'X';
    const struct {
        const char* what;
        std::string message, signature, key;
    } bad[] = {
        {"a changed description", changed, sig, pk},
        {"a longer description", text + " ", sig, pk},
        {"another key", text, sig, otherPk},
        {"another signer", text, SignDetached(text, otherSk), pk},
        {"no signature", text, "", pk},
        {"a malformed signature", text, "not base64 !", pk},
        {"a short signature", text, sig.substr(0, 44), pk},
        {"a malformed key", text, sig, "AAAA"},
    };
    // Each refused case is expected to leave a non-empty reason in why.
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_FALSE(VerifyDetached(b.message, b.signature, b.key, why));
        EXPECT_FALSE(why.empty());
    }
    // Signing that fails gives an empty string rather than a signature.
    EXPECT_EQ(SignDetached(text, pk), "");  // a public key cannot sign
}

TEST(UpdateSignature, Sha256)
{
    // Digests are expected as 64 lowercase hex digits; the empty input checks that zero bytes
    // still give a digest.
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTemporaryDir dir;
    const std::string file = dir.filePath("f").toStdString();
    std::string big(200'000, 'x');
    std::ofstream(file, std::ios::binary) << big;
    // A file of 200,000 bytes must give the same digest as the same bytes held in memory.
    EXPECT_EQ(Sha256OfFile(file), Sha256Hex(big));
    // Both a missing file and a folder give an empty string.
    EXPECT_EQ(Sha256OfFile(file + ".missing"), "");
    EXPECT_EQ(Sha256OfFile(dir.path().toStdString()), "");
    // Checksum text must be exactly 64 hex digits: upper case is accepted, but 63 digits or a
    // non-hex letter are not.
    EXPECT_TRUE(IsSha256Text(std::string(64, 'F')));
    EXPECT_FALSE(IsSha256Text(std::string(63, 'f')));
    EXPECT_FALSE(IsSha256Text(std::string(64, 'g')));
}

TEST(UpdateSignature, TheServicesSigningTool)
{
    QTemporaryDir dir;
    auto path = [&](const char* name) { return dir.filePath(name).toStdString(); };
    const std::string text = "[COMMON]\r\nhomeurl=https://127.0.0.1/\r\n";
    std::ofstream(path("qmUpdateInfo.ini"), std::ios::binary) << text;
    ASSERT_EQ(runProgram(ZIB_UPDSIGN, {"keygen", path("service.key"), path("service.pub")}), 0);
    // This second keygen reuses the existing service.key path, so the tool is expected to exit
    // nonzero.
    EXPECT_NE(runProgram(ZIB_UPDSIGN, {"keygen", path("service.key"), path("other.pub")}), 0);  // never overwritten
    // sign writes qmUpdateInfo.ini.sig next to the description, and that file is read back below.
    ASSERT_EQ(runProgram(ZIB_UPDSIGN, {"sign", path("service.key"), path("qmUpdateInfo.ini")}), 0);
    EXPECT_EQ(runProgram(ZIB_UPDSIGN, {"verify", path("service.pub"), path("qmUpdateInfo.ini")}), 0);
    auto read = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::string why;
    // The files the tool wrote are checked with the library's VerifyDetached, so the tool and the
    // updater must agree on the format of both the signature and the public key.
    EXPECT_TRUE(VerifyDetached(text, read(path("qmUpdateInfo.ini.sig")), read(path("service.pub")), why)) << why;
    struct stat st {};
    ASSERT_EQ(::stat(path("service.key").c_str(), &st), 0);
    // The secret key file must give no permission bits to group or others.
    EXPECT_EQ(st.st_mode & 077, 0u);
    // One space appended after signing must make the tool's verify exit nonzero.
    std::ofstream(path("qmUpdateInfo.ini"), std::ios::binary | std::ios::app) << " ";
    EXPECT_NE(runProgram(ZIB_UPDSIGN, {"verify", path("service.pub"), path("qmUpdateInfo.ini")}), 0);
}

}  // namespace
}  // namespace zib::updater
