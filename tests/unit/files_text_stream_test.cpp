// TextInputStream and TextOutputStream over real files: line ends, the read
// buffer's edges, the whole rest, delimiters and appending.
#include "files_test_support.h"

#include <vector>

#include "io/text_streams.h"
#include "object/builtin_layouts.h"

// Declared here so the test can set the stream's Delimiter field, found at the offset rt::layout
// gives for TextOutputStream.
extern "C" void stringSetter(void* object, int offset, StringValue* value);

namespace {

using filetest::FilesTest;
using filetest::obj;
using filetest::readBytes;
using filetest::text;
using filetest::writeBytes;

// Reads exactly count lines and adopts each result through text, so no string reference is left
// over; checking EOF is left to the caller.
std::vector<std::string> readLines(ObjectInstance* in, int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back(text(TextInputStreamReadLine(in)));
    return lines;
}

TEST_F(FilesTest, ReadsLinesEndingInCrLfOrCrLf) {
    // 1023 bytes put the following CR at the 1024th byte and its LF at the 1025th, the spot the
    // case names treat as the read buffer's end; longLine spans several buffers.
    const std::string kilo(1023, 'k');
    const std::string longLine(3000, 'L');
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;  // then EOF is true
    } cases[] = {
        {"CR LF", "a\r\nb", {"a", "b"}},
        {"CR alone and LF alone", "a\rb\nc\r\n", {"a", "b", "c"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"empty lines", "\r\n\r\n", {"", ""}},
        {"CR LF split by the buffer's end", kilo + "\r\nb", {kilo, "b"}},
        {"CR at the buffer's end, then a line", kilo + "\rb", {kilo, "b"}},
        {"line longer than the buffer", longLine + "\rtail", {longLine, "tail"}},
        {"empty file", "", {}},
    };
    // Each case rewrites in.txt and opens a new stream, so nothing buffered carries over between
    // cases.
    for (const Case& c : cases) {
        writeBytes(path("in.txt"), c.bytes);
        rt::ObjRef in = obj(FolderItemOpenTextFile(item("in.txt").get()));
        ASSERT_NE(in.get(), nullptr) << c.what;
        EXPECT_EQ(readLines(in.get(), int(c.lines.size())), c.lines) << c.what;
        // EOF answers 1 as soon as the last line is read, even when that line had no line end, and
        // at once for an empty file.
        EXPECT_EQ(TextInputStreamEOF(in.get(), 0), 1) << c.what;
        EXPECT_EQ(text(TextInputStreamReadLine(in.get())), "") << c.what;  // past the end: empty
    }
}

TEST_F(FilesTest, ReadAllGivesTheRestUnchanged) {
    std::string bytes = "first\r\n";
    for (int i = 0; i < 500; ++i) bytes += "line " + std::to_string(i) + "\n\r\0x"[i % 3];
    writeBytes(path("in.txt"), bytes);
    rt::ObjRef in = obj(FolderItemOpenTextFile(item("in.txt").get()));
    EXPECT_EQ(text(TextInputStreamReadLine(in.get())), "first");
    EXPECT_EQ(TextInputStreamEOF(in.get(), 0), 0);
    // substr(7) drops "first\r\n", the seven bytes the ReadLine above consumed together with its
    // CR LF.
    EXPECT_EQ(text(TextInputStreamReadAll(in.get())), bytes.substr(7));
    EXPECT_EQ(TextInputStreamEOF(in.get(), 0), 1);
    TextInputStreamClose(in.get());
    TextInputStreamClose(in.get());  // already closed: nothing
    // A closed stream answers EOF 0 and nil from both reads, unlike a stream at its end, which
    // answers 1 and an empty line.
    EXPECT_EQ(TextInputStreamEOF(in.get(), 0), 0);
    EXPECT_EQ(TextInputStreamReadLine(in.get()), nullptr);
    EXPECT_EQ(TextInputStreamReadAll(in.get()), nullptr);
}

TEST_F(FilesTest, WritesLinesWithTheDelimiter) {
    rt::ObjRef out = obj(FolderItemCreateTextFile(item("out.txt").get()));
    ASSERT_NE(out.get(), nullptr);
    rt::Str a("a"), b("b"), c("c"), lf("\n"), cr("\r");
    TextOutputStreamWriteLine(out.get(), a.get());  // CR LF while the delimiter is empty
    stringSetter(out.get(), rt::layout::textOutputStream::Delimiter, lf.get());
    TextOutputStreamWriteLine(out.get(), b.get());
    stringSetter(out.get(), rt::layout::textOutputStream::Delimiter, cr.get());
    // A nil line writes just the delimiter, now CR, and Write adds none, hence a CR LF, b LF, a
    // lone CR, then c.
    TextOutputStreamWriteLine(out.get(), nullptr);
    TextOutputStreamWrite(out.get(), c.get());
    TextOutputStreamClose(out.get());
    TextOutputStreamWrite(out.get(), c.get());  // closed: nothing
    EXPECT_EQ(readBytes(path("out.txt")), "a\r\nb\n\rc");

    // Appending adds at the end; a missing file is created.
    rt::ObjRef more = obj(FolderItemAppendTextFile(item("out.txt").get()));
    TextOutputStreamWriteLine(more.get(), a.get());
    more = rt::ObjRef();  // the destructor closes
    EXPECT_EQ(readBytes(path("out.txt")), "a\r\nb\n\rca\r\n");
    // AppendTextFile on a file that does not exist creates it.
    rt::ObjRef fresh = obj(FolderItemAppendTextFile(item("new.txt").get()));
    ASSERT_NE(fresh.get(), nullptr);
    TextOutputStreamWrite(fresh.get(), b.get());
    fresh = rt::ObjRef();
    EXPECT_EQ(readBytes(path("new.txt")), "b");

    // Creating truncates.
    obj(FolderItemCreateTextFile(item("out.txt").get()));
    // The unnamed reference made on the line above is released at the end of that statement,
    // closing the file before it is read.
    EXPECT_EQ(readBytes(path("out.txt")), "");
}

}  // namespace
