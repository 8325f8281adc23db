// PushButton: a subclassed "BUTTON" in a two-pane frame. BN_CLICKED and Push
// raise "Action" and then run the actions bound to the button; the window's effective default button shows the
// BS_DEFPUSHBUTTON style.
#pragma once

#include "ui/button_frame_pane.h"

namespace rt {

class WindowPane;

class PushButtonPane : public ButtonFramePane {
public:
    PushButtonPane(Pane* parent, const PaneBounds& bounds, ObjectInstance* control);

    // Made by window instantiation; null when the control could not be made.
    static Pane* Create(ObjectInstance* control, WindowPane* window);

    bool CanTakeFocus() override;
    bool IsPushButton() override { return true; }
    Pane* GetDefaultButton() override;
    Pane* GetCancelButton() override;
    void Push() override;
    // The effective default button of the window, as a pane address.
    void Broadcast(int32_t value) override;
    void TakeFocus() override;
    void LoseFocus() override;

    LRESULT ButtonCommand(int notificationCode) override;
    LRESULT ButtonMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Whether the button shows the default style.
    bool showsDefaultStyle() const;
};

// A click or Push: raises "Action", then runs the bound action receivers.
void pushButtonAction(ObjectInstance* button);

// After a focus change or a change of Default: the focus pane if it is a push
// button, else the window's default button, gets the default style; every
// other push button loses it.
void updateEffectiveDefaultButton(Pane* anyPaneOfWindow);

}  // namespace rt

extern "C" {
int32_t pushButtonDefaultGetter(ObjectInstance* button, int32_t parameter);
void pushButtonDefaultSetter(ObjectInstance* button, int32_t parameter, int32_t value);
int32_t pushButtonCancelGetter(ObjectInstance* button, int32_t parameter);
void pushButtonCancelSetter(ObjectInstance* button, int32_t parameter, int32_t value);
StringValue* pushButtonTitleGetter(ObjectInstance* button, int32_t parameter);
void pushButtonTitleSetter(ObjectInstance* button, int32_t parameter, StringValue* title);
void pushButtonPush(ObjectInstance* button);
void pushButtonAddActionNotificationReceiver(ObjectInstance* button, ObjectInstance* receiver);
void pushButtonRemoveActionNotificationReceiver(ObjectInstance* button, ObjectInstance* receiver);
}
