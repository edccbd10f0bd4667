// mirelo-package-signer: builds the stand-in installer package and signs files.
//
//   mirelo-package-signer pack --installer PROGRAM --payload-dir DIR [--pad-to BYTES] [--install-key KEY]
//                              --out FILE
//   mirelo-package-signer sign --key KEY.pem --cert CERT.pem [--key ... --cert ...] --in FILE --out FILE

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "standin/signer/package_packer.h"
#include "standin/signer/package_signer.h"

namespace {

// Returned for every malformed command line, so a caller can tell it apart from a pack or sign
// that failed, which returns EXIT_FAILURE.
constexpr int kUsageError = 2;

int usage() {
    std::fprintf(stderr,
                 "usage: mirelo-package-signer pack --installer PROGRAM --payload-dir DIR [--pad-to BYTES] "
                 "[--install-key KEY] --out FILE\n"
                 "       mirelo-package-signer sign --key KEY.pem --cert CERT.pem [--key K --cert C]... "
                 "--in FILE --out FILE\n");
    return kUsageError;
}

// The "--name value" pairs after the command; repeated names keep every value in order.
bool readOptions(int argc, char** argv, std::multimap<std::string, std::string>& options) {
    // Starts at index 2 to skip the program and the command. Every name must begin with "--" and
    // be followed by a value: "pack --out" fails because i + 1 equals argc, and a bare word such
    // as "x" fails the prefix test.
    for (int i = 2; i < argc; i += 2) {
        const std::string name = argv[i];
        if (name.rfind("--", 0) != 0 || i + 1 >= argc)
            return false;
        options.emplace(name.substr(2), argv[i + 1]);
    }
    return true;
}

// A multimap inserts each equal key after the existing ones, so the values come back in
// command-line order. sign() relies on this to pair its keys with its certificates.
std::vector<std::string> all(const std::multimap<std::string, std::string>& options,
                             const std::string& name) {
    std::vector<std::string> values;
    const auto [first, last] = options.equal_range(name);
    for (auto it = first; it != last; ++it)
        values.push_back(it->second);
    return values;
}

// The one value of `name`; false when it is missing or given twice.
bool one(const std::multimap<std::string, std::string>& options, const std::string& name,
         std::string& value) {
    const std::vector<std::string> values = all(options, name);
    if (values.size() != 1)
        return false;
    value = values.front();
    return true;
}

int pack(const std::multimap<std::string, std::string>& options) {
    standin::PackOptions pack;
    std::string padTo;
    // The count check rejects unknown options. The three required names plus any "pad-to" and
    // "install-key" entries must make up every entry: "--installer a --payload-dir b --out c --foo
    // d" has 4 entries against an expected 3. A repeated "install-key" fails one() in this same
    // condition, while a repeated "pad-to" passes the count and fails one() below.
    if (!one(options, "installer", pack.installer) || !one(options, "payload-dir", pack.payloadDir) ||
        !one(options, "out", pack.out) ||
        options.size() != 3 + options.count("pad-to") + options.count("install-key") ||
        (options.count("install-key") != 0 && !one(options, "install-key", pack.installKey)))
        return usage();
    if (options.count("pad-to") != 0) {
        char* end = nullptr;
        // The explicit empty test is needed because strtoull on "" leaves end pointing at the
        // terminator, which the check below would accept. A minus sign is rejected beforehand
        // because strtoull would negate the value rather than fail.
        if (!one(options, "pad-to", padTo) || padTo.empty() || padTo.find('-') != std::string::npos)
            return usage();
        pack.padTo = std::strtoull(padTo.c_str(), &end, 10);
        // Trailing characters such as "10k" leave end pointing at "k", so the command line is
        // rejected.
        if (*end != '\0')
            return usage();
    }
    std::string why;
    if (!standin::packPackage(pack, &why)) {
        std::fprintf(stderr, "pack: %s\n", why.c_str());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

int sign(const std::multimap<std::string, std::string>& options) {
    std::string in;
    std::string out;
    const std::vector<std::string> keys = all(options, "key");
    const std::vector<std::string> certificates = all(options, "cert");
    // Keys and certificates are paired by position among their own kind: the i-th --key goes with
    // the i-th --cert however the two are interleaved. The total must be the two single options
    // plus two per pair, so two pairs mean 6 entries, and any other option breaks the count.
    if (!one(options, "in", in) || !one(options, "out", out) || keys.empty() ||
        keys.size() != certificates.size() || options.size() != 2 + keys.size() * 2)
        return usage();
    std::vector<standin::SigningKey> signing;
    for (std::size_t i = 0; i < keys.size(); ++i)
        signing.push_back({keys[i], certificates[i]});
    std::string why;
    if (!standin::signPackage(in, out, signing, &why)) {
        std::fprintf(stderr, "sign: %s\n", why.c_str());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
    std::multimap<std::string, std::string> options;
    // Options are parsed before the command is checked, so both commands share the same "--name
    // value" grammar.
    if (argc < 2 || !readOptions(argc, argv, options))
        return usage();
    const std::string command = argv[1];
    if (command == "pack")
        return pack(options);
    if (command == "sign")
        return sign(options);
    return usage();
}
