/*
 * Replaces Xlib's error handler for the whole process with one that notes each new pair of error
 * code and request code on standard error and then returns, so the program goes on.
 */
#include "VirtualDisplay.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <set>
#include <utility>

namespace q8m_test
{
namespace
{
// Each kind of error is written once.
int logError(Display*, XErrorEvent* event)
{
    static std::set<std::pair<int, int>> seen;
    const std::pair<int, int> kind { event->error_code, event->request_code };
    if (seen.insert(kind).second)
        std::fprintf(stderr, "X error %d of request %d ignored (no window manager on the virtual display)\n",
                     kind.first, kind.second);
    return 0;
}
} // namespace

void tolerateMissingWindowManager()
{
    XSetErrorHandler(&logError);
}
} // namespace q8m_test
