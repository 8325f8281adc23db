// Printing: PrinterSetup measures against the printer's own device caps, the
// dialogs answering as cancelled in unattended runs, and a print job's
// Graphics (drawing in points, pages, the end of the job). The job tests need
// a default printer (the CUPS PDF printer of printing_test.sh) and skip
// without one; the end-to-end check of the printed PDF is in that script.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "io/printer_port.h"
#include "io/printer_setup.h"
#include "io/printing_graphics.h"
#include "library_fixture.h"
#include "object/class_registry.h"
#include "ui/graphics_object.h"
#include "ui/graphics_state.h"

extern "C" {
int32_t graphicsWidthGetter(ObjectInstance* g, int32_t param);
int32_t graphicsHeightGetter(ObjectInstance* g, int32_t param);
}

namespace {

using rt::ObjRef;

struct PrintingTest : libtest::LibraryTest {
    static ObjectInstance* newSetup() { return rt::newObject(rt::builtInClass("PrinterSetup")); }
    static bool havePrinter() {
        rt::PrinterBlocks blocks;
        if (!rt::defaultPrinterBlocks(&blocks)) return false;
        rt::freePrinterBlocks(blocks);
        return true;
    }
};

// Diverts dialogs into a message file for the scope.
struct Unattended {
    std::string path;
    Unattended() {
        char folder[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
        path = std::string(folder) + "printing_messages.txt";
        DeleteFileA(path.c_str());
        SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", path.c_str());
    }
    ~Unattended() {
        SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", nullptr);
        DeleteFileA(path.c_str());
    }
    std::string text() const {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(PrintingTest, PointsAreDeviceUnitsTimes72OverTheResolution) {
    struct Case {
        int units, dpi, points;
    } cases[] = {{2479, 300, 594}, {3508, 300, 841}, {300, 300, 72}, {299, 300, 71}, {600, 600, 72}, {5, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(rt::pointsFromDevice(c.units, c.dpi), c.points) << c.units << "/" << c.dpi;
}

TEST_F(PrintingTest, SetupStringIsAlwaysNil) {
    ObjRef setup = ObjRef::adopt(newSetup());
    EXPECT_EQ(printerSetupStringGetter(setup.get(), 0), nullptr);
    rt::Str text("anything");
    printerSetupStringSetter(setup.get(), 0, text.get());
    EXPECT_EQ(printerSetupStringGetter(setup.get(), 0), nullptr);
}

TEST_F(PrintingTest, DialogsAnswerAsCancelledWhenUnattended) {
    ObjRef setup = ObjRef::adopt(newSetup());
    Unattended diverted;
    EXPECT_EQ(RuntimeOpenPrinterDialog(setup.get()), nullptr);
    EXPECT_EQ(RuntimeOpenPrinterDialog(nullptr), nullptr);
    EXPECT_EQ(printerSetupPageSetup(setup.get()), 0);
    rt::PrinterBlocks blocks = rt::printerBlocksOf(setup.get());
    EXPECT_EQ(blocks.deviceMode, nullptr);  // the setup is left as it was
    EXPECT_EQ(blocks.deviceNames, nullptr);
    std::string log = diverted.text();
    EXPECT_NE(log.find("Print dialog: no dialog shown; answered as cancelled"), std::string::npos) << log;
    EXPECT_NE(log.find("Page setup dialog: no dialog shown"), std::string::npos) << log;
}

TEST_F(PrintingTest, MeasuresComeFromTheDefaultPrinter) {
    if (!havePrinter()) GTEST_SKIP() << "no default printer (printing_test.sh sets up the CUPS PDF printer)";
    ObjRef setup = ObjRef::adopt(newSetup());
    EXPECT_EQ(printerSetupInfoGetter(setup.get(), 6), 0);  // PageLeft: fetches the default printer
    rt::PrinterBlocks blocks = rt::printerBlocksOf(setup.get());
    ASSERT_NE(blocks.deviceMode, nullptr);
    ASSERT_NE(blocks.deviceNames, nullptr);

    HDC ic = rt::createPrinterContext(blocks, true);
    ASSERT_NE(ic, nullptr);
    auto caps = [&](int index) { return GetDeviceCaps(ic, index); };
    auto pts = [&](int units, int dpiIndex) { return units * 72 / caps(dpiIndex); };
    struct Case {
        int32_t index, expected;
    } cases[] = {
        {0, caps(LOGPIXELSY)},
        {1, caps(LOGPIXELSX)},
        {2, pts(caps(PHYSICALOFFSETX), LOGPIXELSX)},
        {3, pts(caps(PHYSICALOFFSETY), LOGPIXELSY)},
        {4, pts(caps(PHYSICALWIDTH) - caps(PHYSICALOFFSETX), LOGPIXELSX)},
        {5, pts(caps(PHYSICALHEIGHT) - caps(PHYSICALOFFSETY), LOGPIXELSY)},
        {6, 0},
        {7, 0},
        {8, pts(caps(PHYSICALWIDTH), LOGPIXELSX)},
        {9, pts(caps(PHYSICALHEIGHT), LOGPIXELSY)},
        {10, 0},
        {-1, 0},
    };
    DeleteDC(ic);
    for (const Case& c : cases) EXPECT_EQ(printerSetupInfoGetter(setup.get(), c.index), c.expected) << c.index;
    int32_t width = printerSetupInfoGetter(setup.get(), 4), pageWidth = printerSetupInfoGetter(setup.get(), 8);
    int32_t left = printerSetupInfoGetter(setup.get(), 2);
    EXPECT_LE(pageWidth - left - width, 1);  // equal up to the rounding of two divisions
    EXPECT_GT(pageWidth, 0);
}

TEST_F(PrintingTest, PrintJobGraphicsDrawsInPointsAcrossPages) {
    if (!havePrinter()) GTEST_SKIP() << "no default printer (printing_test.sh sets up the CUPS PDF printer)";
    ObjRef setup = ObjRef::adopt(newSetup());
    ObjRef g = ObjRef::adopt(RuntimeOpenPrinter(setup.get()));
    ASSERT_NE(g.get(), nullptr);
    EXPECT_EQ(graphicsWidthGetter(g.get(), 0), printerSetupInfoGetter(setup.get(), 8));
    EXPECT_EQ(graphicsHeightGetter(g.get(), 0), printerSetupInfoGetter(setup.get(), 9));
    for (auto getter : {&graphicsCopiesGetter, &graphicsFirstPageGetter, &graphicsLastPageGetter})
        EXPECT_EQ(getter(g.get(), 0), 0);

    rt::PrinterPort* port = rt::printerPortOf(g.get());
    ASSERT_NE(port, nullptr);
    HDC dc = port->context();
    // 72 points are one inch of device units; point 0,0 is the physical corner.
    POINT p[2] = {{0, 0}, {72, 72}};
    LPtoDP(dc, p, 2);
    EXPECT_EQ(p[0].x, -GetDeviceCaps(dc, PHYSICALOFFSETX));
    EXPECT_NEAR(p[1].x - p[0].x, GetDeviceCaps(dc, LOGPIXELSX), 2);
    EXPECT_NEAR(p[1].y - p[0].y, GetDeviceCaps(dc, LOGPIXELSY), 2);

    RuntimeGraphicsNextPage(g.get());
    EXPECT_EQ(port->pagesStarted(), 2);
    POINT q{72, 72};
    LPtoDP(dc, &q, 1);
    EXPECT_EQ(q.x, p[1].x);  // the mapping survives the new page

    // A Graphics of a picture has no pages: nothing happens.
    RuntimeGraphicsNextPage(nullptr);
    EXPECT_EQ(rt::printerPortOf(nullptr), nullptr);
    // Ending the job does not need the setup to be alive any more.
    setup = ObjRef();
    g = ObjRef();
}

TEST_F(PrintingTest, OpeningWithoutASetupKeepsNoBlocks) {
    if (!havePrinter()) GTEST_SKIP() << "no default printer (printing_test.sh sets up the CUPS PDF printer)";
    ObjRef g = ObjRef::adopt(RuntimeOpenPrinter(nullptr));
    ASSERT_NE(g.get(), nullptr);
    EXPECT_GT(graphicsWidthGetter(g.get(), 0), 0);
}

}  // namespace
