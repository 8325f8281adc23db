// The application image loader.
//
// An image is four blocks: code segment, import records, data segment and
// relocation words. They are appended to the runtime's executable (located
// through the 8-byte "PICKLE" resource 101) or, in development, read from
// "code1.dat", "code2.dat", "data1.dat" and "data2.dat" in the current directory
// (that folder is then the image's folder: "data3.dat" and imported DLLs are
// looked for there).
// Loading binds the import records (fix-up chains to entry points and DLL
// routines, data-base additions in code), applies the relocation words to the
// data segment and calls the entry whose address is the data segment's first word.
//
// Lengths and offsets inside an image are checked before they are used: a
// damaged image is reported and nothing of it runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/fatal_image_error.h"

namespace rt {

struct ImageBlock {
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
};

struct Image {
    ImageBlock code;         // executable memory
    ImageBlock imports;
    ImageBlock data;
    ImageBlock relocations;
};

// Where the image lives, from the "PICKLE" resource.
struct ImageLocation {
    uint32_t imageOffset = 0;          // 0: development files
    uint32_t resourceBlockOffset = 0;  // 0: "data3.dat"; 0xFFFFFFFF: none
};
ImageLocation readPickleResource();

// Resolves a plain import name to a routine, or null. The loader uses the
// entry-point table; tests may bind against their own.
using EntryResolver = void* (*)(const char* name);
void* resolveEntryPoint(const char* name);

// Each step returns an empty string on success or what is wrong.
std::string readAppendedImage(const char* exePath, uint32_t offset, Image& image);
std::string readDevelopmentImage(Image& image);
// Gives back the blocks that readAppendedImage or readDevelopmentImage took
// (each from where the loader took it) and empties the image.
void releaseImage(Image& image);
std::string bindImports(Image& image, EntryResolver resolver);
std::string applyRelocations(Image& image);
// Checks the entry word after relocation and returns the entry routine.
std::string findEntry(const Image& image, void (**entry)());

// The whole load: locate, read, bind, relocate, call the entry. Returns true
// when the entry ran and returned; false when loading failed (already shown).
bool loadAndRunImage();


// Deferred symbols ("!M...", "!W...", "!G...", "!S..."), bound after plug-ins
// are installed. Newest record first.
struct DeferredSymbol {
    std::string text;  // after the leading "!"
    uint32_t chainHead;
};
std::vector<DeferredSymbol>& deferredSymbols();
// Binds every site of a chain in the loaded code segment to target.
std::string bindChain(const ImageBlock& code, uint32_t head, const void* target, const char* name);

// The image as loaded, for later layers (code and data base addresses).
const Image& loadedImage();
// Tests install hand-made segments here; nothing else changes it after loading.
Image& mutableLoadedImage();
// The image's code is read+execute once bound and relocated; only deferred
// binding writes into it again, inside one of these windows, which makes the
// code writable for the window's lifetime and read+execute again. Nothing is
// done when the code was never protected (tests' hand-made segments).
class ImageCodeWriteWindow {
public:
    ImageCodeWriteWindow();
    ~ImageCodeWriteWindow();
    ImageCodeWriteWindow(const ImageCodeWriteWindow&) = delete;
    ImageCodeWriteWindow& operator=(const ImageCodeWriteWindow&) = delete;

private:
    bool open_ = false;
};
// Makes the loaded code read+execute, unless the environment variable below
// is "1": an image that writes into its own code then keeps writable code.
void protectImageCode(Image& image);
constexpr const char* kWritableImageCodeVariable = "RUNTIME_WRITABLE_IMAGE_CODE";

// The folder of the image (executable or development files), ending in a
// backslash; DLLs the image imports by bare name are looked for there first.
const std::string& imageFolder();
void setImageFolder(const std::string& folder);

// Libraries opened by DLL import records so far (each distinct name once).
int loadedLibraryCount();

}  // namespace rt
