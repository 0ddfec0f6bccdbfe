#pragma once

#include "cExcBuilder.h"

#include <cstdint>
#include <map>
#include <memory>

// What the parser tree reports. Values are EXC values (raw + the parameter's EXC offset).
class cExcParserDelegate
{
public:
    virtual ~cExcParserDelegate() = default;

    virtual void onSystemParameterChange(int id, int excValue) = 0;
    virtual void onChannelParameterChange(int channel, int id, int excValue) = 0;
    virtual void onSystemParameterRequest(int id, int size) = 0;
    virtual void onChannelParameterRequest(int channel, int id, int size) = 0;
    virtual void onPatchParameterRequest(int channel, int id, int size) = 0;
};

// One node of the tree that walks a message byte by byte.
class cExcParserBase
{
public:
    cExcParserBase() = default;
    virtual ~cExcParserBase() = default;

    cExcParserBase(const cExcParserBase&) = delete;
    cExcParserBase& operator=(const cExcParserBase&) = delete;

    virtual void setDelegate(cExcParserDelegate* delegate) { m_delegate = delegate; }
    // position: the first byte this node reads. The result is always 0.
    virtual int parse(const cExc& message, std::uint32_t position) = 0;
    virtual void createChildren() {}
    virtual void destroyChildren() {}

protected:
    cExcParserDelegate* m_delegate = nullptr;
};

// Dispatches on the byte at its position to the child parser for that byte; other bytes are
// ignored silently.
class cExcParserMap : public cExcParserBase
{
public:
    cExcParserMap() = default;
    ~cExcParserMap() override;

    void setDelegate(cExcParserDelegate* delegate) override;
    int parse(const cExc& message, std::uint32_t position) override;

    // Takes ownership; replaces (and deletes) a child already under the byte, then lets the new
    // one create its own children.
    void addChild(std::uint8_t byte, cExcParserBase* parser);

private:
    std::map<std::uint8_t, std::unique_ptr<cExcParserBase>> m_children;
};

// The root: checks the framing, then walks the tree from byte 1.
class cExcParser : public cExcParserMap
{
public:
    using cExcParserMap::parse;

    void buildTree();
    // 0, or -1 when the message does not start with F0 or end with F7. A message with a data
    // byte of 0x80 or more is ignored.
    int parse(const cExc& message);
};

// Byte 1: the maker.
class cExcParserCorvane : public cExcParserMap
{
public:
    void createChildren() override;
};

// Byte 2: the model; byte 3 is the command.
class cExcParserQ8M : public cExcParserMap
{
public:
    void createChildren() override;
};

// The request kind after a request command.
class cExcParserQ8MReqPrm : public cExcParserMap
{
public:
    void createChildren() override;
};

// Leaves. Each reads only fields that lie wholly before the final F7; a message too short for
// the fixed fields reports nothing, and an incomplete last value is dropped.

// Start id, then one value per id.
class cExcParserQ8MSysPrm : public cExcParserBase
{
public:
    int parse(const cExc& message, std::uint32_t position) override;
};

// Channel byte, start id, then one value per id.
class cExcParserQ8MChlPrm : public cExcParserBase
{
public:
    int parse(const cExc& message, std::uint32_t position) override;
};

// Id and size.
class cExcParserQ8MReqSysPrm : public cExcParserBase
{
public:
    int parse(const cExc& message, std::uint32_t position) override;
};

// Channel byte, id and size.
class cExcParserQ8MReqChlPrm : public cExcParserBase
{
public:
    int parse(const cExc& message, std::uint32_t position) override;
};

// Channel byte, id and size.
class cExcParserQ8MReqPatPrm : public cExcParserBase
{
public:
    int parse(const cExc& message, std::uint32_t position) override;
};
