/*
 * Builds the processor's editor on request, places it in an X11 window that the host supplies, and
 * carries sizes both ways between the two. Until create has succeeded, the calls that need an
 * editor answer false. A size set by the host goes straight to the editor, while a size the editor
 * takes on its own goes out through request_resize; settingHostSize tells the two apart.
 */
#include "ClapEditor.h"

#include <cstring>

ClapEditor::ClapEditor(juce::AudioProcessor& processorIn, const clap_host_t& hostIn)
    : processor(processorIn), host(hostIn),
      hostGui(static_cast<const clap_host_gui_t*>(host.get_extension(&host, CLAP_EXT_GUI)))
{}

ClapEditor::~ClapEditor()
{
    // An editor still open at this point goes the same way as in a destroy by the host, listener
    // first.
    destroy();
}

bool ClapEditor::isApiSupported(const char* api, bool isFloating)
{
    return api != nullptr && std::strcmp(api, CLAP_WINDOW_API_X11) == 0 && !isFloating;
}

bool ClapEditor::create()
{
    // A repeated create keeps the present editor and reports success.
    if (editor != nullptr)
        return true;
    editor.reset(processor.createEditorIfNeeded());
    if (editor == nullptr)
        return false;
    editor->setOpaque(true);
    editor->addComponentListener(this);
    return true;
}

void ClapEditor::destroy()
{
    if (editor == nullptr)
        return;
    // The listener goes first, so that deleting the editor calls nothing back here.
    editor->removeComponentListener(this);
    // The editor tells the processor it is going when it is deleted.
    editor.reset();
}

bool ClapEditor::getSize(uint32_t& width, uint32_t& height) const
{
    if (editor == nullptr)
        return false;
    width = static_cast<uint32_t>(editor->getWidth());
    height = static_cast<uint32_t>(editor->getHeight());
    return true;
}

bool ClapEditor::canResize() const
{
    return editor != nullptr && editor->isResizable();
}

bool ClapEditor::getResizeHints(clap_gui_resize_hints_t& hints) const
{
    if (!canResize())
        return false;
    hints = {};
    hints.can_resize_horizontally = true;
    hints.can_resize_vertically = true;
    const juce::ComponentBoundsConstrainer* constrainer = editor->getConstrainer();
    // A ratio of 0 stands for a free shape, with or without a constrainer.
    const double aspect = constrainer != nullptr ? constrainer->getFixedAspectRatio() : 0.0;
    hints.preserve_aspect_ratio = aspect > 0.0;
    if (hints.preserve_aspect_ratio)
    {
        // The hint takes whole numbers, so the ratio is scaled by 1000: an aspect of 1.5 becomes
        // 1500 to 1000.
        hints.aspect_ratio_width = static_cast<uint32_t>(juce::roundToInt(aspect * 1000.0));
        hints.aspect_ratio_height = 1000;
    }
    return true;
}

bool ClapEditor::adjustSize(uint32_t& width, uint32_t& height) const
{
    if (!canResize())
        return false;
    if (juce::ComponentBoundsConstrainer* constrainer = editor->getConstrainer())
    {
        juce::Rectangle<int> bounds(static_cast<int>(width), static_cast<int>(height));
        // The flags name the bottom and right edges as the ones being dragged, so the size is
        // corrected with the top left corner fixed. The editor itself keeps its size; the host
        // only gets the corrected numbers back.
        constrainer->checkBounds(bounds, editor->getLocalBounds(), {}, false, false, true, true);
        width = static_cast<uint32_t>(bounds.getWidth());
        height = static_cast<uint32_t>(bounds.getHeight());
    }
    return true;
}

bool ClapEditor::setSize(uint32_t width, uint32_t height)
{
    if (editor == nullptr)
        return false;
    // The resize calls componentMovedOrResized before it returns. With the flag up, the host is
    // not asked for the very size it has just set; leaving the scope restores the flag.
    const juce::ScopedValueSetter<bool> fromHost(settingHostSize, true);
    editor->setSize(static_cast<int>(width), static_cast<int>(height));
    return true;
}

bool ClapEditor::setParent(const clap_window_t& window)
{
    // The handle sits in a union, so x11 is read only after api has shown that it is the member in
    // use.
    if (editor == nullptr || !isApiSupported(window.api, false) || window.x11 == 0)
        return false;
    editor->setVisible(true);
    editor->addToDesktop(0, reinterpret_cast<void*>(window.x11));
    return true;
}

bool ClapEditor::setVisible(bool visible)
{
    if (editor == nullptr)
        return false;
    editor->setVisible(visible);
    return true;
}

void ClapEditor::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    if (!wasResized || settingHostSize || hostGui == nullptr)
        return;
    hostGui->request_resize(&host, static_cast<uint32_t>(component.getWidth()),
                            static_cast<uint32_t>(component.getHeight()));
}
