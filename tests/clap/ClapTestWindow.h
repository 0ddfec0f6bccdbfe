#pragma once

#include <cstdint>
#include <vector>

namespace q8m_test
{
// A top-level X11 window of the test host's own, into which the plug-in embeds its editor.
// Kept apart from the test code because Xlib's macros clash with other headers.
class ClapTestWindow
{
public:
    ClapTestWindow(uint32_t width, uint32_t height);
    ~ClapTestWindow();

    ClapTestWindow(const ClapTestWindow&) = delete;
    ClapTestWindow& operator=(const ClapTestWindow&) = delete;

    bool isOpen() const { return display != nullptr; }
    unsigned long id() const { return window; }
    void resize(uint32_t width, uint32_t height);

    struct Child
    {
        bool viewable = false;
        uint32_t width = 0;
        uint32_t height = 0;
    };
    // The windows directly inside this one, after the server has handled every request.
    std::vector<Child> children() const;

private:
    void* display = nullptr;
    unsigned long window = 0;
};
} // namespace q8m_test
