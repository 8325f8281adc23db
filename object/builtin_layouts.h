// Field offsets (bytes from the start of the instance) of built-in classes
// whose properties are served by generic field accessors: the registry passes
// these as the properties' parameter words, and the code that implements a
// class keeps those fields exactly here. Bytes of an instance not named here
// belong to the class's own implementation.
//
// Built-in instances keep their fields from byte 24 on.
#pragma once

#include <cstdint>

namespace rt::layout {

constexpr int32_t kFirstField = 24;

namespace application {
constexpr int32_t MouseCursor = 24;  // object
}
namespace menuItem {
constexpr int32_t Name = 24, Text = 28, CommandKey = 32, BalloonHelp = 36;  // strings
constexpr int32_t Index = 40;                                               // 32-bit; 0x80000000 outside an array
constexpr int32_t Tag = 44, DisabledBalloonHelp = 48;                       // strings
constexpr int32_t OwningMenu = 52, Position = 56;
constexpr int32_t Enabled = 60, ShownEnabled = 61, Checked = 62, ShownChecked = 63, Visible = 64, Present = 65;  // bytes
constexpr int32_t CommandId = 68;
}
namespace folderItem {
constexpr int32_t HasPath = 24, Path = 28;
}
namespace date {
constexpr int32_t Time = 24, IsSet = 32;
}
namespace textOutputStream {
constexpr int32_t File = 24, Delimiter = 28;
}
namespace binaryStream {
constexpr int32_t File = 24, LittleEndian = 28;
}
namespace window {
constexpr int32_t BalloonHelp = 76;                                           // string
constexpr int32_t MinWidth = 80, MinHeight = 84, MaxWidth = 88, MaxHeight = 92;  // 32-bit
constexpr int32_t MacProcId = 96, FloaterProcess = 100;                       // 32-bit
constexpr int32_t MouseCursor = 104;                                          // object
}
namespace control {
constexpr int32_t Name = 24, Index = 28, BalloonHelp = 32, DisabledBalloonHelp = 36, TabPanelIndex = 40;
constexpr int32_t MouseCursor = 44;  // object
constexpr int32_t FirstOwnField = 88;  // subclasses of Control and RectControl start here
}
namespace listbox {
constexpr int32_t InitialValue = 312, SelectionType = 316;  // string, 32-bit
constexpr int32_t Hierarchical = 320, EnableDrag = 321, HasHeading = 322, UseFocusRing = 323;  // bytes
}
namespace editField {
constexpr int32_t TextColor = 120, BackColor = 124;  // 24-bit colours in 32-bit fields
constexpr int32_t Styled = 128, AcceptTabs = 129, LiveUpdate = 130, UseFocusRing = 131;  // bytes
}
namespace line {
constexpr int32_t X1 = 88, Y1 = 92, X2 = 96, Y2 = 100, BorderWidth = 104, LineColor = 108;
}
namespace staticText {
constexpr int32_t Text = 88, TextAlign = 92, TextColor = 96, TextFont = 100, TextSize = 104;
constexpr int32_t Bold = 108, Italic = 109, Underline = 110, MultiLine = 111;  // bytes
}
namespace rectangle {
constexpr int32_t FillColor = 88, BorderWidth = 92, TopLeftColor = 96, BottomRightColor = 100;
}
namespace oval {
constexpr int32_t FillColor = 88, BorderWidth = 92, BorderColor = 96;
}
namespace roundRectangle {
constexpr int32_t FillColor = 88, BorderWidth = 92, BorderColor = 96;
constexpr int32_t OvalWidth = 100, OvalHeight = 102;  // 16-bit
}
namespace canvas {
constexpr int32_t Backdrop = 88;  // object
}
namespace popupMenu {
constexpr int32_t InitialValue = 112;  // string
}
namespace tabPanel {
constexpr int32_t TabDefinition = 88, Facing = 92, SmallTabs = 96, TextFont = 100, TextSize = 104;
constexpr int32_t Bold = 108, Italic = 109, Underline = 110;  // bytes
}
namespace socket {
constexpr int32_t Address = 24, Port = 28;
constexpr int32_t Connection = 32;  // the control's connection object (io/socket_connection.h)
}
namespace serial {
constexpr int32_t Baud = 24, Bits = 26, Stop = 28, Parity = 30, Port = 32;  // 16-bit
constexpr int32_t XON = 34, CTS = 35, DTR = 36;                              // bytes
constexpr int32_t SerialPort = 40;                                           // object
constexpr int32_t Device = 44;  // the control's port state (io/serial_device.h)
}
namespace moviePlayer {
constexpr int32_t Controller = 88;                                                               // 32-bit
constexpr int32_t Looping = 92, Palindrome = 93, AutoResize = 94, Border = 95, Speaker = 96, HasStep = 97;  // bytes
constexpr int32_t Movie = 100;                                                                   // object
}
namespace serialPort {
constexpr int32_t Name = 24, InputDriverName = 28, OutputDriverName = 32;  // strings
constexpr int32_t RatedSpeed = 36, MaximumSpeed = 40;
}
namespace clipboard {
constexpr int32_t Open = 24, Emptied = 25;  // bytes
}
namespace thread {
constexpr int32_t Running = 24;  // 32-bit thread word
}
namespace semaphore {
constexpr int32_t Handle = 24;
}
namespace criticalSection {
constexpr int32_t Section = 24;  // the embedded Win32 critical section, 24 bytes
}
namespace notePlayer {
constexpr int32_t Channel = 88, Instrument = 92, HasChannel = 96;
}
namespace memoryBlock {
constexpr int32_t Size = 24, Data = 28;  // 32-bit size (0 for a view), address
constexpr int32_t OwnsData = 32;         // byte
}
namespace variant {
constexpr int32_t Type = 24, Value = 32;  // 32-bit type code, 8-byte value
}
namespace collection {
constexpr int32_t Entries = 24;  // element vector, null until the first add
}
namespace databaseQuery {
constexpr int32_t Database = 24, SQLQuery = 28;  // object, string
}

}  // namespace rt::layout
