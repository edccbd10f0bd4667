#include "tests/http/test_certificate.h"

#include <gio/gio.h>

#include <cstdlib>

namespace mirelo::test {

TestCertificate::TestCertificate() {
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
        key + " -out " + certificate + " 2>/dev/null";
    // True only when the command exits with status 0.
    made = std::system(command.c_str()) == 0;
}

TrustedForThePlatformStack::TrustedForThePlatformStack(const std::string& certificate)
    : database_(g_tls_file_database_new(certificate.c_str(), nullptr)) {
    g_tls_backend_set_default_database(g_tls_backend_get_default(), database_);
}

TrustedForThePlatformStack::~TrustedForThePlatformStack() {
    g_tls_backend_set_default_database(g_tls_backend_get_default(), nullptr);
    if (database_)
        g_object_unref(database_);
}

}  // namespace mirelo::test
