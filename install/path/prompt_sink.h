#pragma once
// The boxes the install-folder rules ask the window layer to show; their texts belong to the window layer.

#include <string>

namespace install {

class IPromptSink {
  public:
    virtual ~IPromptSink() = default;
    // The folder checked at Install cannot be used.
    virtual void showPathError() = 0;
    // The folder checked at Install has less than the minimum free space.
    virtual void showLowSpace() = 0;
    // A system folder was picked.
    virtual void showSystemFolder() = 0;
    // Suggests the solid-state drive `bestDrive` over the picked `newDrive`; true when the user accepted.
    // Drive names are the mount points, as the machine reports them.
    virtual bool askSsd(const std::string& newDrive, const std::string& bestDrive) = 0;
    // Suggests `targetDrive`, which has more room; true when the user accepted.
    virtual bool askMoreSpace(const std::string& targetDrive) = 0;
};

}  // namespace install
