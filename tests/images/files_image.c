/* Works with files as an application would: makes a folder beside the
 * program, writes a text file and reads it back line by line, writes and
 * reads every binary width in both byte orders, copies, renames and deletes
 * files and lists the folder. What it read back goes to "result.txt". */
#include "image_io.h"

IMAGE_STRING(workName, "work");
IMAGE_STRING(textName, "lines.txt");
IMAGE_STRING(binaryName, "numbers.bin");
IMAGE_STRING(copyName, "copy.txt");
IMAGE_STRING(renamedName, "renamed.txt");
IMAGE_STRING(goneName, "gone.txt");
IMAGE_STRING(carriageReturn, "\r");
IMAGE_STRING(first, "first line");
IMAGE_STRING(second, "second, after an empty one");
IMAGE_STRING(unterminated, "last without an end");
IMAGE_STRING(pascal, "pascal");
IMAGE_STRING(raw, "raw");
IMAGE_STRING(done, "files done");
IMAGE_STRING(textTypes, "Text");

/* Both constants are 28 but index different objects: DELIMITER is the field that stringSetter sets
   on a TextOutputStream, while LITTLE_ENDIAN is a byte offset written directly into a
   BinaryStream. */
enum { DELIMITER = 28, LITTLE_ENDIAN = 28 }; /* field offsets of TextOutputStream and BinaryStream */

/* Handle of result.txt. It is opened at the start of ImageMain and closed just before the message
   box, and both say and sayInt write to it. */
static HANDLE_ report;

/* A null string is written as an empty value, so a missing result still yields a "label: " line. */
static void say(const char* label, StringValue* s) {
    out_line(report, label, s ? StringToCString(s) : "");
}

static void sayInt(const char* label, long long v) {
    out_text(report, label);
    out_text(report, ": ");
    out_int(report, v);
    out_text(report, "\n");
}

/* Writes four lines. The first, "first line", ends with the stream's initial line end. After the
   delimiter is set to CR come an empty line and the second line, and last comes text with no line
   end, so readText meets both endings and an unterminated final line. */
static void writeText(void* file) {
    void* out = FolderItemCreateTextFile(file);
    TextOutputStreamWriteLine(out, &first);      /* CR LF: no delimiter yet */
    stringSetter(out, DELIMITER, &carriageReturn);
    TextOutputStreamWriteLine(out, 0);           /* an empty line */
    TextOutputStreamWriteLine(out, &second);
    TextOutputStreamWrite(out, &unterminated);
    TextOutputStreamClose(out);
    RuntimeUnlockObject(out);
}

/* Each line returned by ReadLine is traced and then unlocked. The loop stops as soon as
   TextInputStreamEOF reports true. */
static void readText(void* file) {
    void* in = FolderItemOpenTextFile(file);
    while (!TextInputStreamEOF(in, 0)) {
        StringValue* line = TextInputStreamReadLine(in);
        say("line", line);
        RuntimeUnlockString(line);
    }
    RuntimeUnlockObject(in);
}

static void writeNumbers(void* stream) {
    BinaryStreamWriteByte(stream, 0x81);
    BinaryStreamWriteShort(stream, -2);
    BinaryStreamWriteLong(stream, 0x01020304);
    BinaryStreamWriteFloat(stream, 1.5);
    BinaryStreamWriteDouble(stream, -2.25);
    BinaryStreamWritePString(stream, &pascal);
    BinaryStreamWrite(stream, &raw);
}

/* Reads in exactly the order writeNumbers writes, so a change to one must be mirrored in the
   other. The float and double are multiplied by 4 so that 1.5 and -2.25 print as the exact
   integers 6 and -9. The final read takes 3 bytes, the length of "raw". */
static void readNumbers(void* stream) {
    StringValue* s;
    sayInt("byte", BinaryStreamReadByte(stream));
    sayInt("short", BinaryStreamReadShort(stream));
    sayInt("long", BinaryStreamReadLong(stream));
    sayInt("single x4", (int)(BinaryStreamReadFloat(stream) * 4));
    sayInt("double x4", (int)(BinaryStreamReadDouble(stream) * 4));
    s = BinaryStreamReadPString(stream);
    say("pstring", s);
    RuntimeUnlockString(s);
    s = BinaryStreamRead(stream, 3);
    say("rest", s);
    RuntimeUnlockString(s);
}

/* Writes the same sequence twice, first with the byte-order byte at 0 and then at 1. Each read
   pass sets the same byte again, so that pass decodes its data in the order it was written with. */
static void binary(void* file) {
    void* stream = FolderItemCreateBinaryFile(file, 0);
    int order;
    for (order = 0; order < 2; ++order) {
        ((unsigned char*)stream)[LITTLE_ENDIAN] = (unsigned char)order;
        writeNumbers(stream);
    }
    sayInt("length", BinaryStreamGetLength(stream, 0));
    BinaryStreamClose(stream);
    RuntimeUnlockObject(stream);

    stream = FolderItemOpenBinaryFile(file, 0);
    for (order = 0; order < 2; ++order) {
        ((unsigned char*)stream)[LITTLE_ENDIAN] = (unsigned char)order;
        readNumbers(stream);
    }
    /* Both passes have consumed everything written, so this reports whether the stream agrees it
       is at the end. */
    sayInt("eof", BinaryStreamEOF(stream, 0));
    RuntimeUnlockObject(stream);
}

void ImageMain(void) {
    void *work, *text, *numbers, *copy, *gone, *date, *item;
    int i, count;
    report = out_open("result.txt");
    work = RuntimeGetFolderItem(&workName);
    FolderItemCreateAsFolder(work);
    sayInt("folder", fileDirectoryGetter(work, 0));

    text = FolderChild(work, &textName);
    writeText(text);
    readText(text);
    date = folderGetModified(text, 0);
    /* Prints 1 or 0 rather than the value itself, so the output does not depend on when the test
       runs. */
    sayInt("modified after 2000", dateFieldGetter(date, 0) >= 2000);
    RuntimeUnlockObject(date);

    numbers = FolderChild(work, &binaryName);
    binary(numbers);

    copy = FolderChild(work, &copyName);
    /* The copy is then renamed through its name setter. The name getter and size show whether the
       same FolderItem follows the renamed file, whose size can be compared with lines.txt. */
    FolderItemCopyFileTo(text, copy);
    fileNameSetter(copy, 0, &renamedName);
    {
        StringValue* name = fileNameGetter(copy, 0);
        say("renamed", name);
        RuntimeUnlockString(name);
    }
    sayInt("renamed size", fileSizeGetter(copy, 0));

    gone = FolderChild(work, &goneName);
    /* The text stream is unlocked at once, since only the file's existence matters here. */
    RuntimeUnlockObject(FolderItemCreateTextFile(gone));
    sayInt("gone before", fileExistsGetter(gone, 0));
    FolderItemDelete(gone);
    sayInt("gone after", fileExistsGetter(gone, 0));

    /* Unattended: the dialog is not shown and answers as cancelled. */
    sayInt("open dialog nil", RuntimeGetOpenFolderItem(&textTypes) == 0);

    count = fileCountGetter(work, 0);
    sayInt("count", count);
    /* Folder items are indexed from 1 to count inclusive. Each item and its name are unlocked
       inside the loop. */
    for (i = 1; i <= count; ++i) {
        StringValue* name;
        item = FolderItemItem(work, i);
        name = fileNameGetter(item, 0);
        say("entry", name);
        RuntimeUnlockString(name);
        RuntimeUnlockObject(item);
    }
    /* References are released only after the listing, so every object used above stays valid until
       here. */
    RuntimeUnlockObject(gone);
    RuntimeUnlockObject(copy);
    RuntimeUnlockObject(numbers);
    RuntimeUnlockObject(text);
    RuntimeUnlockObject(work);
    CloseHandle_(report);
    RuntimeMsgBox(&done);
}
