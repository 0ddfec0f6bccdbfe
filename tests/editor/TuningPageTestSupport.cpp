/*
 * Opens a real editor for each tuning page test and supplies the helpers those tests use to wait,
 * draw, send mouse events and work a save dialog. Changes that arrive through the message queue
 * are awaited with settle(), which pumps messages until a condition holds or time runs out. The
 * dialog helpers search the open window itself, so a test has to wait for the dialog before using
 * them.
 */
#include "TuningPageTestSupport.h"

#include "MainPanelComponent.h"
#include "UserSlotDialog.h"

#include "support/MessagePump.h"

namespace q8m_test
{
namespace
{
constexpr auto kSettleTimeout = std::chrono::milliseconds(2000);
} // namespace

TuningPageTest::TuningPageTest()
{
    editor = openEditor(processor);
}

TuningPageTest::~TuningPageTest()
{
    // An editor must be destroyed before the processor it belongs to.
    editor.reset();
}

OverlayComponentHolder& TuningPageTest::holder()
{
    return editor->getMainPanel().getOverlayHolder();
}

bool TuningPageTest::settle(const std::function<bool()>& done)
{
    return runMessagesUntil(done, kSettleTimeout);
}

juce::Image drawnAtDoubleSize(juce::Component& component)
{
    // An image needs at least one pixel each way, so a component without a size still gives a
    // valid image.
    juce::Image image(juce::Image::ARGB, std::max(1, component.getWidth() * 2), std::max(1, component.getHeight() * 2),
                      true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(2.0f));
    component.paintEntireComponent(g, false);
    return image;
}

juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    const juce::Time now = juce::Time::getCurrentTime();
    // The press and current positions are equal and the last argument is false, so the event
    // counts as a single click that has not been dragged.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
}

juce::AlertWindow* pickSlot(juce::AlertWindow* dialog, int slot)
{
    if (dialog == nullptr)
        return nullptr;
    if (juce::ComboBox* choice = UserSlotDialog::getSlotChoice(*dialog))
        choice->setSelectedId(slot);
    return dialog;
}

juce::Button* findDialogButton(juce::AlertWindow& dialog, const juce::String& text)
{
    // Looks at direct children only and returns the first match.
    for (juce::Component* child : dialog.getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}
} // namespace q8m_test
