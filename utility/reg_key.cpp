/*
 * RegKey mimics a registry key on top of registry_store. Opening or creating only checks the store
 * and remembers the root, the normalized key path and an access mask. Every read or write goes
 * back to the store, so nothing is cached between calls. Keys are INI sections named by their
 * backslash path, and values are entries in those sections. Each failure is logged and returned as
 * a kReg code.
 */
#include "utility/reg_key.h"

#include <cerrno>

#include "base/log/log.h"
#include "utility/ascii_case.h"
#include "utility/text_convert.h"

namespace utility {
namespace {

// Key paths keep their backslashes; outer ones are dropped so "\a\b\" and "a\b" name one key.
std::string normalizedPath(const std::string& subKey) {
    const auto first = subKey.find_first_not_of('\\');
    if (first == std::string::npos)
        return {};
    // "\a\b\" keeps from index 1 up to the last non-backslash, giving "a\b"; a name made only of
    // backslashes gives empty, which open and create reject.
    return subKey.substr(first, subKey.find_last_not_of('\\') - first + 1);
}

// The default value has no name; it is stored as "@".
std::string storedName(const std::string& valueName) {
    return valueName.empty() ? "@" : valueName;
}

// The store is UTF-8 text: anything else would make the whole file unreadable.
bool isStorableText(const std::string& text) {
    return text.find('\0') == std::string::npos && isValidUtf8(text);
}

bool keyExists(const IniFile& store, const std::string& path) {
    const std::string prefix = path + "\\";
    for (const auto& section : store.sections()) {
        if (asciiEqualsIgnoreCase(section, path))
            return true;
        // A key also exists when only its sub-keys have sections: path Software matches section
        // software\App, compared ignoring ASCII case.
        if (section.size() > prefix.size() && asciiStartsWithIgnoreCase(section, prefix))
            return true;
    }
    return false;
}

}  // namespace

int RegKey::RegRegOpen(RegRoot root, const std::string& subKey, unsigned access) {
    // Closing first means a failed open leaves the key closed rather than still pointing at the
    // previous path.
    close();
    const std::string path = normalizedPath(subKey);
    IniFile store;
    int result = kRegSuccess;
    if (!registry_store::read(root, store)) {
        result = kRegCantRead;
    } else if (path.empty() || !keyExists(store, path)) {
        errno = ENOENT;
        result = kRegNotFound;
    }
    if (result != kRegSuccess) {
        LOGP("open reg = %s, lastError = %d", subKey.c_str(), errno);
        return result;
    }
    open_ = true;
    root_ = root;
    path_ = path;
    access_ = access;
    return kRegSuccess;
}

int RegKey::RegCreate(RegRoot root, const std::string& subKey) {
    close();
    const std::string path = normalizedPath(subKey);
    int result = path.empty() || !isStorableText(path) ? kRegInvalidParameter : kRegSuccess;
    // With an invalid path, the short-circuit skips the store and keeps kRegInvalidParameter. The
    // change returns false and writes nothing when the key already exists (the call then succeeds)
    // or when addSection refuses the path.
    const bool stored = result != kRegSuccess || registry_store::update(root, [&](IniFile& store) {
                            if (keyExists(store, path))
                                return false;
                            if (store.addSection(path))
                                return true;
                            result = kRegInvalidParameter;
                            return false;
                        });
    if (!stored)
        result = kRegCantWrite;
    if (result != kRegSuccess) {
        if (result == kRegInvalidParameter)
            errno = EINVAL;
        LOGP("create reg  lastError = %d", errno);
        return result;
    }
    open_ = true;
    root_ = root;
    path_ = path;
    // kKeyRead includes the kKeyQueryValue bit, so a created key can be read as well as written.
    access_ = kKeyRead | kKeyCreateSubKey | kKeySetValue;
    return kRegSuccess;
}

int RegKey::RegRead(const std::string& valueName, std::string& text) {
    if (!open_) {
        LOGP("m_hKey is null, query reg = %s", valueName.c_str());
        return kRegNoKey;
    }
    IniFile store;
    int result = kRegSuccess;
    std::string value;
    if (!(access_ & kKeyQueryValue)) {
        errno = EACCES;
        result = kRegAccessDenied;
    } else if (!registry_store::read(root_, store)) {
        result = kRegCantRead;
    } else if (!store.hasValue(path_, storedName(valueName))) {
        errno = ENOENT;
        result = kRegNotFound;
    } else {
        value = store.value(path_, storedName(valueName));
        // The value plus its terminator must fit in 1024 bytes: 1023 bytes pass, 1024 give
        // kRegMoreData, and text stays untouched.
        if (value.size() + 1 > kReadBufferSize) {
            errno = EOVERFLOW;
            result = kRegMoreData;
        }
    }
    if (result != kRegSuccess) {
        LOGP("read reg lastError = %d", errno);
        return result;
    }
    text = std::move(value);
    return kRegSuccess;
}

int RegKey::RegWrite(const std::string& valueName, const std::string& text) {
    if (!open_) {
        LOGP("m_hKey is null, query reg = %s", valueName.c_str());
        return kRegNoKey;
    }
    int result = kRegSuccess;
    if (!(access_ & kKeySetValue)) {
        errno = EACCES;
        result = kRegAccessDenied;
    } else if (!isStorableText(valueName) || !isStorableText(text)) {
        errno = EINVAL;
        result = kRegInvalidParameter;
    } else {
        const bool stored = registry_store::update(root_, [&](IniFile& store) {
            if (store.setValue(path_, storedName(valueName), text))
                return true;
            result = kRegInvalidParameter;
            return false;
        });
        // Only a failed update gives kRegCantWrite; a refused setValue makes update succeed
        // without writing, so kRegInvalidParameter stands.
        if (!stored)
            result = kRegCantWrite;
        if (result == kRegInvalidParameter)
            errno = EINVAL;
    }
    if (result != kRegSuccess)
        LOGP("write reg 1 lastError = %d", errno);
    return result;
}

void RegKey::close() {
    open_ = false;
    path_.clear();
    access_ = 0;
}

}  // namespace utility
