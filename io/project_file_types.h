// The project's file types, from the application's settings: what
// FolderItem.Type reports and what the open and save dialogs offer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt {

struct ProjectFileType {
    std::string name;
    std::string macCreator;
    std::string macType;
    std::string extensions;  // ";"-separated, e.g. ".txt;.text"; may be empty
};

// Start-up hands over the list in the order of the settings stream; each entry's
// four strings come in the order of the fields above.
void setProjectFileTypes(std::vector<ProjectFileType> types);
const std::vector<ProjectFileType>& projectFileTypes();

// The best-matching type's name for a path, or empty: a type whose extension
// list is empty scores 1, one with an extension the path ends with scores 2
// (ASCII case ignored); the first of the highest positive scores wins.
std::string fileTypeNameForPath(std::string_view path);

// The named types among the project's, in the project's order. names is the
// ";"-separated list an application passes to the file dialogs.
std::vector<const ProjectFileType*> fileTypesNamed(std::string_view names);

// Dialog filter text: "NAME\0*.a;*.b\0..." and a final "\0"; "*.*" for a type
// without extensions. Empty when no type is named.
std::string dialogFilter(const std::vector<const ProjectFileType*>& types);
// The first extension of the first type, without its dot; empty when none.
std::string defaultExtension(const std::vector<const ProjectFileType*>& types);

}  // namespace rt
