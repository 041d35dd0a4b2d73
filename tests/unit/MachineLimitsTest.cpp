// The machine's limits as each program's main reads them: the memory budget
// and the largest texture side from their variables where those give a
// usable number, the machine's own figures otherwise.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/process/MachineLimits.h"

using orv::process::MachineLimits;
using orv::process::ReadMachineLimits;

namespace {

// Sets (or, for null, unsets) both variables for one read.
MachineLimits ReadWith(const char* budgetMb, const char* maxSide) {
    budgetMb ? setenv("ORVALEN_MEMORY_BUDGET_MB", budgetMb, 1) : unsetenv("ORVALEN_MEMORY_BUDGET_MB");
    maxSide ? setenv("ORVALEN_MAX_TEXTURE_SIDE", maxSide, 1) : unsetenv("ORVALEN_MAX_TEXTURE_SIDE");
    const MachineLimits limits = ReadMachineLimits();
    unsetenv("ORVALEN_MEMORY_BUDGET_MB");
    unsetenv("ORVALEN_MAX_TEXTURE_SIDE");
    return limits;
}

}  // namespace

TEST(MachineLimits, VariablesReplaceTheMachinesFiguresOnlyWithAUsableNumber) {
    const MachineLimits machine = ReadWith(nullptr, nullptr);
    EXPECT_GT(machine.memoryBudget, uint64_t(64) << 20) << "60% of any machine that runs the tests";
    EXPECT_EQ(machine.maxTextureSide, 0u) << "as large as the GL takes";
    EXPECT_GE(machine.threads, 1u);

    struct Case {
        const char* budgetMb;
        const char* maxSide;
        uint64_t budget;  // 0: the machine's
        uint32_t side;
    };
    const Case cases[] = {
        {"16", "2048", uint64_t(16) << 20, 2048},
        {"1", "64", uint64_t(1) << 20, 64},
        {"0", "63", 0, 0},         // no budget at all, and a side too small to tile with
        {"", "", 0, 0},
        {"12abc", "2048px", 0, 0},  // not whole numbers
        {"-5", "-1", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.budgetMb) + " MB, side " + c.maxSide);
        const MachineLimits limits = ReadWith(c.budgetMb, c.maxSide);
        EXPECT_EQ(limits.memoryBudget, c.budget ? c.budget : machine.memoryBudget);
        EXPECT_EQ(limits.maxTextureSide, c.side);
        EXPECT_EQ(limits.threads, machine.threads);
    }
}
