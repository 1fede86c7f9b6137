// The web service's side of signed updates: makes the key pair, prints the
// SHA256 lines of the files to publish, signs an update description and
// checks a signature.
//
//   zib_updsign keygen <secret key file> <public key file>
//   zib_updsign sha256 <file>...
//   zib_updsign sign <secret key file> <description> [<signature file>]
//   zib_updsign verify <public key file> <description> [<signature file>]
//
// Keys and signatures are Base64 text; the signature file defaults to the
// description's path + ".sig".  The secret key file is created with mode
// 0600 and never overwritten.
#include "updater/core/signature.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <unistd.h>

using namespace zib::updater;

namespace {

bool readFile(const char* path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeNew(const std::string& path, const std::string& text, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const std::string line = text + "\n";
    const bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size()) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool writeReplace(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text << "\n";
    return bool(out.flush());
}

int usage()
{
    std::fprintf(stderr,
                 "usage: zib_updsign keygen <secret key file> <public key file>\n"
                 "       zib_updsign sha256 <file>...\n"
                 "       zib_updsign sign <secret key file> <description> [<signature file>]\n"
                 "       zib_updsign verify <public key file> <description> [<signature file>]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    if (command == "keygen" && argc == 4) {
        std::string pk, sk;
        GenerateKeyPair(pk, sk);
        if (!writeNew(argv[2], sk, 0600)) {
            std::fprintf(stderr, "cannot create %s: %s\n", argv[2], std::strerror(errno));
            return 1;
        }
        if (!writeNew(argv[3], pk, 0644)) {
            std::fprintf(stderr, "cannot create %s: %s\n", argv[3], std::strerror(errno));
            return 1;
        }
        std::printf("PublicKey=%s\n", pk.c_str());
        return 0;
    }
    if (command == "sha256") {
        int status = 0;
        for (int i = 2; i < argc; ++i) {
            const std::string hash = Sha256OfFile(argv[i]);
            if (hash.empty()) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                status = 1;
                continue;
            }
            std::printf("%s: SHA256=%s\n", argv[i], hash.c_str());
        }
        return status;
    }
    if ((command == "sign" || command == "verify") && (argc == 4 || argc == 5)) {
        std::string key, description;
        if (!readFile(argv[2], key) || !readFile(argv[3], description)) {
            std::fprintf(stderr, "cannot read %s or %s\n", argv[2], argv[3]);
            return 1;
        }
        const std::string sigPath = argc == 5 ? argv[4] : std::string(argv[3]) + ".sig";
        if (command == "sign") {
            const std::string sig = SignDetached(description, key);
            if (sig.empty()) {
                std::fprintf(stderr, "%s is not a secret key\n", argv[2]);
                return 1;
            }
            if (!writeReplace(sigPath, sig)) {
                std::fprintf(stderr, "cannot write %s\n", sigPath.c_str());
                return 1;
            }
            return 0;
        }
        std::string sig, why;
        if (!readFile(sigPath.c_str(), sig)) {
            std::fprintf(stderr, "cannot read %s\n", sigPath.c_str());
            return 1;
        }
        if (!VerifyDetached(description, sig, key, why)) {
            std::fprintf(stderr, "not valid: %s\n", why.c_str());
            return 1;
        }
        std::printf("valid\n");
        return 0;
    }
    return usage();
}
