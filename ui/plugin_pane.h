// The pane of a plug-in control: a "KX_Pane" child whose operations call the
// control's behaviour table. The plug-in layer reaches it through its pane
// hook; the pane exists from "CreatePane" until the window closes it.
#pragma once

#include "object/object.h"
#include "plugins/plugin_definitions.h"
#include "ui/pane.h"

namespace rt {

class PluginPane : public Pane {
public:
    PluginPane(Pane* parent, ObjectInstance* control, const PluginControlBehaviour* behaviour,
               uint32_t flags);

    void DrawContent(void* graphicsState) override;
    bool MouseDown(int x, int y, int modifiers) override;
    void MouseDrag(int x, int y) override;
    void MouseUp(int x, int y) override;
    void TakeFocus() override;
    void LoseFocus() override;
    bool CanTakeFocus() override;
    bool KeyDown(int key, int unused, int modifiers) override;
    void Close() override;
    LRESULT Command(int notificationCode) override;

    ObjectInstance* control() const { return control_; }
    // Calls the "pane opened" entry and starts the periodic entry.
    void Opened();

protected:
    void Teardown() override;

private:
    static void Tick(void* pane);
    ObjectInstance* control_;  // borrowed: the control outlives its pane
    const PluginControlBehaviour* behaviour_;
    uint32_t flags_;
    bool ticking_ = false;
};

// Connects the plug-in layer's pane and invalidation hooks to the window
// layer (done once at start-up; safe to repeat).
void installPluginPanes();

}  // namespace rt
