#include "io/buffered_file.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/exit_cleanup.h"

namespace rt {

// The open buffered files on one path. One of them is active (operated
// last); only when another one operates does it give up its buffer.
struct BufferedFileGroup {
    std::string key;
    std::vector<BufferedFile*> members;

    void activate(BufferedFile* file) {
        for (BufferedFile* other : members)
            if (other != file && other->active_) other->yieldToOther();
        file->active_ = true;
    }
};

namespace {

// Never destroyed: files may still be closed while the process ends.
std::vector<BufferedFileGroup*>& groups() {
    static auto* list = new std::vector<BufferedFileGroup*>;
    return *list;
}

bool exitFlushRegistered = false;

void flushOnExit(void*) {
    exitFlushRegistered = false;  // the list forgets it once run
    flushBufferedFiles();
}

// The same file under any spelling of its path: full, long and upper case.
std::string fileKey(const std::string& path) {
    char full[MAX_PATH], longName[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    std::string key = n > 0 && n < sizeof full ? full : path;
    n = GetLongPathNameA(key.c_str(), longName, sizeof longName);
    if (n > 0 && n < sizeof longName) key = longName;
    CharUpperBuffA(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

BufferedFileGroup* joinGroup(BufferedFile* file, const std::string& path) {
    if (!exitFlushRegistered) {
        addExitCleanup(&flushOnExit, nullptr);
        exitFlushRegistered = true;
    }
    std::string key = fileKey(path);
    auto& list = groups();
    auto it = std::find_if(list.begin(), list.end(), [&](BufferedFileGroup* g) { return g->key == key; });
    BufferedFileGroup* group = it != list.end() ? *it : list.emplace_back(new BufferedFileGroup{key, {}});
    group->members.push_back(file);
    return group;
}

void leaveGroup(BufferedFileGroup* group, BufferedFile* file) {
    auto& members = group->members;
    members.erase(std::remove(members.begin(), members.end(), file), members.end());
    if (!members.empty()) return;
    auto& list = groups();
    list.erase(std::remove(list.begin(), list.end(), group), list.end());
    delete group;
}

}  // namespace

BufferedFile::BufferedFile(std::unique_ptr<FileObject> file) : file_(std::move(file)) {
    int64_t p = file_->position();
    start_ = p < 0 ? 0 : static_cast<uint32_t>(p);
    if (file_->isOpen()) group_ = joinGroup(this, file_->path());
}

BufferedFile::~BufferedFile() { close(); }

void BufferedFile::enter() {
    if (!active_ && group_) group_->activate(this);
}

void BufferedFile::yieldToOther() {
    settle();
    active_ = false;
}

void BufferedFile::becomeIdle(uint32_t position) {
    mode_ = Mode::Idle;
    start_ = position;
    readCount_ = cursor_ = held_ = writeEnd_ = 0;
}

bool BufferedFile::settle() {
    if (mode_ == Mode::Writing) return flush();
    if (mode_ == Mode::Reading) {
        if (cursor_ != readCount_) file_->seek(here());
        becomeIdle(here());
    }
    return true;
}

bool BufferedFile::flush() {
    if (mode_ != Mode::Writing) return true;
    uint32_t end = here();
    bool ok = held_ == 0 || file_->write(buffer_.get(), held_);
    if (ok) {
        becomeIdle(end);
        return true;
    }
    // Whatever the file took stays; the stream goes on from where it ended.
    int64_t p = file_->position();
    becomeIdle(p < 0 ? start_ : static_cast<uint32_t>(p));
    return false;
}

bool BufferedFile::readSlow(void* buffer, uint32_t count, uint32_t* countRead) {
    *countRead = 0;
    if (!file_->isOpen()) return false;
    enter();
    if (mode_ == Mode::Writing) flush();
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    if (mode_ == Mode::Reading) {
        done = std::min(count, readCount_ - cursor_);
        std::memcpy(out, buffer_.get() + cursor_, done);
        cursor_ += done;
        if (done == count) {
            *countRead = done;
            return true;
        }
    }
    // The buffer is used up and the file's pointer is at the position.
    becomeIdle(here());
    uint32_t rest = count - done;
    uint32_t got = 0;
    if (rest >= kBufferSize) {
        // Large reads go straight to the caller.
        if (!file_->read(out + done, rest, &got)) return done > 0 ? (*countRead = done, true) : false;
        becomeIdle(start_ + got);
        *countRead = done + got;
        return true;
    }
    if (!buffer_) buffer_.reset(new uint8_t[kBufferSize]);
    if (!file_->read(buffer_.get(), kBufferSize, &got)) return done > 0 ? (*countRead = done, true) : false;
    mode_ = Mode::Reading;
    readCount_ = got;
    cursor_ = std::min(rest, got);
    std::memcpy(out + done, buffer_.get(), cursor_);
    *countRead = done + cursor_;
    return true;
}

bool BufferedFile::writeThrough(const void* buffer, uint32_t count) {
    uint32_t from = here();
    if (file_->write(buffer, count)) {
        becomeIdle(from + count);
        return true;
    }
    int64_t p = file_->position();
    becomeIdle(p < 0 ? from : static_cast<uint32_t>(p));
    return false;
}

bool BufferedFile::writeSlow(const void* buffer, uint32_t count) {
    if (!file_->isOpen() || file_->isReadOnly()) return false;
    if (count == 0) return true;
    enter();
    if (mode_ == Mode::Reading) settle();
    if (mode_ == Mode::Writing && !flush()) return false;  // the buffer is full
    if (count >= kBufferSize) return writeThrough(buffer, count);
    if (!buffer_) buffer_.reset(new uint8_t[kBufferSize]);
    mode_ = Mode::Writing;
    writeEnd_ = kBufferSize;
    std::memcpy(buffer_.get(), buffer, count);
    held_ = count;
    return true;
}

bool BufferedFile::seek(uint32_t position) {
    if (!file_->isOpen()) return false;
    enter();
    if (position == here()) return true;
    // Inside what was read ahead: no call at all.
    if (mode_ == Mode::Reading && position >= start_ && position - start_ <= readCount_) {
        cursor_ = position - start_;
        return true;
    }
    if (mode_ == Mode::Writing) flush();
    uint32_t was = here();
    becomeIdle(was);
    if (!file_->seek(position)) {
        file_->seek(was);
        return false;
    }
    start_ = position;
    return true;
}

int64_t BufferedFile::position() {
    if (!file_->isOpen()) return -1;
    enter();
    return here();
}

// Asked of the file each time: another program may change it.
int64_t BufferedFile::length() {
    if (!file_->isOpen()) return -1;
    enter();
    int64_t end = file_->size();
    // Held-back bytes may reach beyond the file's end.
    if (end >= 0 && mode_ == Mode::Writing) end = std::max<int64_t>(end, here());
    return end;
}

bool BufferedFile::setLength(uint32_t length) {
    if (!file_->isOpen() || file_->isReadOnly()) return false;
    enter();
    settle();
    return file_->setLength(length);
}

bool BufferedFile::atEnd() {
    if (!file_->isOpen()) return true;
    enter();
    // Bytes read ahead and not yet taken: not at the end, without asking.
    if (mode_ == Mode::Reading && cursor_ < readCount_) return false;
    int64_t end = length();
    return end < 0 || here() >= end;
}

void BufferedFile::close() {
    if (!file_->isOpen()) return;
    flush();
    if (group_) leaveGroup(group_, this);
    group_ = nullptr;
    active_ = false;
    file_->close();
    becomeIdle(0);
}

bool flushBufferedFiles() {
    bool ok = true;
    for (BufferedFileGroup* group : groups())
        for (BufferedFile* file : group->members) ok = file->flush() && ok;
    return ok;
}

}  // namespace rt
