#pragma once
// `imagetool inspect`: what an application executable or development folder
// is made of and whether this runtime can run it, as text or as one JSON document.
#include <string>
#include <vector>

#include "application_source.h"
#include "image_analysis.h"
#include "project_reader.h"
#include "runtime_entry_list.h"

namespace imagetool {

struct ResourceInfo {
    std::uint32_t number = 0, offset = 0, size = 0;
};

struct Inspection {
    ApplicationSource source;
    ImageAnalysis analysis;
    std::vector<EntryStatus> entryStatus;  // per analysis.entryImports
    std::vector<ResourceInfo> resources;
    ProjectInfo project;

    // Entry points this runtime lacks or only has as fallbacks, each named once.
    std::vector<std::string> missingEntryPoints() const;
};

// Throws Error (one line) when the file cannot be read as an application.
Inspection inspectApplication(const std::string& path);

std::string formatInspectionText(const Inspection& inspection);
std::string formatInspectionJson(const Inspection& inspection);
// What lies at an image code offset, for a crash report: the routine of the
// image's tables (class methods, event and menu handlers, constructors, the
// entry routine) that starts nearest before it, and the last call of a runtime
// entry point or DLL routine before it. Throws Error past the code's end.
std::string describeCodeOffset(const Inspection& inspection, std::uint32_t offset);

// The one JSON document printed when inspection fails.
std::string formatFailureJson(const std::string& path, const std::string& message);

}  // namespace imagetool
