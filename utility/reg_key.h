#pragma once
// One key of the per-user registry store (see registry_store.h). Key and value names are narrow text;
// results are the system's registry error codes. Values are never logged.

#include <string>

#include "utility/registry_store.h"

namespace utility {

// Access rights, with the values of the system's own registry.
inline constexpr unsigned kKeyQueryValue = 0x0001;
inline constexpr unsigned kKeySetValue = 0x0002;
inline constexpr unsigned kKeyCreateSubKey = 0x0004;
inline constexpr unsigned kKeyRead = 0x20019;
inline constexpr unsigned kKeyWrite = 0x20006;
inline constexpr unsigned kKeyAllAccess = 0xF003F;

// Results.
inline constexpr int kRegSuccess = 0;
inline constexpr int kRegNotFound = 2;           // key or value missing
inline constexpr int kRegAccessDenied = 5;       // key opened without the right
inline constexpr int kRegInvalidParameter = 87;  // a name or value the store cannot hold
inline constexpr int kRegMoreData = 234;         // value longer than the read buffer
inline constexpr int kRegCantRead = 1012;        // store exists but cannot be read
inline constexpr int kRegCantWrite = 1013;       // store cannot be written
inline constexpr int kRegNoKey = -1;             // no key is open

class RegKey {
  public:
    // Values of 1024 bytes or more (with their terminator) do not fit the read buffer.
    static constexpr size_t kReadBufferSize = 1024;

    RegKey() = default;
    ~RegKey() { close(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Opens an existing key (one that holds values or sub-keys).
    int RegRegOpen(RegRoot root, const std::string& subKey, unsigned access);
    // Opens the key, creating it when missing, with read, create-sub-key and set-value access.
    int RegCreate(RegRoot root, const std::string& subKey);
    // An empty value name is the key's default value.
    int RegRead(const std::string& valueName, std::string& text);
    int RegWrite(const std::string& valueName, const std::string& text);
    void close();

    bool isOpen() const { return open_; }

  private:
    bool open_ = false;
    RegRoot root_ = RegRoot::CurrentUser;
    std::string path_;
    unsigned access_ = 0;
};

}  // namespace utility
