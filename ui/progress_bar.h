// ProgressBar: an "msctls_progress32". The range always starts at 0 and its
// maximum travels in 16 bits (PBM_SETRANGE), so larger maxima wrap.
#pragma once

#include "ui/native_control_pane.h"

namespace rt {

class WindowPane;

class ProgressBarPane : public NativeControlPane {
public:
    using NativeControlPane::NativeControlPane;
    static Pane* Create(ObjectInstance* control, WindowPane* window);
    void SetValue(int32_t value);
    void SetMaximum(int32_t maximum);
};

}  // namespace rt

extern "C" {
int32_t progressValueGetter(ObjectInstance* bar, int32_t parameter);
void progressValueSetter(ObjectInstance* bar, int32_t parameter, int32_t value);
int32_t progressMaximumGetter(ObjectInstance* bar, int32_t parameter);
void progressMaximumSetter(ObjectInstance* bar, int32_t parameter, int32_t maximum);
}
