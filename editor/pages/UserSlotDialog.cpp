#include "UserSlotDialog.h"

namespace UserSlotDialog
{
namespace
{
constexpr const char* kSlotNames[kSlotCount] = { "USER 1", "USER 2", "USER 3" };
// The choice has no name of its own; the dialog finds it by this empty one.
const juce::String kChoiceName;
} // namespace

juce::Component::SafePointer<juce::AlertWindow> open(juce::Component& owner, const juce::String& title,
                                                     const juce::String& message, std::function<void(int slot)> save)
{
    auto* dialog = new juce::AlertWindow(title, message, juce::MessageBoxIconType::QuestionIcon, &owner);
    dialog->addComboBox(kChoiceName, juce::StringArray(kSlotNames, kSlotCount));
    if (juce::ComboBox* choice = getSlotChoice(*dialog))
        choice->setSelectedId(1, juce::dontSendNotification);
    // The framework's Escape ends a dialog with 0, so 0 must be the result that saves nothing.
    dialog->addButton("Ok", kOkResult);
    dialog->addButton("Cancel", kCancelResult);

    const juce::Component::SafePointer<juce::AlertWindow> shown(dialog);
    const juce::Component::SafePointer<juce::Component> safeOwner(&owner);
    dialog->enterModalState(true, juce::ModalCallbackFunction::create([shown, safeOwner, save](int result) {
                                // The dialog is deleted only after this returns.
                                if (result != kOkResult || shown == nullptr || safeOwner == nullptr)
                                    return;
                                if (juce::ComboBox* choice = getSlotChoice(*shown))
                                    save(juce::jlimit(1, kSlotCount, choice->getSelectedId()));
                            }),
                            true);
    return shown;
}

juce::ComboBox* getSlotChoice(juce::AlertWindow& dialog)
{
    return dialog.getComboBoxComponent(kChoiceName);
}
} // namespace UserSlotDialog
