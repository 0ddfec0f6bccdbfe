/*
 * Hands out mixer line numbers and combines the partial blocks that job threads write for a line.
 * Writers fetch their partial with getThreadBlock, mixLine gathers the partials into thread 0, and
 * getBlock then finds the sum there, so mixing has to come before reading. A block's valid flag
 * decides whether its samples count, which lets lines be emptied or moved without touching
 * samples.
 */
#include "cDspMixerBuffer.h"

#include "cLog.h"

void addFloatBlock(float* destination, const float* source, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] += source[i];
}

void fillFloatBlock(float* destination, float value, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = value;
}

void cDspBusLine::clear()
{
    // -1 marks a place without a line; the mixer's methods log it and refuse it.
    for (auto& line : m_lines)
        line = -1;
}

// Searching from 0 makes the numbering predictable: nine calls on a fresh object return 0 to 8,
// which the renderer's fixed line numbers depend on.
int cDspMixerLine::allocateLine()
{
    for (int line = 0; line < kLineCount; ++line)
    {
        if (m_inUse[line] == 0)
        {
            m_inUse[line] = 1;
            cLog::getInstance()->print(cLog::kInfo, "Allocate new DSP mixer line: %d", line);
            return line;
        }
    }
    cLog::getInstance()->print(cLog::kError, "Cannot allocate new DSP mixer line!!!");
    return -1;
}

// Frees the number only; the line's blocks in the mixer buffer keep their state. Releasing a line
// twice logs an error and changes nothing.
void cDspMixerLine::releaseLine(int line)
{
    cLog* log = cLog::getInstance();
    if (line < 0)
        log->print(cLog::kError, "Released line is not allocated!!");
    else if (line >= kLineCount)
        log->print(cLog::kError, "Released line is out of range!!");
    else if (m_inUse[line] == 0)
        log->print(cLog::kError, "Released line was never requested!!");
    else
    {
        m_inUse[line] = 0;
        log->print(cLog::kInfo, "Release DSP mixer line: %d", line);
    }
}

cBlockBuffer* cDspMixerBuffer::getThreadBlock(int line, int thread, int block)
{
    if (line < 0)
    {
        cLog::getInstance()->print(cLog::kError, "Not allocated line number in mixer!!!");
        return nullptr;
    }
    if (line >= kLineCount)
    {
        cLog::getInstance()->print(cLog::kError, "Invalid line number in mixer %d", line);
        return nullptr;
    }
    if (thread < 0 || thread >= kThreadCount)
    {
        cLog::getInstance()->print(cLog::kError, "Invalid thread number in mixer %d", thread);
        return nullptr;
    }
    if (block < 0 || block >= kBlockCount)
    {
        cLog::getInstance()->print(cLog::kError, "Invalid block number in mixer %d", block);
        return nullptr;
    }
    return &partial(line, thread);
}

cBlockBuffer* cDspMixerBuffer::getBlock(int line, int block)
{
    return getThreadBlock(line, 0, block);
}

void cDspMixerBuffer::mixLine(int line)
{
    if (line < 0)
    {
        cLog::getInstance()->print(cLog::kError, "Cannot mix not allocated line!!!");
        return;
    }
    if (line >= kLineCount)
    {
        cLog::getInstance()->print(cLog::kError, "Cannot mix line number %d", line);
        return;
    }
    cBlockBuffer& sum = partial(line, 0);
    for (int thread = 1; thread < kThreadCount; ++thread)
    {
        cBlockBuffer& part = partial(line, thread);
        // An invalid partial may still hold samples from an earlier cycle, so it must not be
        // added.
        if (!part.isValid())
            continue;
        if (sum.isValid())
        {
            addFloatBlock(sum.getData(), part.getData(), kDspBlockSize);
        }
        else
        {
            // With threads 1 and 3 written and thread 0 empty, thread 1's storage is swapped in
            // here and thread 3 is then added to it.
            sum.swapData(part);
            sum.setValid(true);
        }
        // Dropping the flag keeps a second mixLine from adding the same samples again and makes
        // the next beginWrite start from zeros.
        part.setValid(false);
    }
}

void cDspMixerBuffer::copyLine(int source, int destination)
{
    if (source < 0 || destination < 0)
    {
        cLog::getInstance()->print(cLog::kError, "Cannot copy lines %d,%d !!! ", source, destination);
        return;
    }
    if (source >= kLineCount || destination >= kLineCount)
    {
        cLog::getInstance()->print(cLog::kError, "Cannot copy lines number %d,%d", source, destination);
        return;
    }
    // Each partial keeps its thread number, so a line can be moved before or after it is mixed.
    for (int thread = 0; thread < kThreadCount; ++thread)
    {
        cBlockBuffer& from = partial(source, thread);
        cBlockBuffer& to = partial(destination, thread);
        if (from.isValid())
        {
            from.swapData(to);
            // Cleared before the destination is set, so copying a line onto itself leaves it as it
            // was.
            from.setValid(false);
            to.setValid(true);
        }
        else
        {
            // An empty source empties the destination too; otherwise sound already there would be
            // heard as if it had just arrived.
            to.setValid(false);
        }
    }
}

void cDspMixerBuffer::clearLine(int line)
{
    if (line < 0)
    {
        cLog::getInstance()->print(cLog::kError, "Cannot clear not allocated line %d!!!", line);
        return;
    }
    if (line >= kLineCount)
    {
        cLog::getInstance()->print(cLog::kError, "Cannot clear line number %d", line);
        return;
    }
    for (int thread = 0; thread < kThreadCount; ++thread)
        partial(line, thread).setValid(false);
}
