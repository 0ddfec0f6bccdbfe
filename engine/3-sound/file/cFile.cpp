/*
 * Reads files through C streams behind the sound library's file interface, and answers small
 * questions about paths and sizes. open measures the file by seeking to its end, then rewinds so
 * that reading starts at byte 0. The stream pointer is the shared state: while it is null, seek
 * and tell return -1 and read returns 0. Stream positions are taken in 64 bits and narrowed to
 * signed 32 bits once they are known to fit.
 */
#include "cFile.h"

#include "cLog.h"

#include <cctype>
#include <filesystem>
#include <limits>
#include <system_error>

namespace
{
// 64-bit stream positions, so a file past 2 GiB is measured instead of wrapped.
int seekStream(std::FILE* stream, std::int64_t offset, int whence)
{
#if defined(_WIN32)
    return _fseeki64(stream, offset, whence);
#else
    return fseeko(stream, static_cast<off_t>(offset), whence);
#endif
}

std::int64_t tellStream(std::FILE* stream)
{
#if defined(_WIN32)
    return _ftelli64(stream);
#else
    return static_cast<std::int64_t>(ftello(stream));
#endif
}

// 2147483647, the largest size or position that the interface's signed 32-bit results can carry.
constexpr std::int64_t kMaxFileSize = std::numeric_limits<std::int32_t>::max();
} // namespace

cFile::~cFile()
{
    if (m_stream != nullptr)
        closeStream();
}

// A failure after fopen leaves the stream open with size 0; close, the next open or the destructor
// releases it.
int cFile::open()
{
    close();
    m_size = 0;

    cLog* log = cLog::getInstance();
    m_stream = std::fopen(m_path.c_str(), "rb");
    if (m_stream == nullptr)
    {
        log->print(cLog::kError, "Failed to open %s", m_path.c_str());
        return -1;
    }
    if (seekStream(m_stream, 0, SEEK_END) != 0)
    {
        log->print(cLog::kError, "Failed to seek %s", m_path.c_str());
        return -1;
    }
    const std::int64_t end = tellStream(m_stream);
    if (end < 0)
    {
        log->print(cLog::kError, "Failed to ftell %s", m_path.c_str());
        return -1;
    }
    if (end > kMaxFileSize)
    {
        log->print(cLog::kError, "File too large %s", m_path.c_str());
        return -1;
    }
    if (seekStream(m_stream, 0, SEEK_SET) != 0)
    {
        log->print(cLog::kError, "Failed to fseek %s", m_path.c_str());
        return -1;
    }
    m_size = static_cast<std::int32_t>(end);

    log->print(cLog::kInfo, "Succesfully Open file %s", m_path.c_str());
    log->print(cLog::kInfo, "File size is: %d", m_size);
    return 0;
}

int cFile::close()
{
    if (m_stream == nullptr)
        return 0;
    return closeStream();
}

int cFile::closeStream()
{
    // fclose releases the stream even when it fails, so it is never used again.
    const int result = std::fclose(m_stream);
    m_stream = nullptr;
    if (result != 0)
    {
        cLog::getInstance()->print(cLog::kError, "Failed to close %s", m_path.c_str());
        return -1;
    }
    cLog::getInstance()->print(cLog::kInfo, "Close file %s", m_path.c_str());
    return 0;
}

int cFile::seek(std::int32_t offset, int origin)
{
    if (m_stream == nullptr)
        return -1;
    int whence = SEEK_SET;
    // Origin is mapped case by case, so its numbers need not equal the C library's SEEK_ values.
    switch (origin)
    {
    case kFromStart:
        whence = SEEK_SET;
        break;
    case kFromCurrent:
        whence = SEEK_CUR;
        break;
    case kFromEnd:
        whence = SEEK_END;
        break;
    default:
        return -1;
    }
    return seekStream(m_stream, offset, whence) == 0 ? 0 : -1;
}

std::int32_t cFile::getSize()
{
    // Set by a successful open and kept after close; a failed open leaves 0.
    return m_size;
}

bool cFile::isOpen()
{
    return m_stream != nullptr;
}

std::size_t cFile::read(void* buffer, std::size_t itemSize, std::size_t itemCount)
{
    if (m_stream == nullptr || buffer == nullptr || itemSize == 0 || itemCount == 0)
        return 0;
    return std::fread(buffer, itemSize, itemCount, m_stream);
}

std::int32_t cFile::tell()
{
    if (m_stream == nullptr)
        return -1;
    // A stream may be positioned past the file's end, so even a file within the limit can yield a
    // position too large for the result.
    const std::int64_t position = tellStream(m_stream);
    if (position < 0 || position > kMaxFileSize)
        return -1;
    return static_cast<std::int32_t>(position);
}

cFilePathName::cFilePathName(const std::string& path) : m_path(path)
{}

bool cFilePathName::hasExtension(const std::string& extension) const
{
    // Without a dot, or with one at the very end, the extension is empty and matches only an empty
    // argument.
    const std::size_t dot = m_path.rfind('.');
    const std::string own = dot == std::string::npos ? std::string() : m_path.substr(dot + 1);
    if (own.size() != extension.size())
        return false;
    for (std::size_t i = 0; i < own.size(); ++i)
    {
        // tolower is undefined for negative values other than EOF, which a plain char above 127
        // can become.
        const auto a = static_cast<unsigned char>(own[i]);
        const auto b = static_cast<unsigned char>(extension[i]);
        if (std::tolower(a) != std::tolower(b))
            return false;
    }
    return true;
}

cFileStat::cFileStat(const std::string& path) : m_path(path)
{}

std::uint32_t cFileStat::getSize() const
{
    // The error_code form reports failure without throwing; any error, not just an absent file,
    // gives 0.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(m_path, error);
    if (error)
        return 0;
    return static_cast<std::uint32_t>(size);
}
