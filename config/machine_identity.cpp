#include "config/machine_identity.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "base/log/log.h"
#include "config/aes_utils.h"
#include "config/settings.h"
#include "utility/base64.h"
#include "utility/text_convert.h"
#include "utility/ufile.h"

namespace {

constexpr size_t kMinPcidLength = 30;
constexpr size_t kIdentityFileBytes = 128;
constexpr char kIdentityLockName[] = "{0FD6A4D5-64F8-4417-8717-FDCFAC4728AE}.lock";

std::string checkCharacters(const std::string& text) {
    std::string check;
    for (int position : config::settings().checkPositions)
        check += text[static_cast<size_t>(position)];
    return check;
}

// Holds the per-user lock that serialises the identity file with the programs that write it.
class IdentityFileLock {
  public:
    IdentityFileLock() {
        const std::string folder = utility::ufile::runtimeDir();
        if (folder.empty())
            return;
        fd_ = open((folder + "/" + kIdentityLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            flock(fd_, LOCK_EX);
    }
    ~IdentityFileLock() {
        if (fd_ >= 0)
            close(fd_);
    }
    IdentityFileLock(const IdentityFileLock&) = delete;
    IdentityFileLock& operator=(const IdentityFileLock&) = delete;

  private:
    int fd_ = -1;
};

// Up to `limit` bytes from the start of the file; false when it cannot be opened or read.
bool readHead(const std::string& path, size_t limit, std::string& bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bytes.assign(limit, '\0');
    size_t total = 0;
    bool ok = true;
    while (total < limit) {
        const ssize_t got = read(fd, bytes.data() + total, limit - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        total += static_cast<size_t>(got);
    }
    close(fd);
    bytes.resize(total);
    return ok;
}

}  // namespace

bool isValidPcid(const std::string& text) {
    size_t count = 0;
    for (char c : text) {
        if (c == ' ')
            continue;
        if (c < '!' || c > '~')
            return false;
        ++count;
    }
    return count >= kMinPcidLength;
}

std::string sealPcid(const std::string& pcid) {
    if (!isValidPcid(pcid))
        return {};
    const std::string plain = pcid + checkCharacters(pcid);
    std::string cipher;
    if (AESUtils().aes_encrypt(plain.data(), plain.size(), cipher) != 1)
        return {};
    return utility::base64Encode(cipher);
}

bool unsealPcid(const std::string& sealed, std::string& pcid) {
    const std::string cipher = utility::base64Decode(sealed);
    std::string plain;
    if (cipher.empty() || AESUtils().aes_decrypt(cipher.data(), cipher.size(), plain) != 0)
        return false;
    if (plain.size() <= kMinPcidLength)
        return false;
    const std::string body = plain.substr(0, plain.size() - 3);
    // Validity first: it guarantees the body reaches every check position.
    if (!isValidPcid(body) || plain.compare(body.size(), 3, checkCharacters(body)) != 0)
        return false;
    pcid = body;
    return true;
}

std::string readIdentityFile() {
    const std::string path = utility::ufile::getAppDataDirWithSlash() + "zanquist_orvelle.data";
    std::string bytes;
    {
        IdentityFileLock lock;
        if (!readHead(path, kIdentityFileBytes, bytes))
            return {};
    }
    if (bytes.size() <= kMinPcidLength)
        return {};
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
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
