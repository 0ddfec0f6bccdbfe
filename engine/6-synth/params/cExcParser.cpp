/*
 * Checks the framing of an incoming SysEx message and routes it through a tree of parsers, one
 * byte per level: maker, model, command and, for requests, the kind. Map nodes pick the child for
 * the byte at the current position and pass on the next position; leaf parsers decode the payload
 * and call the delegate. The tree must be built before setDelegate, since addChild gives new
 * children no delegate and a leaf without one drops its message.
 */
#include "cExcParser.h"

#include "cLog.h"

namespace
{
constexpr std::uint8_t kDataMask = 0x80;
constexpr std::uint32_t kNumberSize = 3;

// Bounded reads of the payload: every field must lie wholly before the final F7.
class cExcReader
{
public:
    explicit cExcReader(const cExc& message)
        : m_bytes(message.getBytes()), m_end(message.getCount() > 0 ? message.getCount() - 1 : 0)
    {}

    // The position is tested first because m_end - position is unsigned and would wrap to a huge
    // number if position were larger.
    bool has(std::uint32_t position, std::uint32_t size) const { return position <= m_end && size <= m_end - position; }
    int byte(std::uint32_t position) const { return m_bytes[position]; }
    // A 21-bit number, most significant 7 bits first.
    int number(std::uint32_t position) const
    {
        // The bytes promote to int before shifting. 01 00 00 gives 16384, and three 7F bytes give
        // 2097151.
        return (m_bytes[position] << 14) | (m_bytes[position + 1] << 7) | m_bytes[position + 2];
    }

private:
    const std::uint8_t* m_bytes;
    std::uint32_t m_end; // index of the final F7
};

// Values from first on, one per id from id on, while a whole value fits.
template <typename Report>
void forEachValue(const cExcReader& reader, std::uint32_t first, int id, Report report)
{
    // In F0 21 01 10, id, value, F7 the value starts at 7 and m_end is 10: 3 bytes fit at 7, none
    // at 10, so one value is reported. Leftover bytes too few for a value are ignored.
    for (std::uint32_t q = first; reader.has(q, kNumberSize); q += kNumberSize, ++id)
        report(id, reader.number(q));
}

struct cChannelRequest
{
    int channel;
    int id;
    int size;
};

// Channel byte, id, size; false when the message is too short for them.
bool readChannelRequest(const cExc& message, std::uint32_t p, cChannelRequest& request)
{
    const cExcReader reader(message);
    if (!reader.has(p, 1 + 2 * kNumberSize))
        return false;
    // The channel sits at p, the id at p + 1 and the size at p + 4, seven bytes in all.
    request = { reader.byte(p), reader.number(p + 1), reader.number(p + 1 + kNumberSize) };
    return true;
}
} // namespace

cExcParserMap::~cExcParserMap()
{
    for (auto& child : m_children)
    {
        // A child drops its own children before it is destroyed itself, the same order addChild
        // uses for a replaced child.
        child.second->destroyChildren();
        child.second.reset();
    }
}

void cExcParserMap::setDelegate(cExcParserDelegate* delegate)
{
    for (auto& child : m_children)
        child.second->setDelegate(delegate);
    cExcParserBase::setDelegate(delegate);
}

int cExcParserMap::parse(const cExc& message, std::uint32_t position)
{
    if (position >= message.getCount())
        return 0;
    const auto it = m_children.find(message.getBytes()[position]);
    // An unknown byte is ignored silently, and the child's result is not passed up.
    if (it != m_children.end())
        it->second->parse(message, position + 1);
    return 0;
}

void cExcParserMap::addChild(std::uint8_t byte, cExcParserBase* parser)
{
    // The old entry has to go first, because emplace leaves an existing key untouched. A null
    // parser thus just removes the child.
    const auto it = m_children.find(byte);
    if (it != m_children.end())
    {
        it->second->destroyChildren();
        m_children.erase(it);
    }
    if (!parser)
        return;
    m_children.emplace(byte, parser);
    // This recurses: each new node adds its own children, so the single addChild in buildTree
    // creates the whole tree.
    parser->createChildren();
}

void cExcParser::buildTree()
{
    addChild(cExc::kMaker, new cExcParserCorvane);
}

int cExcParser::parse(const cExc& message)
{
    const std::uint8_t* bytes = message.getBytes();
    const std::uint32_t count = message.getCount();
    // The count test also guarantees that the first and last byte are different bytes. Only bad
    // framing returns -1; a data byte with the top bit set ends in a quiet 0.
    if (bytes == nullptr || count < 2 || bytes[0] != cExc::kStart)
    {
        cLog::getInstance()->print(cLog::kError, "Invalid Sysex start.");
        return -1;
    }
    if (bytes[count - 1] != cExc::kEnd)
    {
        cLog::getInstance()->print(cLog::kError, "Invalid Sysex end.");
        return -1;
    }
    // Between the framing bytes only 7-bit data may stand.
    for (std::uint32_t i = 1; i + 1 < count; ++i)
        if (bytes[i] & kDataMask)
            return 0;

    cExcParserMap::parse(message, 1);
    return 0;
}

void cExcParserCorvane::createChildren()
{
    addChild(cExc::kModel, new cExcParserQ8M);
}

void cExcParserQ8M::createChildren()
{
    // kPatch has no entry at this level, so an incoming patch dump is ignored; it appears only as
    // a kind of request.
    addChild(cExc::kSystem, new cExcParserQ8MSysPrm);
    addChild(cExc::kChannel, new cExcParserQ8MChlPrm);
    addChild(cExc::kRequest, new cExcParserQ8MReqPrm);
}

void cExcParserQ8MReqPrm::createChildren()
{
    addChild(cExc::kSystem, new cExcParserQ8MReqSysPrm);
    addChild(cExc::kChannel, new cExcParserQ8MReqChlPrm);
    addChild(cExc::kPatch, new cExcParserQ8MReqPatPrm);
}

int cExcParserQ8MSysPrm::parse(const cExc& message, std::uint32_t p)
{
    const cExcReader reader(message);
    if (!m_delegate || !reader.has(p, kNumberSize))
        return 0;
    // The message carries just the first id, and the following values belong to consecutive ids:
    // id 5 with three values reports 5, 6 and 7.
    forEachValue(reader, p + kNumberSize, reader.number(p),
                 [this](int id, int value) { m_delegate->onSystemParameterChange(id, value); });
    return 0;
}

int cExcParserQ8MChlPrm::parse(const cExc& message, std::uint32_t p)
{
    const cExcReader reader(message);
    if (!m_delegate || !reader.has(p, 1 + kNumberSize))
        return 0;
    // One 7-bit byte, passed on as it stands, so the delegate can see 0-127.
    const int channel = reader.byte(p);
    forEachValue(reader, p + 1 + kNumberSize, reader.number(p + 1),
                 [this, channel](int id, int value) { m_delegate->onChannelParameterChange(channel, id, value); });
    return 0;
}

int cExcParserQ8MReqSysPrm::parse(const cExc& message, std::uint32_t p)
{
    const cExcReader reader(message);
    if (m_delegate && reader.has(p, 2 * kNumberSize))
        m_delegate->onSystemParameterRequest(reader.number(p), reader.number(p + kNumberSize));
    return 0;
}

int cExcParserQ8MReqChlPrm::parse(const cExc& message, std::uint32_t p)
{
    cChannelRequest request;
    // The && order matters: request has no initial values and is read only after
    // readChannelRequest has filled it.
    if (m_delegate && readChannelRequest(message, p, request))
        m_delegate->onChannelParameterRequest(request.channel, request.id, request.size);
    return 0;
}

int cExcParserQ8MReqPatPrm::parse(const cExc& message, std::uint32_t p)
{
    cChannelRequest request;
    if (m_delegate && readChannelRequest(message, p, request))
        m_delegate->onPatchParameterRequest(request.channel, request.id, request.size);
    return 0;
}
