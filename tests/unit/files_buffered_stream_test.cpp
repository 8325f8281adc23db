// Streams hold a large buffer between them and the file: every mix of reads,
// writes, seeks and length changes must give what a plain file gives, streams
// on one file must see each other's bytes, and held-back bytes must reach the
// file when the stream goes away or the process ends.
#include "files_test_support.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "io/binary_stream.h"
#include "io/buffered_file.h"
#include "io/text_streams.h"

namespace {

using filetest::FilesTest;
using filetest::obj;
using filetest::readBytes;
using filetest::text;
using filetest::writeBytes;

// The buffer size, used to choose sizes and positions that straddle buffer edges.
constexpr int32_t kBuf = static_cast<int32_t>(rt::BufferedFile::kBufferSize);

// What a plain file does: the expected results of each operation.
struct PlainFile {
    std::string bytes;
    size_t position = 0;

    void write(const std::string& b) {
        // A write after seeking past the end first pads with zeros up to the position.
        if (bytes.size() < position) bytes.resize(position, '\0');
        // Overwrites up to the current end and appends the rest. For example, on "abc" at position
        // 2, writing "XY" replaces one byte and gives "abXY" at position 4.
        bytes.replace(position, std::min(b.size(), bytes.size() - position), b);
        position += b.size();
    }
    std::string read(int32_t n) {
        // A count of 0 or less, or a position at or past the end, reads nothing and leaves the
        // position alone.
        if (n <= 0 || position >= bytes.size()) return "";
        std::string r = bytes.substr(position, n);
        position += r.size();
        return r;
    }
    // The position is kept even when the new length falls below it.
    void setLength(size_t n) { bytes.resize(n, '\0'); }
};

enum class Op { Write, Read, ReadLong, Seek, SetLength, Length, Eof };
struct Step {
    Op op;
    int32_t n;  // bytes to write or read, position, length
};

std::string pattern(int32_t n, int salt) {
    std::string s(n, '\0');
    // The salt shifts every byte, so two writes of the same size at one place still differ.
    for (int32_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + salt * 13) & 0xFF);
    return s;
}

// Runs steps on the stream and on the plain model; the first difference fails.
void runSteps(ObjectInstance* s, PlainFile& model, const std::vector<Step>& steps, const std::string& what) {
    int salt = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& st = steps[i];
        std::string where = what + ", step " + std::to_string(i);
        switch (st.op) {
        case Op::Write: {
            // Every write gets a new salt, so overwritten bytes are told apart from the earlier
            // ones.
            std::string b = pattern(st.n, ++salt);
            EXPECT_TRUE(rt::binaryWrite(s, b)) << where;
            model.write(b);
            break;
        }
        case Op::Read: ASSERT_EQ(rt::binaryRead(s, st.n), model.read(st.n)) << where; break;
        case Op::ReadLong: {
            // A short read still moves the model by the bytes that were there. In "short reads at
            // the end", seeking to 8 in 10 bytes gives 0 and position 10, and the stream must
            // match that.
            std::string r = model.read(4);
            int32_t expected = r.size() == 4 ? static_cast<int32_t>(uint32_t(uint8_t(r[0])) << 24 | uint32_t(uint8_t(r[1])) << 16 |
                                                                   uint32_t(uint8_t(r[2])) << 8 | uint8_t(r[3]))
                                             : 0;
            ASSERT_EQ(BinaryStreamReadLong(s), expected) << where;
            break;
        }
        case Op::Seek:
            BinaryStreamSetPosition(s, 0, st.n);
            model.position = st.n;
            break;
        case Op::SetLength:
            BinaryStreamSetLength(s, 0, st.n);
            model.setLength(st.n);
            break;
        case Op::Length: ASSERT_EQ(BinaryStreamGetLength(s, 0), int32_t(model.bytes.size())) << where; break;
        case Op::Eof: ASSERT_EQ(BinaryStreamEOF(s, 0), model.position >= model.bytes.size() ? 1 : 0) << where; break;
        }
        // The position is checked after every step. ASSERT failures leave runSteps at once, so the
        // first difference is the one reported.
        ASSERT_EQ(BinaryStreamGetPosition(s, 0), int32_t(model.position)) << where;
    }
}

TEST_F(FilesTest, MixedReadsWritesAndSeeksGiveThePlainFileBytes) {
    using O = Op;
    struct Case {
        const char* what;
        int32_t existing;  // bytes in the file before it is opened
        std::vector<Step> steps;
    } cases[] = {
        {"write, seek back, read", 0, {{O::Write, 10}, {O::Length, 0}, {O::Seek, 0}, {O::Read, 10}, {O::Eof, 0}, {O::Read, 1}}},
        {"overwrite inside what was read ahead", 3 * kBuf,
         {{O::Read, 100}, {O::Write, 50}, {O::Seek, 90}, {O::Read, 70}, {O::Seek, 0}, {O::Read, 300}}},
        {"read after writes that cross the buffer", 0,
         {{O::Write, kBuf - 3}, {O::Write, 8}, {O::Length, 0}, {O::Seek, kBuf - 5}, {O::Read, 20}, {O::Eof, 0}}},
        {"write larger than the buffer, then small ones", 100,
         {{O::Write, 3}, {O::Write, 2 * kBuf + 1}, {O::Write, 5}, {O::Length, 0}, {O::Seek, 1}, {O::Read, 2 * kBuf + 20}}},
        {"read larger than the buffer", 3 * kBuf + 7, {{O::Read, 5}, {O::Read, 2 * kBuf}, {O::Read, kBuf + 10}, {O::Eof, 0}}},
        {"seek past the end and write: a gap of zeros", 10,
         {{O::Seek, 40}, {O::Eof, 0}, {O::Length, 0}, {O::Write, 4}, {O::Length, 0}, {O::Seek, 0}, {O::Read, 60}}},
        {"short reads at the end", 10, {{O::Seek, 8}, {O::ReadLong, 0}, {O::Eof, 0}, {O::ReadLong, 0}, {O::Seek, 6}, {O::ReadLong, 0}}},
        {"length changes around held-back bytes", 20,
         {{O::Seek, 15}, {O::Write, 30}, {O::SetLength, 25}, {O::Length, 0}, {O::Write, 4}, {O::Length, 0},
          {O::SetLength, 60}, {O::Seek, 0}, {O::Read, 100}}},
        {"truncate below read-ahead, read again", 2 * kBuf,
         {{O::Read, 10}, {O::SetLength, 5}, {O::Read, 10}, {O::Eof, 0}, {O::Seek, 0}, {O::Read, 10}}},
        {"writes after reads at the buffer's end", kBuf + 10,
         {{O::Read, kBuf}, {O::Write, 4}, {O::Read, 4}, {O::Write, 20}, {O::Length, 0}, {O::Seek, kBuf - 2}, {O::Read, 40}}},
    };
    for (const Case& c : cases) {
        PlainFile model;
        model.bytes = pattern(c.existing, 99);
        writeBytes(path("m.bin"), model.bytes);
        {
            rt::ObjRef s = obj(FolderItemOpenBinaryFile(item("m.bin").get(), 1));
            ASSERT_NE(s.get(), nullptr) << c.what;
            runSteps(s.get(), model, c.steps, c.what);
        }
        EXPECT_EQ(readBytes(path("m.bin")), model.bytes) << c.what;
    }

    // A long mixed run, values straddling the buffer everywhere.
    std::vector<Step> steps;
    uint32_t seed = 2024;
    // A fixed seed makes the run repeat exactly from one test run to the next.
    auto next = [&](uint32_t range) { return ((seed = seed * 1103515245u + 12345u) >> 8) % range; };
    size_t length = 0;
    for (int i = 0; i < 400; ++i) {
        // One step in four is up to one and a half buffers; the rest are 1 to 40 bytes.
        int32_t size = (next(4) == 0) ? int32_t(next(kBuf + kBuf / 2)) : int32_t(next(40)) + 1;
        // next(7) covers all seven Op values.
        Op op = Op(next(7));
        Step st{op, size};
        // length only adds up the bytes written. It bounds seeks and lengths loosely, with slack
        // past it.
        if (op == Op::Seek) st.n = int32_t(next(uint32_t(length + 100)));
        if (op == Op::SetLength) st.n = int32_t(next(uint32_t(length + 1000)));
        if (op == Op::Write) length += size;
        steps.push_back(st);
    }
    PlainFile model;
    {
        rt::ObjRef s = obj(FolderItemCreateBinaryFile(item("r.bin").get(), nullptr));
        runSteps(s.get(), model, steps, "long run");
    }
    EXPECT_EQ(readBytes(path("r.bin")), model.bytes);
}

TEST_F(FilesTest, StreamsOnOneFileSeeEachOthersBytes) {
    writeBytes(path("two.bin"), pattern(3 * kBuf, 1));
    rt::ObjRef a = obj(FolderItemOpenBinaryFile(item("two.bin").get(), 1));
    // The same file under another spelling of its path.
    rt::ObjRef b = obj(FolderItemOpenBinaryFile(obj(rt::newFolderItem(dir + "\\.\\TWO.BIN")).get(), 1));
    ASSERT_NE(b.get(), nullptr);
    EXPECT_EQ(rt::binaryRead(a.get(), 100), pattern(100, 1));  // a reads ahead
    BinaryStreamSetPosition(b.get(), 0, 100);
    rt::binaryWrite(b.get(), "written by b");  // held back in b
    // a reads at 100 and sees bytes b has not yet written out.
    EXPECT_EQ(rt::binaryRead(a.get(), 12), "written by b");
    rt::binaryWrite(a.get(), "and by a");  // a writes at 112, b reads it there
    EXPECT_EQ(rt::binaryRead(b.get(), 8), "and by a");
    // b grows the file; a sees the new length and reads to the new end.
    BinaryStreamSetPosition(b.get(), 0, 3 * kBuf);
    BinaryStreamWriteLong(b.get(), 0x41424344);
    EXPECT_EQ(BinaryStreamGetLength(a.get(), 0), 3 * kBuf + 4);
    BinaryStreamSetPosition(a.get(), 0, 3 * kBuf - 2);
    // Ten bytes from 3 * kBuf - 2 give two pattern bytes, then the "ABCD" b appended.
    EXPECT_EQ(text(BinaryStreamRead(a.get(), 10)).substr(2), "ABCD");
    EXPECT_EQ(BinaryStreamEOF(a.get(), 0), 1);
    // a cuts the file; b, still positioned past the cut, is at its end.
    BinaryStreamSetLength(a.get(), 0, 50);
    EXPECT_EQ(BinaryStreamEOF(b.get(), 0), 1);
    EXPECT_EQ(BinaryStreamGetLength(b.get(), 0), 50);

    // A text writer and a text reader on one file.
    rt::ObjRef out = obj(FolderItemCreateTextFile(item("t.txt").get()));
    rt::ObjRef in = obj(FolderItemOpenTextFile(item("t.txt").get()));
    for (int i = 0; i < 3; ++i) {
        // Each line is half a buffer longer than the one before. The reader must see every line as
        // soon as it is written, with EOF going from 0 to 1 after the read.
        std::string line = "line " + std::to_string(i) + std::string(i * kBuf / 2, 'x');
        rt::writeTextLine(out.get(), line);
        EXPECT_EQ(TextInputStreamEOF(in.get(), 0), 0) << i;
        EXPECT_EQ(rt::readTextLine(in.get()), line) << i;
        EXPECT_EQ(TextInputStreamEOF(in.get(), 0), 1) << i;
    }
}

TEST_F(FilesTest, BytesAnotherProgramAppendsAreSeen) {
    writeBytes(path("log.bin"), "0123");
    rt::ObjRef s = obj(FolderItemOpenBinaryFile(item("log.bin").get(), 0));
    EXPECT_EQ(rt::binaryRead(s.get(), 10), "0123");
    EXPECT_EQ(BinaryStreamEOF(s.get(), 0), 1);
    // A second handle, outside any stream, appends four bytes.
    HANDLE other = CreateFileA(path("log.bin").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(other, "4567", 4, &put, nullptr);
    CloseHandle(other);
    // The stream asks again instead of keeping the old length: 8 bytes and no longer at the end.
    EXPECT_EQ(BinaryStreamGetLength(s.get(), 0), 8);
    EXPECT_EQ(BinaryStreamEOF(s.get(), 0), 0);
    EXPECT_EQ(rt::binaryRead(s.get(), 10), "4567");
}

TEST_F(FilesTest, HeldBackBytesReachTheFile) {
    struct Case {
        const char* what;
        void (*end)(ObjectInstance* stream, rt::ObjRef& ref);
    } cases[] = {
        {"Close", [](ObjectInstance* s, rt::ObjRef&) { BinaryStreamClose(s); }},
        {"the last reference goes", [](ObjectInstance*, rt::ObjRef& ref) { ref = rt::ObjRef(); }},
        {"the process ends", [](ObjectInstance*, rt::ObjRef&) { rt::flushBufferedFiles(); }},
    };
    for (const Case& c : cases) {
        rt::ObjRef s = obj(FolderItemCreateBinaryFile(item("held.bin").get(), nullptr));
        // 1000 big-endian longs make 4000 bytes; the last, 999, is 00 00 03 E7.
        for (int i = 0; i < 1000; ++i) BinaryStreamWriteLong(s.get(), i);
        EXPECT_EQ(BinaryStreamGetLength(s.get(), 0), 4000) << c.what;
        // Each way of ending gets the raw stream and the reference, and uses whichever it needs.
        c.end(s.get(), s);
        std::string bytes = readBytes(path("held.bin"));
        ASSERT_EQ(bytes.size(), 4000u) << c.what;
        EXPECT_EQ(bytes.substr(3996), std::string("\0\0\x03\xE7", 4)) << c.what;
    }
    // Folder items see the bytes too: size and copies.
    rt::ObjRef out = obj(FolderItemCreateTextFile(item("seen.txt").get()));
    rt::writeText(out.get(), "seen");
    // The folder item's size and copy see the four bytes while the text stream is still open.
    EXPECT_EQ(fileSizeGetter(item("seen.txt").get(), 0), 4);
    FolderItemCopyFileTo(item("seen.txt").get(), item("copy.txt").get());
    EXPECT_EQ(readBytes(path("copy.txt")), "seen");
}

}  // namespace
