/*
 * Registers each document template's file type with the shell registry, then mirrors that
 * registration onto the desktop. For each template, the template's strings and this executable's
 * path are copied into a ShellRegistrationInput. The desktop export runs only when the file type
 * was written, and it gets just the extensions the registration claimed. The icons come from the
 * same resource files as ApplicationIcon, and the cache refresh it starts is kept in
 * m_cacheRefresh.
 */
#include "CMDocManager.h"

#include <QCoreApplication>
#include <QFile>

#include "app/DesktopExport.h"
#include "app/ShellRegistration.h"
#include "platform/registry/Registry.h"

namespace orv::app {

// The bool argument is not used; every call registers the same way.
void CMDocManager::RegisterShellFileTypes(bool) {
    // Templates are numbered from 1 in the order the manager holds them.
    int index = 1;
    for (const auto& t : Templates()) {
        ShellRegistrationInput in;
        in.executablePath = QCoreApplication::applicationFilePath().toStdString();
        // Panorama files show the program's own icon: there is no document
        // icon of its own to point at.
        in.iconPerTemplate = false;
        in.templateIndex = index++;
        const orv::appbase::DocStrings& strings = t->strings;
        in.windowTitle = strings.windowTitle.value_or("");
        in.extensionList = strings.filterExtension.value_or("");
        in.fileTypeId = strings.fileTypeId.value_or("");
        // Records whether a readable name was given at all, apart from its text, which falls back
        // to an empty string.
        in.fileTypeNameReadable = strings.fileTypeName.has_value();
        in.fileTypeName = strings.fileTypeName.value_or("");
        // Each extension is checked against the MIME database; one already claimed by another type
        // is left to it.
        in.ownedElsewhere = ExtensionOwnedByAnotherType;
        const ShellRegistrationResult result = app::RegisterShellFileTypes(m_registry, in);
        // If the file type was not written, this template gets no desktop entry, MIME package or
        // icons.
        if (!result.fileTypeWritten) continue;

        DesktopExportInput desktop;
        desktop.executablePath = in.executablePath;
        // Only the extensions the registration actually claimed are exported, so the desktop never
        // advertises one owned by another type.
        desktop.extensions = result.claimedExtensions;
        desktop.comment = strings.filterName.value_or("");
        for (int size : {96, 48, 32, 16}) {
            QFile icon(QString(":/icons/icon-%1.png").arg(size));
            // A size whose resource cannot be opened is skipped, and the export goes ahead with
            // the rest.
            if (icon.open(QIODevice::ReadOnly)) desktop.icons.emplace_back(size, icon.readAll().toStdString());
        }
        ExportToDesktop(desktop, m_cacheRefresh);
    }
}

}  // namespace orv::app
