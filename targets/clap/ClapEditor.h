#pragma once

#include <clap/ext/gui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The processor's editor embedded in a host window (X11), main thread: made by create, put into
// the host's window by setParent as JUCE's own plug-in wrappers do on Linux, deleted by destroy.
// A size change of the editor itself is asked of the host.
class ClapEditor : private juce::ComponentListener
{
public:
    ClapEditor(juce::AudioProcessor& processor, const clap_host_t& host);
    ~ClapEditor() override;

    static bool isApiSupported(const char* api, bool isFloating);

    bool create();
    void destroy();
    bool exists() const { return editor != nullptr; }
    bool getSize(uint32_t& width, uint32_t& height) const;
    bool canResize() const;
    bool getResizeHints(clap_gui_resize_hints_t& hints) const;
    bool adjustSize(uint32_t& width, uint32_t& height) const;
    bool setSize(uint32_t width, uint32_t height);
    bool setParent(const clap_window_t& window);
    bool setVisible(bool visible);

private:
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

    juce::AudioProcessor& processor;
    const clap_host_t& host;
    const clap_host_gui_t* hostGui = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool settingHostSize = false;

    JUCE_DECLARE_NON_COPYABLE(ClapEditor)
};
