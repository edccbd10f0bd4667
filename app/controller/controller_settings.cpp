/*
 * Builds the controller's settings from the deployment settings. The homepage comes from the
 * caller, the licence and cloud-store links are fixed paths appended to the configured hosts, and
 * the rest is copied.
 */
#include "app/controller/controller_settings.h"

namespace controller {

ControllerSettings controllerSettingsFrom(const config::Settings& settings, const std::string& homepageUrl) {
    ControllerSettings result;
    result.mainFrame.homepageUrl = homepageUrl;
    result.mainFrame.licenceUrl = settings.homepageHost + "/mry/xukeXieyi.html";
    result.mainFrame.customerServiceUrl = settings.customerServiceUrl;
    result.mainFrame.cloudStoreUrl =
        settings.downloadHost + "/download/store/mrstoreinst.exe?n=mrstoreinst_404216_18119_mr.exe";
    result.helpUrl = settings.helpUrl;
    result.hardware.kvmDevice = settings.kvmDevice;
    return result;
}

}  // namespace controller
