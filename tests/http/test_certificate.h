#pragma once
// A TLS server identity for 127.0.0.1 made for one test, and the platform stack's trust in it.

#include <string>

#include "standin/services/harness/temp_folder.h"

typedef struct _GTlsDatabase GTlsDatabase;

namespace mirelo::test {

// A self-signed certificate for 127.0.0.1 and its key, as PEM files in a folder of their own.
struct TestCertificate {
    TestCertificate();
    standin::TempFolder folder;
    std::string certificate = (folder.path() / "cert.pem").string();
    std::string key = (folder.path() / "key.pem").string();
    bool made = false;
};

// Makes the platform stack trust the test's certificate (and nothing else) while it lives.
class TrustedForThePlatformStack {
  public:
    explicit TrustedForThePlatformStack(const std::string& certificate);
    ~TrustedForThePlatformStack();
    TrustedForThePlatformStack(const TrustedForThePlatformStack&) = delete;
    TrustedForThePlatformStack& operator=(const TrustedForThePlatformStack&) = delete;
    bool ok() const { return database_ != nullptr; }

  private:
    GTlsDatabase* database_;
};

}  // namespace mirelo::test
