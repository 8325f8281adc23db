// BinaryStream over real files: every width in both byte orders, length-
// prefixed strings, counted reads, length and position.
#include "files_test_support.h"

#include <cstring>

#include "io/binary_stream.h"
#include "object/builtin_layouts.h"

namespace {

using filetest::FilesTest;
using filetest::obj;
using filetest::readBytes;
using filetest::text;
using filetest::writeBytes;

// Writes the flag byte straight into the object at the layout offset. A nonzero value makes this
// stream use little-endian order.
void setLittleEndian(ObjectInstance* s, bool on) {
    reinterpret_cast<uint8_t*>(s)[rt::layout::binaryStream::LittleEndian] = on ? 1 : 0;
}

struct WidthCase {
    const char* what;
    void (*write)(ObjectInstance*);
    std::string bigEndian;
    double (*read)(ObjectInstance*);
    double expected;
};

// Each case gives the expected bytes in big-endian order, and the little-endian bytes are those
// reversed. Only the low bits of the width are kept, so 0x1FE is written as the byte FE and
// 0x12345 as the short 23 45.
const WidthCase kWidths[] = {
    {"byte", [](ObjectInstance* s) { BinaryStreamWriteByte(s, 0x1FE); }, "\xFE",
     [](ObjectInstance* s) { return double(BinaryStreamReadByte(s)); }, 254},
    {"short", [](ObjectInstance* s) { BinaryStreamWriteShort(s, -2); }, "\xFF\xFE",
     [](ObjectInstance* s) { return double(BinaryStreamReadShort(s)); }, -2},
    {"short, high bits dropped", [](ObjectInstance* s) { BinaryStreamWriteShort(s, 0x12345); }, "\x23\x45",
     [](ObjectInstance* s) { return double(BinaryStreamReadShort(s)); }, 0x2345},
    {"long", [](ObjectInstance* s) { BinaryStreamWriteLong(s, 1); }, std::string("\0\0\0\1", 4),
     [](ObjectInstance* s) { return double(BinaryStreamReadLong(s)); }, 1},
    {"negative long", [](ObjectInstance* s) { BinaryStreamWriteLong(s, -123456789); }, "\xF8\xA4\x32\xEB",
     [](ObjectInstance* s) { return double(BinaryStreamReadLong(s)); }, -123456789},
    {"single", [](ObjectInstance* s) { BinaryStreamWriteFloat(s, 1.5); }, std::string("\x3F\xC0\0\0", 4),
     [](ObjectInstance* s) { return BinaryStreamReadFloat(s); }, 1.5},
    {"double", [](ObjectInstance* s) { BinaryStreamWriteDouble(s, -2.25); }, std::string("\xC0\x02\0\0\0\0\0\0", 8),
     [](ObjectInstance* s) { return BinaryStreamReadDouble(s); }, -2.25},
};

TEST_F(FilesTest, EveryWidthInBothByteOrders) {
    for (const WidthCase& c : kWidths) {
        const std::string& big = c.bigEndian;
        const int size = static_cast<int>(big.size());
        std::string little(big.rbegin(), big.rend());
        for (bool le : {false, true}) {
            // The file is created anew on each pass, so readBytes sees only this write.
            rt::ObjRef s = obj(FolderItemCreateBinaryFile(item("b.bin").get(), nullptr));
            ASSERT_NE(s.get(), nullptr);
            setLittleEndian(s.get(), le);
            c.write(s.get());
            // After one write, the position equals the width in bytes.
            EXPECT_EQ(BinaryStreamGetPosition(s.get(), 0), size) << c.what;
            BinaryStreamSetPosition(s.get(), 0, 0);
            EXPECT_EQ(c.read(s.get()), c.expected) << c.what << (le ? " little" : " big");
            EXPECT_EQ(BinaryStreamEOF(s.get(), 0), 1) << c.what;
            // A read past the end answers 0.
            EXPECT_EQ(c.read(s.get()), 0.0) << c.what << ": past the end";
            // The reference is dropped before the file is read, so bytes the stream has not yet
            // written out reach the file.
            s = rt::ObjRef();
            EXPECT_EQ(readBytes(path("b.bin")), le ? little : big) << c.what << (le ? " little" : " big");
        }
    }
}

TEST_F(FilesTest, ShortReadsGiveZero) {
    writeBytes(path("b.bin"), std::string("\x12\x34\x56", 3));
    rt::ObjRef s = obj(FolderItemOpenBinaryFile(item("b.bin").get(), 0));
    // Only 3 of the 4 bytes are there, so the read answers 0.
    EXPECT_EQ(BinaryStreamReadLong(s.get()), 0);  // 3 of 4 bytes
    BinaryStreamSetPosition(s.get(), 0, 2);
    // From position 2 only one byte is left, too few for a short or a double.
    EXPECT_EQ(BinaryStreamReadShort(s.get()), 0);
    EXPECT_EQ(BinaryStreamReadDouble(s.get()), 0.0);
    BinaryStreamSetPosition(s.get(), 0, 1);
    // The bytes 34 and 56 are read as 0x3456. That leaves the position at the end, where a byte
    // read answers 0.
    EXPECT_EQ(BinaryStreamReadShort(s.get()), 0x3456);
    EXPECT_EQ(BinaryStreamReadByte(s.get()), 0);
}

TEST_F(FilesTest, LengthPrefixedStrings) {
    // A 300-character string longer than one length byte can count: it is written with FF and its
    // first 255 characters, and reads back as those 255. An embedded zero byte is kept.
    std::string s300(300, 'x');
    for (int i = 0; i < 300; ++i) s300[i] = char('a' + i % 26);
    struct Case {
        std::string value;
        std::string bytes;
        std::string readBack;
    } cases[] = {
        {"", std::string(1, '\0'), ""},
        {"hello", "\x05hello", "hello"},
        {s300, "\xFF" + s300.substr(0, 255), s300.substr(0, 255)},
        {std::string("a\0b", 3), std::string("\x03" "a\0b", 4), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        rt::ObjRef s = obj(FolderItemCreateBinaryFile(item("p.bin").get(), nullptr));
        rt::Str v(c.value);
        BinaryStreamWritePString(s.get(), v.get());
        BinaryStreamSetPosition(s.get(), 0, 0);
        EXPECT_EQ(text(BinaryStreamReadPString(s.get())), c.readBack);
        s = rt::ObjRef();
        EXPECT_EQ(readBytes(path("p.bin")), c.bytes);
    }
    // A length byte of 5 with only 3 bytes behind it.
    writeBytes(path("p.bin"), "\x05" "abc");
    rt::ObjRef s = obj(FolderItemOpenBinaryFile(item("p.bin").get(), 0));
    // A short string read answers "" here, and a second read still finds nothing.
    EXPECT_EQ(text(BinaryStreamReadPString(s.get())), "");
    EXPECT_EQ(text(BinaryStreamReadPString(s.get())), "");  // nothing left at all
}

TEST_F(FilesTest, CountedReadsLengthAndPosition) {
    rt::ObjRef s = obj(FolderItemCreateBinaryFile(item("r.bin").get(), nullptr));
    rt::Str bytes(std::string("0123456789"));
    BinaryStreamWrite(s.get(), bytes.get());
    EXPECT_EQ(BinaryStreamGetLength(s.get(), 0), 10);
    BinaryStreamSetPosition(s.get(), 0, 3);
    // From position 3, four bytes give "3456". A count of 0 or a negative count gives "". A huge
    // count is cut to what remains, "789".
    EXPECT_EQ(text(BinaryStreamRead(s.get(), 4)), "3456");
    EXPECT_EQ(text(BinaryStreamRead(s.get(), 0)), "");
    EXPECT_EQ(text(BinaryStreamRead(s.get(), -5)), "");
    EXPECT_EQ(text(BinaryStreamRead(s.get(), 0x7FFFFFFF)), "789");  // up to what is there
    EXPECT_EQ(BinaryStreamEOF(s.get(), 0), 1);

    BinaryStreamSetPosition(s.get(), 0, 2);
    // Truncating to 5 keeps position 2, and extending to 8 afterwards changes only the length.
    BinaryStreamSetLength(s.get(), 0, 5);  // truncates, keeps the position
    EXPECT_EQ(BinaryStreamGetLength(s.get(), 0), 5);
    EXPECT_EQ(BinaryStreamGetPosition(s.get(), 0), 2);
    BinaryStreamSetLength(s.get(), 0, 8);  // extends
    EXPECT_EQ(BinaryStreamGetLength(s.get(), 0), 8);
    BinaryStreamSetPosition(s.get(), 0, 20);
    EXPECT_EQ(BinaryStreamEOF(s.get(), 0), 1);
    EXPECT_EQ(text(BinaryStreamRead(s.get(), 4)), "");
    BinaryStreamClose(s.get());
    // After Close, every query answers 0 or "" and writes are ignored. The file keeps its first
    // five bytes.
    EXPECT_EQ(BinaryStreamEOF(s.get(), 0), 1);
    EXPECT_EQ(BinaryStreamGetLength(s.get(), 0), 0);
    EXPECT_EQ(BinaryStreamReadLong(s.get()), 0);
    BinaryStreamWriteLong(s.get(), 7);  // closed: nothing
    EXPECT_EQ(readBytes(path("r.bin")).substr(0, 5), "01234");
}

TEST_F(FilesTest, BinaryOperationsAcceptTextStreams) {
    // Taking turns with a little-endian BinaryStream: each stream keeps its own order.
    rt::ObjRef little = obj(FolderItemCreateBinaryFile(item("l.bin").get(), nullptr));
    setLittleEndian(little.get(), true);
    rt::ObjRef out = obj(FolderItemCreateTextFile(item("t.bin").get()));
    // Little-endian shorts 0x4142 and 0x4344 land as "BA" and "DC", giving "BADC", while the text
    // stream between them writes "ABCD".
    BinaryStreamWriteShort(little.get(), 0x4142);
    BinaryStreamWriteLong(out.get(), 0x41424344);  // big-endian: no byte order to choose
    BinaryStreamWriteShort(little.get(), 0x4344);
    EXPECT_EQ(BinaryStreamGetLength(out.get(), 0), 4);
    out = rt::ObjRef();
    little = rt::ObjRef();
    EXPECT_EQ(readBytes(path("l.bin")), "BADC");
    rt::ObjRef in = obj(FolderItemOpenTextFile(item("t.bin").get()));
    EXPECT_EQ(BinaryStreamReadShort(in.get()), 0x4142);
    EXPECT_EQ(readBytes(path("t.bin")), "ABCD");
}

}  // namespace
