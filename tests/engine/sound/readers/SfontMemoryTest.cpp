/*
 * Checks how loading a bank behaves at its memory limits: the largest preset table, one record
 * beyond it, a million records under an address space cap, and a failure at each allocation a load
 * makes. The helpers build a one-preset bank and can inflate its header table. The tests write the
 * bytes to a file in a BankFolder and load it, then compare the result code, the error log and the
 * font's lists. The capped load runs in a forked child, so its limit never touches the test
 * process.
 */
#include "SfontTestSupport.h"

#include "cSfontFile.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// GCC predefines a macro, while Clang answers through __has_feature. That call stays nested
// because a preprocessor lacking it cannot parse the expression.
#define Q8M_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define Q8M_TEST_ADDRESS_SANITIZER 1
#endif
#endif

namespace
{
using Bytes = Sf2Writer::Bytes;
using Chunk = Sf2Writer::Chunk;

Sf2Writer oneToneBank()
{
    Sf2Writer bank;
    bank.setName("Small");
    bank.addSample(Sf2Writer::loopedSine("Tone", 10, 50, 2));
    bank.addInstrument("Inst").addZone().keyRange(0, 127).sample(0);
    bank.addPreset("Prog", 0, 0).pluginType(1).addZone().instrument(0);
    return bank;
}

// The bank with its one preset header repeated until "phdr" holds `records` records, the
// terminal one included: every copy but the last has no bags.
Bytes bankWithPresetHeaders(std::uint32_t records)
{
    Chunk riff = oneToneBank().buildRiff();
    Chunk* phdr = riff.find("pdta/phdr");
    const std::uint32_t size = cSfontPresetHeader::kSize;
    // Both records are copied out before m_data is replaced. Repeated headers share one bag index,
    // and a preset's bags run up to the next header's index, so only the copy before the terminal
    // record has a non-empty range.
    const Bytes preset(phdr->m_data.begin(), phdr->m_data.begin() + size);
    const Bytes terminal(phdr->m_data.end() - size, phdr->m_data.end());
    Bytes data;
    data.reserve(static_cast<std::size_t>(records) * size);
    // Writes records - 1 copies, so 65537 records give 65536 presets. Comparing i + 1 avoids the
    // unsigned wrap that records - 1 would have at 0.
    for (std::uint32_t i = 0; i + 1 < records; ++i)
        data.insert(data.end(), preset.begin(), preset.end());
    data.insert(data.end(), terminal.begin(), terminal.end());
    phdr->m_data = std::move(data);
    return Sf2Writer::serialise(riff);
}

// The first field of statm is the total virtual size in pages, the quantity RLIMIT_AS limits,
// rather than resident memory.
std::size_t addressSpaceInUse()
{
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Runs body in a child process whose address space may grow by at most `headroom` bytes. The
// child's exit code (3 when an exception left body); 128 + the signal when one ended it; -1
// when it ran longer than a minute. The child never returns into the test framework.
[[maybe_unused]] int runWithAddressLimit(std::size_t headroom, const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0)
    {
        // RLIMIT_AS caps the whole address space, including what the child inherited from the
        // parent, so current use is added to the headroom.
        const rlim_t limit = addressSpaceInUse() + headroom;
        const rlimit bound { limit, limit };
        if (setrlimit(RLIMIT_AS, &bound) != 0)
            _exit(100);
        // Stays 3 if body throws, since the assignment is then never reached.
        int code = 3;
        try
        {
            code = body();
        }
        catch (...)
        {}
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or flush twice.
        _exit(code);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(child, SIGKILL);
            // Collects the killed child so that no zombie remains.
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by SIGABRT (6), for example, gives 134.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The index `at` only labels the messages, showing which failed allocation left something behind.
void expectEmpty(const cXfont& font, int at)
{
    EXPECT_EQ(font.m_presetList.getCount(), 0) << "allocation " << at;
    EXPECT_EQ(font.m_instrumentList.getCount(), 0) << "allocation " << at;
    EXPECT_EQ(font.m_sampleList.getCount(), 0) << "allocation " << at;
    EXPECT_EQ(font.m_sampleData.m_count, 0u) << "allocation " << at;
    EXPECT_EQ(font.m_sampleData.m_samples, nullptr) << "allocation " << at;
    EXPECT_TRUE(font.m_name.empty()) << "allocation " << at;
}
} // namespace

TEST(SfontMemory, PresetHeadersAreBoundedByTheSixteenBitBagIndex)
{
    BankFolder folder;
    // 65536 presets and the terminal record: the most 16-bit indices address.
    const LoadedBank atBound = loadBytes(folder, bankWithPresetHeaders(cSfontFile::kMaxRecords));
    ASSERT_EQ(atBound.m_result, 0);
    EXPECT_EQ(atBound.errors(), std::vector<std::string> {});
    EXPECT_EQ(atBound.m_font->m_presetList.getCount(), 65536);
    // Index 65535 is the last copy, the one whose bag range reaches the terminal record.
    EXPECT_EQ(atBound.m_font->m_presetList.get(65535)->m_zoneList.getCount(), 1);

    const LoadedBank beyond = loadBytes(folder, bankWithPresetHeaders(cSfontFile::kMaxRecords + 1));
    EXPECT_EQ(beyond.m_result, -1);
    EXPECT_TRUE(contains(beyond.errors(), "Too many records in phdr"));
    EXPECT_EQ(beyond.m_font->m_presetList.getCount(), 0);
}

// Below 512 bytes each, 65536 preset objects take less than 32 MiB, not counting what they
// allocate separately.
TEST(SfontMemory, APresetKeepsItsEffectSettingsCompact)
{
    // A bank may hold 65536 presets; each keeps only the settings it has.
    EXPECT_LT(sizeof(cXPreset), 512u);
    cXEffectPrmList settings;
    settings.setDefault();
    settings.set(cXEffectPrm(0, 11));
    settings.set(cXEffectPrm(101, 50));
    cXEffect effect;
    effect.setList(settings);
    // Sizes are compared with the source list, so the test does not depend on how many settings
    // setDefault creates.
    EXPECT_EQ(effect.getList().getAll().size(), settings.getAll().size());
    EXPECT_EQ(effect.getList().getRange(100, 115).size(), settings.getRange(100, 115).size());
    EXPECT_EQ(effect.getList().getRange(101, 101).front().m_value, 50);
}

TEST(SfontMemory, AMillionPresetHeadersFailInBoundedMemory)
{
#ifdef Q8M_TEST_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#else
    BankFolder folder;
    const juce::File file = folder.file("million.sf2");
    ASSERT_TRUE(ContainerWriter::writeBytes(file, bankWithPresetHeaders(1000000)));
    // A million records of 38 bytes fill 38000000 bytes on their own, so a larger file confirms
    // that the whole table was written.
    EXPECT_GT(file.getSize(), 38000000);
    const std::string path = folder.path("million.sf2");

    // The bank is built and written beforehand, so that work does not use up the child's 128 MiB.
    // Expectations recorded in the child would be lost when it exits, so the outcome travels back
    // as an exit code.
    const int exitCode = runWithAddressLimit(std::size_t { 128 } << 20, [&path]() {
        const LoadedBank loaded = loadBank(path);
        if (loaded.m_result != -1)
            return 1;
        return contains(loaded.errors(), "Too many records in phdr") ? 0 : 2;
    });
    EXPECT_EQ(exitCode, 0)
        << "1: loaded, 2: no log line, 3: memory ran out and the failure left the loader, 128 + n: signal n";
#endif
}

TEST(SfontMemory, RunningOutOfMemoryAnywhereInALoadFailsAndLeavesNothing)
{
    BankFolder folder;
    const juce::File file = folder.file("bank.sf2");
    ASSERT_TRUE(ContainerWriter::writeBytes(file, oneToneBank().build()));
    const std::string path = folder.path("bank.sf2");

    int allocations = 0;
    {
        // Without this load, one-time allocations would raise the count, and the highest indices
        // in the loop below would never fire.
        cXfont warmUp; // first-use tables and buffers
        ASSERT_EQ(warmUp.load(path), 0);
        // Constructed before the counter, so only allocations made from load onwards are counted;
        // the loop keeps the same order with its fault.
        cXfont font;
        AllocationCounter counter;
        ASSERT_EQ(font.load(path), 0);
        allocations = counter.count();
    }
    // Guards against a count near zero, with which the loop would pass while testing almost
    // nothing.
    ASSERT_GT(allocations, 10);

    CapturedLog log({ cLog::kError });
    for (int at = 0; at < allocations; ++at)
    {
        cXfont font;
        AllocationFault fault(at);
        EXPECT_EQ(font.load(path), -1) << "allocation " << at;
        EXPECT_TRUE(fault.fired()) << "allocation " << at;
        expectEmpty(font, at);
    }
    // Looks for the line once over the whole loop, not once per failed allocation.
    EXPECT_TRUE(contains(log.lines(), "ERROR Out of memory loading " + path));
}
