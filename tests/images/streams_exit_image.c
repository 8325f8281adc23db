/* Writes through streams it never closes, then lets an exception escape, or
 * quits when "quit.flag" is present: the runtime ends the process either way,
 * and every byte the streams held back must still reach the files. */
#include "image_io.h"

IMAGE_STRING(binaryName, "values.bin");
IMAGE_STRING(textName, "lines.txt");
IMAGE_STRING(line, "a line that stays");

unsigned __stdcall GetFileAttributesA_(const char* name) IMAGE_DLL("kernel32.dll", "GetFileAttributesA");

void ImageMain(void) {
    void* values = FolderItemCreateBinaryFile(RuntimeGetFolderItem(&binaryName), 0);
    void* lines = FolderItemCreateTextFile(RuntimeGetFolderItem(&textName));
    int i;
    /* More than one buffer's worth: part is written on the way, the rest held back. */
    for (i = 0; i < 100000; ++i) BinaryStreamWriteLong(values, i);
    for (i = 0; i < 3; ++i) TextOutputStreamWriteLine(lines, &line);
    if (GetFileAttributesA_("quit.flag") != 0xFFFFFFFFu) ApplicationQuit();
    RuntimeNilObject();
}
