#include "io/buffered_file.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "loader/exit_cleanup.h"

namespace rt {

// The open buffered files on one path, and the one that operated last: only
// when another one operates do the others give up their buffers.
struct BufferedFileGroup {
    std::string key;
    std::vector<BufferedFile*> members;
    BufferedFile* active = nullptr;

    void activate(BufferedFile* file) {
        for (BufferedFile* other : members)
            if (other != file) other->yieldToOther();
        active = file;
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
    BufferedFileGroup* group = it != list.end() ? *it : list.emplace_back(new BufferedFileGroup{key, {}, nullptr});
    group->members.push_back(file);
    return group;
}

void leaveGroup(BufferedFileGroup* group, BufferedFile* file) {
    auto& members = group->members;
    members.erase(std::remove(members.begin(), members.end(), file), members.end());
    if (group->active == file) group->active = nullptr;
    if (!members.empty()) return;
    auto& list = groups();
    list.erase(std::remove(list.begin(), list.end(), group), list.end());
    delete group;
}

}  // namespace

BufferedFile::BufferedFile(std::unique_ptr<FileObject> file) : file_(std::move(file)) {
    int64_t p = file_->position();
    position_ = p < 0 ? 0 : static_cast<uint32_t>(p);
    if (file_->isOpen()) group_ = joinGroup(this, file_->path());
}

BufferedFile::~BufferedFile() { close(); }

void BufferedFile::enter() {
    if (group_ && group_->active != this) group_->activate(this);
}

void BufferedFile::yieldToOther() {
    settle();
    length_ = -1;  // the other one may change it
}

bool BufferedFile::settle() {
    if (mode_ == Mode::Writing) return flush();
    if (mode_ == Mode::Reading && cursor_ != count_) file_->seek(position_);
    mode_ = Mode::Idle;
    return true;
}

bool BufferedFile::flush() {
    if (mode_ != Mode::Writing) return true;
    mode_ = Mode::Idle;
    if (count_ == 0 || file_->write(buffer_.get(), count_)) return true;
    // Whatever the file took stays; the stream goes on from where it ended.
    int64_t p = file_->position();
    position_ = p < 0 ? start_ : static_cast<uint32_t>(p);
    length_ = -1;
    return false;
}

bool BufferedFile::read(void* buffer, uint32_t count, uint32_t* countRead) {
    *countRead = 0;
    if (!file_->isOpen()) return false;
    enter();
    if (mode_ == Mode::Writing) flush();
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    if (mode_ == Mode::Reading) {
        done = std::min(count, count_ - cursor_);
        std::memcpy(out, buffer_.get() + cursor_, done);
        cursor_ += done;
        position_ += done;
        if (done == count) {
            *countRead = done;
            return true;
        }
    }
    // The buffer is used up and the file's pointer is at position_.
    mode_ = Mode::Idle;
    uint32_t rest = count - done;
    uint32_t got = 0;
    if (rest >= kBufferSize) {
        // Large reads go straight to the caller.
        if (!file_->read(out + done, rest, &got)) return done > 0 ? (*countRead = done, true) : false;
        position_ += got;
        *countRead = done + got;
        return true;
    }
    if (!buffer_) buffer_.reset(new uint8_t[kBufferSize]);
    if (!file_->read(buffer_.get(), kBufferSize, &got)) return done > 0 ? (*countRead = done, true) : false;
    mode_ = Mode::Reading;
    start_ = position_;
    count_ = got;
    cursor_ = std::min(rest, got);
    std::memcpy(out + done, buffer_.get(), cursor_);
    position_ += cursor_;
    *countRead = done + cursor_;
    return true;
}

bool BufferedFile::writeThrough(const void* buffer, uint32_t count) {
    if (file_->write(buffer, count)) {
        position_ += count;
        if (length_ >= 0) length_ = std::max<int64_t>(length_, position_);
        return true;
    }
    int64_t p = file_->position();
    if (p >= 0) position_ = static_cast<uint32_t>(p);
    length_ = -1;
    return false;
}

bool BufferedFile::write(const void* buffer, uint32_t count) {
    if (!file_->isOpen() || file_->isReadOnly()) return false;
    if (count == 0) return true;
    enter();
    if (mode_ == Mode::Reading) settle();
    if (mode_ == Mode::Writing && count_ + count > kBufferSize && !flush()) return false;
    if (count >= kBufferSize) return writeThrough(buffer, count);
    if (mode_ != Mode::Writing) {
        if (!buffer_) buffer_.reset(new uint8_t[kBufferSize]);
        mode_ = Mode::Writing;
        start_ = position_;
        count_ = 0;
    }
    std::memcpy(buffer_.get() + count_, buffer, count);
    count_ += count;
    position_ += count;
    if (length_ >= 0) length_ = std::max<int64_t>(length_, position_);
    return true;
}

bool BufferedFile::seek(uint32_t position) {
    if (!file_->isOpen()) return false;
    enter();
    if (position == position_) return true;
    // Inside what was read ahead: no call at all.
    if (mode_ == Mode::Reading && position >= start_ && position - start_ <= count_) {
        cursor_ = position - start_;
        position_ = position;
        return true;
    }
    if (mode_ == Mode::Writing) flush();
    mode_ = Mode::Idle;
    if (!file_->seek(position)) {
        file_->seek(position_);
        return false;
    }
    position_ = position;
    return true;
}

int64_t BufferedFile::position() {
    if (!file_->isOpen()) return -1;
    enter();
    return position_;
}

int64_t BufferedFile::length() {
    if (!file_->isOpen()) return -1;
    enter();
    if (length_ < 0) {
        // The file's length, and the held-back bytes where they reach beyond it.
        length_ = file_->length();
        if (length_ >= 0 && mode_ == Mode::Writing) length_ = std::max<int64_t>(length_, start_ + count_);
    }
    return length_;
}

bool BufferedFile::setLength(uint32_t length) {
    if (!file_->isOpen() || file_->isReadOnly()) return false;
    enter();
    settle();
    bool ok = file_->setLength(length);
    length_ = ok ? length : -1;
    return ok;
}

bool BufferedFile::atEnd() {
    int64_t end = length();
    return end < 0 || position_ >= end;
}

void BufferedFile::close() {
    if (!file_->isOpen()) return;
    flush();
    if (group_) leaveGroup(group_, this);
    group_ = nullptr;
    file_->close();
    mode_ = Mode::Idle;
}

bool flushBufferedFiles() {
    bool ok = true;
    for (BufferedFileGroup* group : groups())
        for (BufferedFile* file : group->members) ok = file->flush() && ok;
    return ok;
}

}  // namespace rt
