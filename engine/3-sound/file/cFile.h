#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Four characters as they stand in a file, read as one little-endian 32-bit number.
constexpr std::uint32_t fourCC(const char (&text)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

inline std::uint32_t readLittleEndian32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline void writeLittleEndian32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The file interface every reader of the sound library uses.
// Results: 0 on success, -1 on failure (logged); sizes and positions are signed 32-bit.
class cFileBase
{
public:
    enum Origin
    {
        kFromStart = 0,
        kFromCurrent = 1,
        kFromEnd = 2
    };

    virtual ~cFileBase() = default;

    virtual int open() = 0;
    virtual int close() = 0;
    virtual int seek(std::int32_t offset, int origin) = 0;
    virtual std::int32_t getSize() = 0;
    virtual bool isOpen() = 0;
    // Returns the number of whole items read.
    virtual std::size_t read(void* buffer, std::size_t itemSize, std::size_t itemCount) = 0;
    // Current position, -1 on failure.
    virtual std::int32_t tell() = 0;

    // Assigned by the owner before open.
    void setPathName(const std::string& path) { m_path = path; }
    std::string getPathName() const { return m_path; }

protected:
    std::string m_path;
};

// A plain file read through the standard C streams.
class cFile : public cFileBase
{
public:
    cFile() = default;
    ~cFile() override;

    cFile(const cFile&) = delete;
    cFile& operator=(const cFile&) = delete;

    int open() override;
    int close() override;
    int seek(std::int32_t offset, int origin) override;
    std::int32_t getSize() override;
    bool isOpen() override;
    std::size_t read(void* buffer, std::size_t itemSize, std::size_t itemCount) override;
    std::int32_t tell() override;

private:
    int closeStream();

    std::FILE* m_stream = nullptr;
    std::int32_t m_size = 0;
};

// Answers whether a path ends in a given extension, ignoring case.
class cFilePathName
{
public:
    explicit cFilePathName(const std::string& path);
    virtual ~cFilePathName() = default;

    // extension without the dot; the text after the last '.' (empty without one) must match.
    bool hasExtension(const std::string& extension) const;

private:
    std::string m_path;
};

// The size of a file by path, for the memory check before a bank is loaded.
class cFileStat
{
public:
    explicit cFileStat(const std::string& path);
    virtual ~cFileStat() = default;

    // The low 32 bits of the file's size in bytes; 0 when the file does not exist.
    std::uint32_t getSize() const;

private:
    std::string m_path;
};
