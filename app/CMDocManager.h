// The program's document manager: the shell's, with a file-type registration
// that ties each extension of the template to the file type on its own, and
// makes the desktop follow it.
#pragma once

#include "app/DesktopExport.h"
#include "framework/DocManager.h"
#include "platform/registry/Registry.h"

namespace orv::app {

class CMDocManager : public orv::framework::DocManager {
public:
    // The registry the file types are registered in.
    explicit CMDocManager(orv::reg::Registry& registry) : m_registry(registry) {}

    void RegisterShellFileTypes(bool compatibility) override;

private:
    orv::reg::Registry& m_registry;
    DesktopCacheRefresh m_cacheRefresh;  // waited for when the program ends
};

}  // namespace orv::app
