/*
 * Runs the Windows colour dialog, owned by the message window, converting the colour integer to a
 * COLORREF and back, and answers unattended runs as cancelled.
 */
#include "io/colour_picker.h"

#include <windows.h>
#include <commdlg.h>

#include "io/dialog_diversion.h"
#include "runtime/message_box.h"

namespace rt {

bool pickColour(uint32_t* colour) {
    if (!colour || dialogDiverted("Color dialog")) return false;
    // Static, so custom colours that the user defines carry over between dialogs within the
    // process.
    static COLORREF customColours[16] = {};
    CHOOSECOLORA choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = static_cast<HWND>(messageOwner());
    choice.rgbResult = colourRefFromColour(*colour);
    choice.lpCustColors = customColours;
    choice.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorA(&choice)) return false;
    *colour = colourFromColourRef(choice.rgbResult);
    return true;
}

}  // namespace rt

extern "C" int32_t selectColor(int32_t* colour, StringValue*) {
    return rt::pickColour(reinterpret_cast<uint32_t*>(colour)) ? 1 : 0;
}
