#pragma once

namespace q8m_test
{
// Windows on a bare virtual display: with no window manager running, some of the atoms the
// framework names on a new window do not exist yet, and Xlib's default error handler ends the
// process on the first such error. This puts a handler in place that writes each error to
// standard error and goes on, as the framework's own applications and the hosts do. Idempotent.
void tolerateMissingWindowManager();
} // namespace q8m_test
