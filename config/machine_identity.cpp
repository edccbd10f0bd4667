/*
 * Implements the identifier pieces. sealPcid appends three characters taken at the cipher's check
 * positions, enciphers the result with AESUtils and encodes it in Base64; unsealPcid reverses
 * these steps and compares the check characters. readIdentityFile decodes a UTF-16 file under a
 * per-user flock shared with other writers. timeSeededDigits is the last fallback.
 */
#include "config/machine_identity.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "base/log/log.h"
#include "config/aes_utils.h"
#include "utility/base64.h"
#include "utility/text_convert.h"
#include "utility/ufile.h"
#include "utility/unique_fd.h"

namespace {

constexpr size_t kMinPcidLength = 30;
constexpr size_t kIdentityFileBytes = 128;
constexpr char kIdentityLockName[] = "{0FD6A4D5-64F8-4417-8717-FDCFAC4728AE}.lock";

// Positions are not bounds-checked, so the text must reach each one; the callers first require at
// least 30 characters.
std::string checkCharacters(const std::string& text, const std::array<int, 3>& positions) {
    std::string check;
    for (int position : positions)
        check += text[static_cast<size_t>(position)];
    return check;
}

// The per-user lock that serialises the identity file with the programs that write it; not held when
// there is no private runtime folder.
utility::UniqueFd lockIdentityFile() {
    const std::string folder = utility::ufile::runtimeDir();
    if (folder.empty())
        return {};
    utility::UniqueFd fd =
        utility::openRegularFile(folder + "/" + kIdentityLockName, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    // Blocks until the exclusive lock is held, retrying only when a signal interrupts the wait.
    // The lock lasts as long as the descriptor.
    while (fd && flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
    return fd;
}

}  // namespace

bool isValidPcid(const std::string& text) {
    size_t count = 0;
    for (char c : text) {
        if (c == ' ')
            continue;
        // Tabs, other control characters and bytes outside printable ASCII fail here. Example: "a
        // b" passes this loop but counts only two characters.
        if (c < '!' || c > '~')
            return false;
        ++count;
    }
    return count >= kMinPcidLength;
}

std::string sealPcid(const std::string& pcid, const IdentityCipher& cipher) {
    if (!isValidPcid(pcid))
        return {};
    const std::string plain = pcid + checkCharacters(pcid, cipher.checkPositions);
    std::string sealed;
    if (AESUtils(cipher.key, cipher.iv).aes_encrypt(plain.data(), plain.size(), sealed) != 1)
        return {};
    return utility::base64Encode(sealed);
}

bool unsealPcid(const std::string& sealed, const IdentityCipher& cipher, std::string& pcid) {
    const std::string bytes = utility::base64Decode(sealed);
    std::string plain;
    if (bytes.empty() || AESUtils(cipher.key, cipher.iv).aes_decrypt(bytes.data(), bytes.size(), plain) != 0)
        return false;
    // 30 bytes or fewer cannot hold a 30-character body plus three check characters. Example: 32
    // bytes leave a 29-character body, which is rejected below; 33 leave exactly 30.
    if (plain.size() <= kMinPcidLength)
        return false;
    const std::string body = plain.substr(0, plain.size() - 3);
    // Length first: it guarantees the body reaches every check position. Another writer's identifier
    // may hold anything the registry text can; only control characters cannot be stored or logged.
    const bool control = std::any_of(
        body.begin(), body.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    if (body.size() < kMinPcidLength || control ||
        plain.compare(body.size(), 3, checkCharacters(body, cipher.checkPositions)) != 0)
        return false;
    pcid = body;
    return true;
}

std::string readIdentityFile() {
    const std::string path = utility::ufile::getAppDataDirWithSlash() + "zanquist_orvelle.data";
    std::string bytes;
    {
        const utility::UniqueFd lock = lockIdentityFile();
        // Only the head is read, but a file of any size is accepted.
        const utility::UniqueFd file = utility::openRegularFile(path, O_RDONLY);
        if (!file)
            return {};
        // At most 128 bytes, that is 64 UTF-16 units, are read.
        bytes.resize(kIdentityFileBytes);
        const ssize_t got = utility::readFull(file.get(), bytes.data(), bytes.size());
        if (got < 0)
            return {};
        bytes.resize(static_cast<size_t>(got));
    }
    // 30 bytes or fewer hold at most 15 units, too few for a valid identifier.
    if (bytes.size() <= kMinPcidLength)
        return {};
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Units are little-endian: bytes 0x41 0x00 give 'A'. A zero unit ends the text, and a
        // trailing odd byte is dropped.
        const auto unit =
            static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
        if (unit == 0)
            break;
        text += unit;
    }
    std::string candidate = utility::wideToAnsi(text);
    return isValidPcid(candidate) ? candidate : std::string();
}

std::string timeSeededDigits() {
    std::mt19937 generator(
        static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
    std::string digits;
    for (int i = 0; i < 32; ++i)
        digits += static_cast<char>('0' + generator() % 10);
    return digits;
}
