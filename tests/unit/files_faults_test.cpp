// Bad paths and failing files: each gives nil, 0 or an empty string, never a
// crash, and never costs the bytes already in a file.
#include "files_test_support.h"

#include "io/binary_stream.h"
#include "io/date_value.h"
#include "io/stream_instances.h"
#include "io/text_streams.h"

namespace {

using filetest::FilesTest;
using filetest::obj;
using filetest::readBytes;
using filetest::text;
using filetest::writeBytes;

// Every way of opening a stream, tried on one item: how many gave a stream.
int streamsOpened(ObjectInstance* f) {
    // The same item goes through all six openers in turn. The argument 1 or 0 selects between the
    // writable and the read-only binary open used later. On an unusable path every opener must
    // return null.
    ObjectInstance* opened[] = {
        FolderItemCreateTextFile(f), FolderItemAppendTextFile(f), FolderItemOpenTextFile(f),
        FolderItemOpenBinaryFile(f, 1), FolderItemOpenBinaryFile(f, 0), FolderItemCreateBinaryFile(f, nullptr),
    };
    int count = 0;
    for (ObjectInstance* s : opened) {
        if (s) ++count;
        // Each stream is released as soon as it is counted, so none stays open on the file.
        rt::unlockObject(s);
    }
    return count;
}

// The names are a missing parent folder, each character Windows forbids in names, a tab, and a
// name longer than the 260-character MAX_PATH.
TEST_F(FilesTest, UnusablePathsOpenNothingAndMakeNothing) {
    const std::string names[] = {
        "missing folder\\a.txt", "a?b.txt", "a*b.txt", "a<b.txt", "a>b.txt", "a|b.txt", "a\"b.txt", "a:b.txt",
        "tab\there.txt", std::string(300, 'n'),
    };
    // keep.txt is the single file in the folder. The loop checks that it stays that way.
    writeBytes(path("keep.txt"), "keep");
    rt::ObjRef folder = obj(rt::newFolderItem(dir));
    for (const std::string& name : names) {
        rt::ObjRef f = item(name);
        EXPECT_EQ(streamsOpened(f.get()), 0) << name;
        EXPECT_EQ(fileExistsGetter(f.get(), 0), 0) << name;
        EXPECT_EQ(fileSizeGetter(f.get(), 0), 0) << name;
        EXPECT_EQ(folderGetCreation(f.get(), 0), nullptr) << name;
        EXPECT_EQ(fileCountGetter(f.get(), 0), 0) << name;
        // Making a folder, copying onto the path and renaming onto the name must all fail.
        // keep.txt then still holds its bytes, and the folder still lists only that one entry.
        FolderItemCreateAsFolder(f.get());
        rt::ObjRef keep = item("keep.txt");
        FolderItemCopyFileTo(keep.get(), f.get());
        rt::Str newName(name);
        fileNameSetter(keep.get(), 0, newName.get());  // the rename fails
        EXPECT_EQ(readBytes(path("keep.txt")), "keep") << name;
        EXPECT_EQ(fileCountGetter(folder.get(), 0), 1) << name;  // nothing was made
    }
}

TEST_F(FilesTest, FoldersAndWrongStreamsAreNotFiles) {
    CreateDirectoryA(path("sub").c_str(), nullptr);
    writeBytes(path("sub\\inner.txt"), "inner");
    rt::ObjRef sub = item("sub");
    // A folder is refused as a file, and its contents are not touched.
    EXPECT_EQ(FolderItemCreateTextFile(sub.get()), nullptr);
    EXPECT_EQ(FolderItemOpenBinaryFile(sub.get(), 1), nullptr);
    EXPECT_EQ(readBytes(path("sub\\inner.txt")), "inner");
    // A null name counts as empty and is ignored, so the folder keeps its path.
    fileNameSetter(sub.get(), 0, nullptr);  // an empty name: nothing renamed, path kept
    EXPECT_EQ(text(fileAbsolutePathGetter(sub.get(), 0)), path("sub"));

    // Text operations refuse streams of the other classes.
    writeBytes(path("b.bin"), "line\r\n");
    rt::ObjRef binary = obj(FolderItemOpenBinaryFile(item("b.bin").get(), 1));
    // The text calls receive a binary stream, so they return nil and 0 and write nothing.
    EXPECT_EQ(TextInputStreamReadLine(binary.get()), nullptr);
    EXPECT_EQ(TextInputStreamReadAll(binary.get()), nullptr);
    EXPECT_EQ(TextInputStreamEOF(binary.get(), 0), 0);
    rt::Str more("more");
    TextOutputStreamWriteLine(binary.get(), more.get());
    // Dropping the reference releases the stream before the file is read back.
    binary = rt::ObjRef();
    EXPECT_EQ(readBytes(path("b.bin")), "line\r\n");
}

TEST_F(FilesTest, ReadOnlyFilesKeepTheirBytes) {
    writeBytes(path("ro.txt"), "precious");
    rt::ObjRef f = item("ro.txt");
    // Locked sets the read-only attribute. After that, every writing open, the delete and the copy
    // onto the file must fail, and the check below confirms the bytes survive.
    fileLockedSetter(f.get(), 0, 1);
    EXPECT_EQ(FolderItemCreateTextFile(f.get()), nullptr);
    EXPECT_EQ(FolderItemAppendTextFile(f.get()), nullptr);
    EXPECT_EQ(FolderItemCreateBinaryFile(f.get(), nullptr), nullptr);
    EXPECT_EQ(FolderItemOpenBinaryFile(f.get(), 1), nullptr);
    FolderItemDelete(f.get());
    EXPECT_EQ(fileExistsGetter(f.get(), 0), 1);
    writeBytes(path("other.txt"), "other");
    FolderItemCopyFileTo(item("other.txt").get(), f.get());

    // Opened for reading only: writes and length changes do nothing.
    rt::ObjRef s = obj(FolderItemOpenBinaryFile(f.get(), 0));
    ASSERT_NE(s.get(), nullptr);
    BinaryStreamWriteLong(s.get(), 1);
    rt::Str more("more");
    BinaryStreamWrite(s.get(), more.get());
    // The rt helper reports the refusal as false. The entry points above return nothing.
    EXPECT_FALSE(rt::binaryWrite(s.get(), "x"));
    BinaryStreamSetLength(s.get(), 0, 2);
    // The writes were refused and SetLength was ignored, so the position is still 0 and the read
    // returns all eight bytes.
    EXPECT_EQ(BinaryStreamGetPosition(s.get(), 0), 0);
    EXPECT_EQ(text(BinaryStreamRead(s.get(), 100)), "precious");
    s = rt::ObjRef();
    EXPECT_EQ(readBytes(path("ro.txt")), "precious");
    // The attribute is cleared again because, as shown above, a read-only file refuses deletion.
    fileLockedSetter(f.get(), 0, 0);
}

TEST_F(FilesTest, FileHeldByAnotherProgram) {
    writeBytes(path("held.txt"), "held\r\n");
    // A share mode of 0 denies every other open while this handle is held. All six openers
    // therefore fail, and create or append cannot truncate the file.
    HANDLE other = CreateFileA(path("held.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(streamsOpened(item("held.txt").get()), 0);
    CloseHandle(other);
    EXPECT_EQ(readBytes(path("held.txt")), "held\r\n");
}

TEST_F(FilesTest, TwoStreamsOnOneFileSeeEachOthersBytes) {
    rt::ObjRef out = obj(FolderItemCreateTextFile(item("shared.txt").get()));
    rt::Str one("one"), two("two");
    TextOutputStreamWriteLine(out.get(), one.get());
    rt::ObjRef in = obj(FolderItemOpenTextFile(item("shared.txt").get()));
    ASSERT_NE(in.get(), nullptr);
    // The reader sees the line the writer has just written, so a written line reaches the file
    // before the writer closes.
    EXPECT_EQ(text(TextInputStreamReadLine(in.get())), "one");
    // EOF is judged against the file as it is now. It turns back to 0 once the writer adds another
    // line.
    EXPECT_EQ(TextInputStreamEOF(in.get(), 0), 1);
    TextOutputStreamWriteLine(out.get(), two.get());
    EXPECT_EQ(TextInputStreamEOF(in.get(), 0), 0);
    EXPECT_EQ(text(TextInputStreamReadLine(in.get())), "two");
    // Reading past the end gives empty text, not nil.
    EXPECT_EQ(text(TextInputStreamReadLine(in.get())), "");  // past the end
}

TEST_F(FilesTest, FailedWritesAreSeenInsideAndKeepEarlierBytes) {
    // A device that takes no bytes: Linux's full device, seen through Wine.
    rt::ObjRef full = obj(rt::newFolderItem("Z:\\dev\\full"));
    rt::ObjRef out = obj(FolderItemCreateTextFile(full.get()));
    if (!out.get()) GTEST_SKIP() << "no full device here";
    // Written bytes are held back: the refusal shows when they go out.
    EXPECT_TRUE(rt::writeTextLine(out.get(), "line"));
    EXPECT_FALSE(rt::flushStream(out.get()));
    // A write larger than the buffer goes straight to the device and fails at once.
    EXPECT_FALSE(rt::writeText(out.get(), std::string(100000, 'x')));  // too large to hold back
    rt::Str line("line");
    // The entry point returns no result, so this refusal passes without a report.
    TextOutputStreamWriteLine(out.get(), line.get());  // not reported, no crash
    TextOutputStreamClose(out.get());
    rt::ObjRef binary = obj(FolderItemCreateBinaryFile(full.get(), nullptr));
    ASSERT_NE(binary.get(), nullptr);
    EXPECT_TRUE(rt::binaryWrite(binary.get(), "bytes"));
    EXPECT_FALSE(rt::flushStream(binary.get()));
    BinaryStreamWriteLong(binary.get(), 5);
    BinaryStreamClose(binary.get());

    // A stream that is never closed (the program ends) leaves its lines in
    // the file: the end of the process writes what every stream holds back.
    rt::ObjRef kept = obj(FolderItemCreateTextFile(item("kept.txt").get()));
    EXPECT_TRUE(rt::writeTextLine(kept.get(), "first"));
    EXPECT_TRUE(rt::writeTextLine(kept.get(), "second"));
    // This flushes the bytes held by every stream still open. Here that is kept, since both device
    // streams were closed above. CRLF is added after each line.
    EXPECT_TRUE(rt::flushBufferedFiles());
    EXPECT_EQ(readBytes(path("kept.txt")), "first\r\nsecond\r\n");
}

// No fixture is used, so the runtime is started directly. With nil, getters return nil or 0, and
// BinaryStreamEOF reports 1 so that read loops end. Setters and actions do nothing.
TEST(FilesNil, EntryPointsIgnoreNil) {
    filetest::ensureRuntime();
    EXPECT_EQ(fileNameGetter(nullptr, 0), nullptr);
    EXPECT_EQ(fileExistsGetter(nullptr, 0), 0);
    EXPECT_EQ(fileCountGetter(nullptr, 0), 0);
    EXPECT_EQ(FolderItemItem(nullptr, 1), nullptr);
    EXPECT_EQ(FolderChild(nullptr, nullptr), nullptr);
    EXPECT_EQ(folderParentGetter(nullptr, 0), nullptr);
    EXPECT_EQ(FolderItemCreateTextFile(nullptr), nullptr);
    EXPECT_EQ(FolderItemOpenBinaryFile(nullptr, 1), nullptr);
    FolderItemDelete(nullptr);
    FolderItemCopyFileTo(nullptr, nullptr);
    FolderItemLaunch(nullptr);
    fileNameSetter(nullptr, 0, nullptr);
    EXPECT_EQ(TextInputStreamReadLine(nullptr), nullptr);
    EXPECT_EQ(TextInputStreamEOF(nullptr, 0), 0);
    TextOutputStreamWriteLine(nullptr, nullptr);
    EXPECT_EQ(BinaryStreamReadLong(nullptr), 0);
    EXPECT_EQ(BinaryStreamEOF(nullptr, 0), 1);
    BinaryStreamWriteDouble(nullptr, 1.0);
    BinaryStreamClose(nullptr);
    EXPECT_EQ(dateFieldGetter(nullptr, 0), 0);
}

}  // namespace
