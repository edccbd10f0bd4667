/*
 * Maps the system probe to a verdict. Systems older than Vista are refused first, 64-bit systems
 * always pass, and a 32-bit system is refused only for two editions.
 */
#include "app/controller/system_check.h"

#include "base/log/log.h"
#include "config/edition.h"
#include "utility/usystem.h"

namespace controller {

SystemVerdict checkSystem(int editionType) {
    if (!utility::usystem::isVistaOrLater())
        return SystemVerdict::OldSystem;
    if (utility::usystem::is64BitSystem())
        return SystemVerdict::Supported;
    LOGT("QVDownloaderImpl::showMainFrame", "32 system!!!");
    if (editionType == kMirelo5x64 || editionType == kMirelo9)
        return SystemVerdict::Refused32Bit;
    return SystemVerdict::Supported;
}

}  // namespace controller
