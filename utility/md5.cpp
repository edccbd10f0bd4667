#include "utility/md5.h"

#include <glib.h>

namespace utility {

// GLib's digest rather than the crypto library's: the first use of the latter loads its configuration
// and providers, and identifiers are digested on the way to the first frame.
std::string md5Hex(std::string_view text) {
    gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(text.data()),
                                             text.size());
    if (!hex)
        return {};
    std::string digest(hex);
    g_free(hex);
    return digest;
}

}  // namespace utility
