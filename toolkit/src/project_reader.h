#pragma once
// The application's project as the image hands it to the runtime: the project
// description given to RuntimeInit (class descriptors and project items, the
// settings stream, the menu bar, pictures, database items), the window
// descriptions given to RuntimeCreateWindow and the embedded plug-in files
// given to Win32InstallPlugins. Their addresses are found where the image's
// code passes them as immediate data addresses; the layouts are the runtime's.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "image_analysis.h"

namespace imagetool {

using NamedValues = std::vector<std::pair<std::string, std::string>>;

// A routine of the image's code that a class descriptor names.
struct NamedRoutine {
    std::string name;          // "DemoApp.Run", "DemoApp event Open", "DemoApp constructor", ...
    std::uint32_t offset = 0;  // code offset of its first instruction
};

struct ClassInfo {
    bool reference = false;  // kind 1: an existing class by name
    std::string name;
    std::int32_t instanceSize = 0, superclass = -1;
    bool interface = false, hooks = false;
    std::vector<std::int32_t> interfaces;
    std::vector<std::string> methods, eventHandlers, menuHandlers;
    std::uint32_t virtualMethods = 0;
    std::vector<NamedRoutine> routines;  // every code address the descriptor holds, named
};

struct SettingsInfo {
    bool projectFlag = false;
    std::uint32_t scriptCode = 0;
    std::vector<std::array<std::string, 4>> fileTypes;
    std::vector<std::string> messages;
    bool mdi = false;
    std::string title;
};

struct MenuEntry {
    std::int32_t kind = 0;
    std::string text, name, commandKey;
    std::int32_t index = 0;
    std::vector<MenuEntry> items;  // a title's items, or an item's submenu
};

struct ProjectItemInfo {
    int position = 0;  // 1-based, as the project object table counts
    std::uint32_t kind = 0;
    std::string summary;  // one line
};

struct PictureInfo {
    int position = 0;
    std::uint32_t value = 0, bitsPerPixel = 0, width = 0, height = 0, byteCount = 0;
};

struct DatabaseItemInfo {
    int position = 0;
    std::string text;
    std::uint32_t valueA = 0, valueB = 0;
};

struct ControlInfo {
    std::int32_t classIndex = 0;
    NamedValues properties;
};

struct BindingInfo {
    std::int32_t source = 0, destination = 0, binderClass = 0;
    std::string sourceSelector, destinationSelector;
};

struct WindowInfo {
    std::uint32_t dataOffset = 0;
    std::int32_t classIndex = 0;
    NamedValues properties;
    std::vector<ControlInfo> controls;
    std::vector<BindingInfo> bindings;
};

struct PluginInfo {
    std::string fileName;
    std::uint32_t size = 0;
    std::string kind;  // "plug-in DLL", "not a DLL: ..." and so on
    bool hasMain = false;
    std::vector<std::string> classes, controls;
};

struct ProjectInfo {
    bool found = false;         // a project description was located and read
    std::uint32_t dataOffset = 0;  // where it lies in the data segment
    bool locatedByLayout = false;  // found by searching the data, not where the code passes it
    std::string problem;        // why not, or what is damaged in it
    std::vector<ClassInfo> classes;
    std::vector<ProjectItemInfo> items;
    bool hasSettings = false;
    SettingsInfo settings;
    std::vector<MenuEntry> menuBar;
    std::vector<PictureInfo> pictures;
    std::vector<DatabaseItemInfo> databases;
    std::vector<WindowInfo> windows;
    std::vector<std::string> windowProblems;
    bool pluginListFound = false;
    std::string pluginProblem;
    std::vector<PluginInfo> plugins;
};

ProjectInfo readProject(const ImageBlocks& blocks, const ImageAnalysis& analysis);

// The application class: the last defined class whose ancestry (through the
// class table) reaches a class named "Application"; -1 when there is none.
int applicationClassIndex(const std::vector<ClassInfo>& classes);

}  // namespace imagetool
