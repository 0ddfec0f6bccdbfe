/*
 * Walks a tree of RIFF chunks and reports it to a delegate. load opens the file and hands its
 * whole length to walk, which reads one header at a time; walkList enters a list by calling walk
 * on its contents. m_stack holds the enclosing lists, outermost first, for the delegate to see.
 * False from onChunk or onError ends the walk at every level, while true from onError lets it go
 * on.
 */
#include "cRiffFile.h"

#include "cLog.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr std::int64_t kMaxPosition = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kListTypeSize = 4;

bool readWord(cFileBase* file, std::uint32_t& word)
{
    std::uint8_t bytes[4];
    // Read as one 4-byte item, so a short read fails and leaves word untouched.
    if (file->read(bytes, sizeof(bytes), 1) != 1)
        return false;
    word = readLittleEndian32(bytes);
    return true;
}

int fail(const char* text)
{
    cLog::getInstance()->print(cLog::kError, "%s", text);
    return -1;
}
} // namespace

int cRiffChunk::readHeader(cFileBase* file, std::int64_t offset)
{
    m_file = file;
    if (offset < 0 || offset > kMaxPosition ||
        file->seek(static_cast<std::int32_t>(offset), cFileBase::kFromStart) != 0)
        return fail("Failed to seek");
    if (!readWord(file, m_id))
        return fail("Failed to fread (ID)");
    if (!readWord(file, m_size))
        return fail("Failed to fread (size)");

    // Taken before the list type is read, so a list's data begins with its type.
    const std::int32_t position = file->tell();
    if (position < 0)
        return fail("Failed to ftell");
    m_position = static_cast<std::uint32_t>(position);

    // 64-bit sum: no size can wrap past the end of the file.
    const std::int64_t fileSize = std::max<std::int32_t>(file->getSize(), 0);
    if (static_cast<std::int64_t>(m_size) + m_position > fileSize)
        return fail("Invalid chunk size. Out of file size.");

    if (isList() && !readWord(file, m_listType))
        return fail("Failed to fread (Sub ID)");
    return 0;
}

// Seeks by itself, so a delegate can call it from onChunk; walk seeks to each header anyway. A
// non-empty chunk shorter than length fills just its own size and still succeeds.
int cRiffChunk::readData(void* buffer, std::uint32_t length) const
{
    if (m_file == nullptr || m_position > kMaxPosition ||
        m_file->seek(static_cast<std::int32_t>(m_position), cFileBase::kFromStart) != 0)
        return fail("Failed to seek");
    const std::uint32_t count = std::min(length, m_size);
    if (m_file->read(buffer, count, 1) != 1)
        return fail("Failed to fread (data)");
    return 0;
}

cRiffFile::~cRiffFile()
{
    // The object given to load must therefore outlive this one.
    if (m_file != nullptr)
        m_file->close();
}

int cRiffFile::load(cFileBase* file)
{
    m_file = file;
    // A walk that fails leaves its unfinished lists on the stack.
    m_stack.clear();

    cLog* log = cLog::getInstance();
    if (m_delegate == nullptr)
        return fail("Delegate is not set");
    if (m_file == nullptr)
        return fail("File is not set");

    if (m_file->open() != 0)
    {
        log->print(cLog::kError, "failed to open %s", m_file->getPathName().c_str());
        m_file->close();
        return -1;
    }

    m_delegate->onBegin();
    if (walk(0, m_file->getSize()) == 0)
    {
        m_delegate->onEnd();
        m_file->close();
        log->print(cLog::kInfo, "Succesfully Load file %s", m_file->getPathName().c_str());
        return 0;
    }
    log->print(cLog::kError, "failed to load file %s", m_file->getPathName().c_str());
    m_file->close();
    return -1;
}

int cRiffFile::walk(std::int64_t offset, std::int64_t length)
{
    if (length < 1)
    {
        if (length == 0)
            return 0;
        return m_delegate->onError() ? 0 : -1;
    }

    // 64-bit arithmetic throughout: a chunk size cannot turn negative or wrap the offset back.
    std::int64_t remaining = length;
    while (remaining >= 1)
    {
        cRiffChunk chunk;
        const bool goOn =
            chunk.readHeader(m_file, offset) == 0 ? m_delegate->onChunk(chunk, m_stack) : m_delegate->onError();
        if (!goOn)
            return -1;

        remaining -= cRiffChunk::kHeaderSize;
        const std::int64_t next = offset + cRiffChunk::kHeaderSize;
        // Odd-sized data is followed by a pad byte: size 5 moves on by 6.
        const std::int64_t padded = static_cast<std::int64_t>(chunk.m_size) + (chunk.m_size & 1);
        const bool fits = padded <= remaining;

        // Only a list that lies inside its range is entered.
        if (fits && chunk.isList() && walkList(chunk, next) != 0)
            return -1;
        if (!fits && !m_delegate->onError())
            return -1;

        remaining -= padded;
        offset = next + padded;
    }
    // Below zero, the last header or chunk reached past the range, and onError decides whether
    // that is tolerated.
    if (remaining == 0)
        return 0;
    return m_delegate->onError() ? 0 : -1;
}

int cRiffFile::walkList(const cRiffChunk& chunk, std::int64_t next)
{
    // Limits the recursion between walk and walkList. If onError allows it, the list is skipped as
    // a whole.
    if (m_stack.size() >= kMaxListDepth)
    {
        cLog::getInstance()->print(cLog::kError, "List nesting too deep");
        return m_delegate->onError() ? 0 : -1;
    }

    m_delegate->onEnterList(chunk, m_stack);
    m_stack.push_back(chunk);
    // The type counts toward the list's size: size 4 is an empty list of length 0, while size 3
    // gives -1 and goes to onError.
    if (walk(next + kListTypeSize, static_cast<std::int64_t>(chunk.m_size) - kListTypeSize) != 0)
        return -1;
    // Popped first, so onLeaveList sees the same stack as onEnterList.
    m_stack.pop_back();
    m_delegate->onLeaveList(chunk, m_stack);
    return 0;
}
