#pragma once

#include "cFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One RIFF chunk header.
class cRiffChunk
{
public:
    static constexpr std::uint32_t kRiff = fourCC("RIFF");
    static constexpr std::uint32_t kList = fourCC("LIST");
    static constexpr std::uint32_t kNone = fourCC("NONE");
    static constexpr std::int64_t kHeaderSize = 8;

    // Reads the header at offset; 0 or -1 (logged).
    int readHeader(cFileBase* file, std::int64_t offset);
    // Reads min(length, m_size) bytes of the chunk data into buffer; 0 or -1 (logged).
    int readData(void* buffer, std::uint32_t length) const;

    bool isList() const { return m_id == kRiff || m_id == kList; }

    std::uint32_t m_id = kNone;
    std::uint32_t m_size = 0;     // data size; a list's 4-byte type counts into it
    std::uint32_t m_position = 0; // of the data, just after the header
    std::uint32_t m_listType = kNone;
    cFileBase* m_file = nullptr; // not owned
};

// The enclosing list chunks, outermost first.
using cRiffChunkStack = std::vector<cRiffChunk>;

class cRiffFileDelegate
{
public:
    virtual ~cRiffFileDelegate() = default;

    virtual void onBegin() = 0;
    virtual void onEnd() = 0;
    // The stack does not yet hold the chunk being entered.
    virtual void onEnterList(const cRiffChunk& chunk, const cRiffChunkStack& stack) = 0;
    virtual void onLeaveList(const cRiffChunk& chunk, const cRiffChunkStack& stack) = 0;
    // Every chunk, lists included; false stops the walk.
    virtual bool onChunk(const cRiffChunk& chunk, const cRiffChunkStack& stack) = 0;
    // A fault was met; true lets the walk go on.
    virtual bool onError() = 0;
};

// Walks the chunk tree of a RIFF file depth-first and reports it to its delegate.
class cRiffFile
{
public:
    // Lists nested deeper than this are faults (a SoundFont needs two levels).
    static constexpr std::size_t kMaxListDepth = 8;

    cRiffFile() = default;
    virtual ~cRiffFile();

    cRiffFile(const cRiffFile&) = delete;
    cRiffFile& operator=(const cRiffFile&) = delete;

    void setDelegate(cRiffFileDelegate* delegate) { m_delegate = delegate; }

    // Opens, walks and closes file; 0 or -1.
    int load(cFileBase* file);

    // Walks the chunks of one byte range; 0 or -1.
    int walk(std::int64_t offset, std::int64_t length);

private:
    int walkList(const cRiffChunk& chunk, std::int64_t next);

    cFileBase* m_file = nullptr;             // not owned
    cRiffFileDelegate* m_delegate = nullptr; // not owned
    cRiffChunkStack m_stack;
};
