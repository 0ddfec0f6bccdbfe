#pragma once

#include "support/CapturedLog.h"
#include "support/EfxSlotRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One parameter change and the line it must log; null: the change is ignored without a line.
struct EfxLogCase
{
    int type;
    int index;
    int value;
    const char* line;
};

// Each change, made on a fresh slot of its type, writes exactly its line.
inline void expectParameterLogs(const std::vector<EfxLogCase>& cases)
{
    for (const EfxLogCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ": " << c.index << " = " << c.value);
        EfxSlotRig rig(c.type);
        CapturedLog log;
        rig.slot().setEfxParameter(c.index, c.value);
        const std::vector<std::string> lines = log.lines();
        if (c.line == nullptr)
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines, std::vector<std::string> { c.line });
    }
}
