// Shared set-up for the window layer tests: built-in classes, the window
// classes, a class table for descriptions, and a packer for descriptions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "object/class_registry.h"
#include "object/class_table.h"
#include "object/memory.h"
#include "ui/window_pane.h"

namespace wintest {

// Class-table indices used by the descriptions of the tests.
enum : int32_t { kWindowClass = 0, kRectControlClass = 1, kCanvasClass = 2, kBinderClass = 3 };

inline void ensureWindowRuntime() {
    static bool ready = [] {
        rt::initGlobalLock();
        rt::buildBuiltInClasses();
        rt::registerWindowClasses();
        return true;
    }();
    (void)ready;
    // Suites run in between install class tables of their own.
    rt::resetClassTable(4);
    rt::setClassTableEntry(kWindowClass, rt::windowClass());
    rt::setClassTableEntry(kRectControlClass, rt::builtInClass("RectControl"));
    rt::setClassTableEntry(kCanvasClass, rt::builtInClass("Canvas"));
    rt::setClassTableEntry(kBinderClass, rt::builtInClass("Control"));
}

// Packed integers and strings, as compiled descriptions carry them.
class DescriptionWriter {
public:
    DescriptionWriter& integer(int32_t value) {
        bool negative = value < 0 && value != INT32_MIN;
        uint32_t m = negative ? uint32_t(-int64_t(value)) : uint32_t(value);
        uint8_t first = (m & 0x3F) | (negative ? 0x40 : 0);
        m >>= 6;
        body_.push_back(first | (m ? 0x80 : 0));
        while (m) {
            uint8_t b = m & 0x7F;
            m >>= 7;
            body_.push_back(b | (m ? 0x80 : 0));
        }
        return *this;
    }
    DescriptionWriter& string(const std::string& s) {
        integer(int32_t(s.size()));
        body_.insert(body_.end(), s.begin(), s.end());
        return *this;
    }
    DescriptionWriter& flag(bool on) {
        body_.push_back(on ? 1 : 0);
        return *this;
    }
    const std::vector<uint8_t>& body() const { return body_; }
    DescriptionWriter& pairs(const std::vector<std::pair<std::string, std::string>>& ps) {
        integer(int32_t(ps.size()));
        for (const auto& [n, v] : ps) string(n).string(v);
        return *this;
    }
    // The length word and the body; cut drops that many bytes from the end
    // while the length word still claims the shorter body.
    std::vector<uint8_t> bytes(size_t cut = 0) const {
        std::vector<uint8_t> out(4);
        uint32_t n = uint32_t(body_.size() - cut);
        for (int i = 0; i < 4; ++i) out[i] = uint8_t(n >> (8 * i));
        out.insert(out.end(), body_.begin(), body_.end() - cut);
        return out;
    }

private:
    std::vector<uint8_t> body_;
};

// A window description: window properties, then controls (class, properties).
inline std::vector<uint8_t> describeWindow(
    const std::vector<std::pair<std::string, std::string>>& windowProperties,
    const std::vector<std::pair<int32_t, std::vector<std::pair<std::string, std::string>>>>& controls,
    int32_t windowClass = kWindowClass) {
    DescriptionWriter w;
    w.integer(int32_t(windowProperties.size())).integer(windowClass);
    for (const auto& [n, v] : windowProperties) w.string(n).string(v);
    w.integer(int32_t(controls.size()));
    for (const auto& [cls, props] : controls) w.integer(cls).pairs(props);
    w.integer(0);
    return w.bytes();
}

// Interface calls need the interface tables; other suites may have built them
// already, with classes of their own in the chain.
inline void ensureInterfaceTables() {
    const ClassRecord* binder = rt::builtInClass("enablingBinder");
    if (binder && binder->interfaces.first && !binder->interfaces.first->methodTable) rt::buildInterfaceTables();
}

struct WindowTest : ::testing::Test {
    static void SetUpTestSuite() { ensureWindowRuntime(); }
};

}  // namespace wintest
