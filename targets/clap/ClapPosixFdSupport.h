#pragma once

// The CLAP posix-fd-support extension (CLAP 1.x, stable id "clap.posix-fd-support"), which the
// packaged CLAP headers do not carry: the plug-in asks the host's main loop to watch file
// descriptors and is called on the main thread when one of them is ready.

#include <clap/plugin.h>

#ifdef __cplusplus
extern "C"
{
#endif

    static const CLAP_CONSTEXPR char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

    enum
    {
        // The descriptor is ready for reading, for writing, or has an error or hang-up.
        CLAP_POSIX_FD_READ = 1 << 0,
        CLAP_POSIX_FD_WRITE = 1 << 1,
        CLAP_POSIX_FD_ERROR = 1 << 2,
    };
    typedef uint32_t clap_posix_fd_flags_t;

    typedef struct clap_plugin_posix_fd_support
    {
        // [main-thread] flags says what the descriptor is ready for.
        void(CLAP_ABI* on_fd)(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
    } clap_plugin_posix_fd_support_t;

    typedef struct clap_host_posix_fd_support
    {
        // [main-thread] Each returns false when the host could not do it.
        bool(CLAP_ABI* register_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
        bool(CLAP_ABI* modify_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
        bool(CLAP_ABI* unregister_fd)(const clap_host_t* host, int fd);
    } clap_host_posix_fd_support_t;

#ifdef __cplusplus
}
#endif
